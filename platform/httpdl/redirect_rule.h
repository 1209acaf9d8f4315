// Where a fetch may be redirected: an https address is never taken down to plain http.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace httpdl {

// The protocols (CURLOPT_REDIR_PROTOCOLS_STR) that a transfer starting at `url` may be
// redirected to: "https" for an https address, else "http,https".
const char* RedirectProtocols(std::string_view url);

// Why a failed transfer of `url` failed, when the cause is a redirect that the rule above
// refused ("a redirect from https to <address> is refused"); empty for any other failure.
std::string RefusedRedirect(CURL* curl, CURLcode result, std::string_view url);

}  // namespace httpdl
