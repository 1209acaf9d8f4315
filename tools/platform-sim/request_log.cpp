/*
 * Builds one log line per request. TargetWithoutSecrets masks secret query values piece by piece;
 * RequestLogLine then cuts the result to 300 bytes, turns control bytes into '?', and adds the
 * outcome and the time in milliseconds.
 */
#include "tools/platform-sim/request_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform_sim {
namespace {

// A key is secret when its lowercased form contains any listed word, so "password", "access_token"
// and "Keyword" all count as secret.
bool IsSecretKey(std::string key) {
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* secret : {"pwd", "pass", "token", "secret", "sign", "key", "code", "session", "auth", "ticket"})
    if (key.find(secret) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string TargetWithoutSecrets(const std::string& target) {
  const std::size_t mark = target.find('?');
  if (mark == std::string::npos) return target;
  std::string out = target.substr(0, mark + 1);
  std::size_t start = mark + 1;
  // The <= lets a target ending in '&' go round once more with an empty piece, so the trailing
  // separator survives: "a?x=1&" gives "a?x=1&".
  while (start <= target.size()) {
    std::size_t end = target.find('&', start);
    if (end == std::string::npos) end = target.size();
    const std::string piece = target.substr(start, end - start);
    const std::size_t equals = piece.find('=');
    // A piece without '=' is kept whole, even when its name looks secret.
    if (equals != std::string::npos && IsSecretKey(piece.substr(0, equals))) out += piece.substr(0, equals) + "=***";
    else out += piece;
    if (end == target.size()) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

std::string RequestLogLine(const std::string& service, const std::string& method, const std::string& target,
                           const std::string& outcome, std::chrono::microseconds taken) {
  char time[32];
  // 1500 microseconds prints as "1.5 ms".
  std::snprintf(time, sizeof time, "%.1f ms", static_cast<double>(taken.count()) / 1000.0);
  // A bounded line: a target is cut at 300 bytes.
  std::string shown = TargetWithoutSecrets(target);
  if (shown.size() > 300) shown = shown.substr(0, 300) + "...";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return service + " " + method + " " + shown + " -> " + outcome + " in " + time;
}

}  // namespace platform_sim
