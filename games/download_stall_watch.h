// Notices a running download that gets no data: once nothing arrived for the bound it counts
// as stalled (waiting for its source) until its downloaded size grows again.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace games {

class DownloadStallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Change { kNone, kStalled, kFlowing };

  explicit DownloadStallWatch(std::chrono::milliseconds bound) : bound_(bound) {}

  // One poll of the task: `bytes` downloaded so far; `running` false while the transfer is
  // paused, checked, failed or done (the wait starts again when it runs). kStalled when it
  // has just passed the bound without data, kFlowing when a stalled one got data again.
  Change Observe(const std::string& key, std::uint64_t bytes, bool running, Clock::time_point now = Clock::now());
  bool IsStalled(const std::string& key) const;
  // How long the task has had no data (0 when it is not watched).
  std::chrono::milliseconds Quiet(const std::string& key, Clock::time_point now = Clock::now()) const;
  void Forget(const std::string& key) { tasks_.erase(key); }
  std::chrono::milliseconds bound() const { return bound_; }

 private:
  struct Task {
    std::uint64_t bytes = 0;
    Clock::time_point since;
    bool stalled = false;
  };
  std::chrono::milliseconds bound_;
  std::map<std::string, Task> tasks_;
};

}  // namespace games
