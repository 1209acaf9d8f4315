// The feedback mail's settings, kept in the endpoint settings file beside the service URLs:
// texts, the port as decimal text, the password in its protected form
// (a plain value is still read).
#pragma once

#include <string>
#include <string_view>

#include "webservices/service_endpoints.h"

namespace webservices {

inline constexpr std::string_view kFeedbackMailServer = "FeedbackMailServer";
inline constexpr std::string_view kFeedbackMailPort = "FeedbackMailPort";
inline constexpr std::string_view kFeedbackMailUser = "FeedbackMailUser";
inline constexpr std::string_view kFeedbackMailPassword = "FeedbackMailPassword";
inline constexpr std::string_view kFeedbackMailFrom = "FeedbackMailFrom";
inline constexpr std::string_view kFeedbackMailRecipient = "FeedbackMailRecipient";

inline constexpr int kDefaultFeedbackMailPort = 25;

struct FeedbackMailSettings {
  std::string server;  // a host name, or an smtp:// or smtps:// URL
  int port = kDefaultFeedbackMailPort;
  std::string user;
  std::string password;  // in the clear, in memory only
  std::string from;
  std::string recipient;
  std::string trusted_ca_file;  // for STARTTLS; empty keeps libcurl's own trust store
};

// The mail settings of the endpoint settings. A missing or unreadable port gives 25; a
// protected password that does not open for this user gives the empty text.
FeedbackMailSettings FeedbackMailSettingsFrom(const ServiceEndpoints& endpoints);

// The mail settings of <root>/services.json; the defaults when the file cannot be read.
FeedbackMailSettings LoadFeedbackMailSettings();

// The form the password is written in (protected for the current user, Base64); empty
// when the protection fails.
std::string ProtectMailPassword(const std::string& password);

}  // namespace webservices
