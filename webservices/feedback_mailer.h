// The user's feedback as one e-mail to the fixed feedback recipient.
#pragma once

#include <memory>
#include <string>

#include "webservices/feedback_mail_settings.h"
#include "webservices/smtp_mailer.h"

namespace webservices {

class FeedbackMailer {
 public:
  FeedbackMailer(const char* from, const char* server, const char* user, const char* password,
                 int port, std::string recipient);
  // From the feedback mail settings (LoadFeedbackMailSettings).
  explicit FeedbackMailer(const FeedbackMailSettings& settings);
  ~FeedbackMailer();
  FeedbackMailer(const FeedbackMailer&) = delete;
  FeedbackMailer& operator=(const FeedbackMailer&) = delete;

  // Adds the recipient to the mailer (once more on every call: a mailer is meant for one
  // mail) and sends the text. True when the server accepted it.
  bool SendFeedback(const std::string& text);

 private:
  std::unique_ptr<SmtpMailer> mailer_;
  std::string recipient_;
};

}  // namespace webservices
