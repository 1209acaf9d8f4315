/*
 * Tracks, per key, the last byte count and when it last changed. Repeated polls become one
 * kStalled report when the bound passes and one kFlowing report when data returns.
 */
#include "games/download_stall_watch.h"

namespace games {

DownloadStallWatch::Change DownloadStallWatch::Observe(const std::string& key, std::uint64_t bytes, bool running,
                                                       Clock::time_point now) {
  if (!running) {
    tasks_.erase(key);
    return Change::kNone;
  }
  const auto found = tasks_.find(key);
  if (found == tasks_.end()) {
    // A first running poll only starts the clock, so it can never report a stall.
    tasks_[key] = Task{bytes, now, false};
    return Change::kNone;
  }
  Task& task = found->second;
  if (bytes != task.bytes) {
    const bool wasStalled = task.stalled;
    // Any change of the byte count, a drop included, restarts the wait and clears the stall.
    task = Task{bytes, now, false};
    return wasStalled ? Change::kFlowing : Change::kNone;
  }
  // The flag stops kStalled repeating. With a 60 s bound and no change since 0 s, a poll at 61 s
  // gives kStalled and one at 90 s gives kNone.
  if (!task.stalled && now - task.since >= bound_) {
    task.stalled = true;
    return Change::kStalled;
  }
  return Change::kNone;
}

bool DownloadStallWatch::IsStalled(const std::string& key) const {
  const auto found = tasks_.find(key);
  return found != tasks_.end() && found->second.stalled;
}

std::chrono::milliseconds DownloadStallWatch::Quiet(const std::string& key, Clock::time_point now) const {
  const auto found = tasks_.find(key);
  if (found == tasks_.end()) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - found->second.since);
}

}  // namespace games
