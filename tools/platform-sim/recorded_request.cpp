/*
 * Reads fields of a recorded request: the path before any query, and header lookups that ignore
 * case, giving either the first match or a count of all repeats.
 */
#include "tools/platform-sim/recorded_request.h"

#include <strings.h>

namespace platform_sim {
namespace {

// Lengths are compared first, so strncasecmp never reads past the shorter name and "Host" never
// matches "Hostname".
bool SameHeaderName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string_view RecordedRequest::Path() const {
  const std::string_view whole(target);
  // With no '?', find gives npos and substr keeps the whole target.
  return whole.substr(0, whole.find('?'));
}

std::string RecordedRequest::HeaderValue(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameHeaderName(key, name)) return value;
  return {};
}

std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
  std::size_t count = 0;
  for (const auto& header : headers)
    if (SameHeaderName(header.first, name)) ++count;
  return count;
}

}  // namespace platform_sim
