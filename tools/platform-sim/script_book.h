// Scripted replies per route, in the order they were added.
#pragma once

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/platform-sim/reply.h"

namespace platform_sim {

class ScriptBook {
 public:
  void Add(const Route& route, const ScriptedReply& script);
  // The first script of the route that matches body; a Once script is used up.
  std::optional<ScriptedReply> Take(std::string_view service, std::string_view path,
                                    std::string_view body);
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<std::pair<Route, ScriptedReply>> scripts_;
};

}  // namespace platform_sim
