// Which pages may use the page hooks and the script extension: pages of the platform's own
// hosts (the origins of the service endpoint settings) and the program's local pages, the
// error page excepted.
#pragma once

#include <string>
#include <vector>

namespace browser {

// "scheme://host:port" with scheme and host in lower case and the default port filled in;
// "file://" for local files; empty for an address that has no origin.
std::string OriginOf(const std::string& url);

// Replaces the trusted origins (addresses are reduced to their origins).
void SetTrustedOrigins(const std::vector<std::string>& urls);
// The origins of every URL of the endpoint settings file.
void TrustServiceEndpoints();
// Local pages are trusted when they lie inside this folder (host path).
void SetLocalPagesFolder(const std::string& folder);

bool IsTrustedPage(const std::string& url);

}  // namespace browser
