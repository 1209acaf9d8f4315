// One request as the simulator received it: nothing decoded, the body byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform_sim {

struct RecordedRequest {
  std::string service;  // the listener that received it
  std::string method;
  std::string target;   // the request target as sent (path and query, never URL-decoded)
  std::string version;
  // Sorted by name without case (the HTTP library keeps no order); repeats kept.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The target up to its '?'.
  std::string_view Path() const;
  // The first header of that name (compared without case); empty when absent.
  std::string HeaderValue(std::string_view name) const;
  std::size_t HeaderCount(std::string_view name) const;
};

}  // namespace platform_sim
