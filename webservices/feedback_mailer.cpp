/*
 * Wraps one SmtpMailer, made from the sender, server, login and port, together with the fixed
 * recipient. The settings constructor delegates to the pointer constructor and then sets the CA
 * file.
 */
#include "webservices/feedback_mailer.h"

namespace webservices {

FeedbackMailer::FeedbackMailer(const char* from, const char* server, const char* user,
                               const char* password, int port, std::string recipient)
    : mailer_(std::make_unique<SmtpMailer>(from, server, user, password, port)),
      recipient_(std::move(recipient)) {}

FeedbackMailer::FeedbackMailer(const FeedbackMailSettings& settings)
    : FeedbackMailer(settings.from.c_str(), settings.server.c_str(), settings.user.c_str(),
                     settings.password.c_str(), settings.port, settings.recipient) {
  // Runs after the delegated constructor has made mailer_.
  mailer_->SetTrustedCaFile(settings.trusted_ca_file);
}

FeedbackMailer::~FeedbackMailer() = default;

bool FeedbackMailer::SendFeedback(const std::string& text) {
  // Adds the recipient again on every call.
  mailer_->AddRecipient(recipient_);
  return mailer_->Send(text);
}

}  // namespace webservices
