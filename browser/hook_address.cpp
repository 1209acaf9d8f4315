/*
 * Splits page-hook addresses into a hook name and a payload, and recognises their schemes, working
 * on the raw text with no decoding.
 */
#include "browser/hook_address.h"

#include <cctype>

namespace browser {

std::string ExtractHookName(const std::string& url) {
  const auto separator = url.find("://");
  if (separator == std::string::npos) return {};
  const auto start = separator + 3;
  if (start >= url.size()) return {};
  auto end = url.find('?');
  if (end == std::string::npos) end = url.find('=');
  if (end != std::string::npos) return end > start ? url.substr(start, end - start) : std::string();
  return url.substr(start, url.size() - start - 1);
}

std::string ExtractHookPayload(const std::string& url) {
  auto mark = url.find('?');
  if (mark == std::string::npos) mark = url.find('=');
  if (mark == std::string::npos) return {};
  return url.substr(mark + 1);
}

bool IsHookScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "client" || scheme == "tesselclient";
}

}  // namespace browser
