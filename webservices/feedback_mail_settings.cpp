/*
 * Builds FeedbackMailSettings by looking up each mail setting by name in ServiceEndpoints, reading
 * the port text as a number and opening the stored password. LoadFeedbackMailSettings first reads
 * the default endpoints file. ProtectMailPassword makes the stored form that PasswordFrom opens
 * again.
 */
#include "webservices/feedback_mail_settings.h"

#include <optional>

#include "foundation/protected_text.h"
#include "foundation/text_conversions.h"
#include "webservices/reply_reader.h"

namespace webservices {
namespace {

// Anything outside 1 to 65535 gives the default: "587" gives 587, while 0 or 70000 give 25.
int PortFrom(const std::string& text) {
  const std::int64_t port = LeadingNumber(text);
  return port > 0 && port <= 65535 ? static_cast<int>(port) : kDefaultFeedbackMailPort;
}

// A value that opens gives its plain text. One that looks protected but will not open gives empty,
// so the protected text is never sent as a password. Any other value is taken as a plain password.
std::string PasswordFrom(const std::string& stored) {
  const std::wstring wide = foundation::Utf8ToWide(stored);
  if (std::optional<std::wstring> opened = foundation::UnprotectText(wide))
    return foundation::WideToUtf8(*opened);
  if (foundation::LooksProtected(wide)) return {};  // another user's, or changed
  return stored;
}

}  // namespace

FeedbackMailSettings FeedbackMailSettingsFrom(const ServiceEndpoints& endpoints) {
  FeedbackMailSettings settings;
  settings.server = endpoints.Url(kFeedbackMailServer);
  settings.port = PortFrom(endpoints.Url(kFeedbackMailPort));
  settings.user = endpoints.Url(kFeedbackMailUser);
  settings.password = PasswordFrom(endpoints.Url(kFeedbackMailPassword));
  settings.from = endpoints.Url(kFeedbackMailFrom);
  settings.recipient = endpoints.Url(kFeedbackMailRecipient);
  settings.trusted_ca_file = endpoints.trusted_ca_file;
  return settings;
}

FeedbackMailSettings LoadFeedbackMailSettings() {
  const std::optional<ServiceEndpoints> endpoints =
      LoadServiceEndpoints(DefaultServiceEndpointsPath());
  return endpoints ? FeedbackMailSettingsFrom(*endpoints) : FeedbackMailSettings();
}

std::string ProtectMailPassword(const std::string& password) {
  const std::optional<std::wstring> stored =
      foundation::ProtectText(foundation::Utf8ToWide(password));
  return stored ? foundation::WideToUtf8(*stored) : std::string();
}

}  // namespace webservices
