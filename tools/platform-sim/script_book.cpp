/*
 * Holds scripts as route-and-reply pairs in one vector under a mutex. Take scans them in the order
 * added and returns a copy of the first match, erasing that script only when its use is Once.
 */
#include "tools/platform-sim/script_book.h"

namespace platform_sim {

void ScriptBook::Add(const Route& route, const ScriptedReply& script) {
  std::lock_guard lock(mutex_);
  scripts_.emplace_back(route, script);
}

std::optional<ScriptedReply> ScriptBook::Take(std::string_view service, std::string_view path,
                                              std::string_view body) {
  std::lock_guard lock(mutex_);
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    const auto& [route, script] = *it;
    if (route.service != service || route.path != path) continue;
    // An empty body_contains matches every body.
    if (!script.body_contains.empty() && body.find(script.body_contains) == body.npos) continue;
    ScriptedReply taken = script;
    // The copy is made before erase, because erase invalidates both the iterator and the script
    // reference bound to it.
    if (taken.use == ScriptUse::Once) scripts_.erase(it);
    return taken;
  }
  return std::nullopt;
}

void ScriptBook::Clear() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

}  // namespace platform_sim
