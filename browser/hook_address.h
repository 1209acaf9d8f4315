// Page-hook addresses: scheme "client" or "tesselclient", "://", the hook name, then "?" (or
// "=") and the payload, which is passed on as it stands (no percent-decoding).
#pragma once

#include <string>

namespace browser {

// Longest hook address taken from a page; longer ones are cut to this many bytes.
inline constexpr std::size_t kMaxHookAddressLength = 64 * 1024;

std::string ExtractHookName(const std::string& url);
std::string ExtractHookPayload(const std::string& url);
// True for the two hook schemes (letter case ignored).
bool IsHookScheme(const std::string& url);

}  // namespace browser
