/*
 * Keeps a transfer that starts on https on https: curl's redirect protocols are narrowed, and a
 * refused redirect is named from the handle.
 */
#include "platform/httpdl/redirect_rule.h"

#include <strings.h>

namespace httpdl {
namespace {

bool IsHttps(std::string_view url) {
  return url.size() >= 8 && strncasecmp(url.data(), "https://", 8) == 0;
}

}  // namespace

const char* RedirectProtocols(std::string_view url) { return IsHttps(url) ? "https" : "http,https"; }

std::string RefusedRedirect(CURL* curl, CURLcode result, std::string_view url) {
  // curl reports CURLE_UNSUPPORTED_PROTOCOL for a redirect outside the allowed protocols; a plain
  // http start is never reported here.
  if (result != CURLE_UNSUPPORTED_PROTOCOL || !IsHttps(url)) return {};
  char* target = nullptr;
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
  const char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  // The redirect target is preferred, with the effective URL as a fallback.
  std::string where = target != nullptr ? target : effective != nullptr ? effective : "";
  if (where.empty() || IsHttps(where)) return {};
  return "a redirect from https to " + where + " is refused";
}

}  // namespace httpdl
