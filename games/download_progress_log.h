// Now-and-then progress lines of the running downloads: one when a task passes another tenth
// of its size or when half a minute has gone by since its last line.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace games {

class DownloadProgressLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kPercentStep = 10;
  static constexpr std::chrono::seconds kPeriod{30};

  // The line to log for this poll of the task, if one is due (the first poll gives one); the
  // rate is the downloader's, in KB/s.
  std::optional<std::string> Line(const std::string& key, float percent, std::uint64_t doneBytes,
                                  std::uint64_t totalBytes, unsigned int kilobytesPerSecond,
                                  Clock::time_point now = Clock::now());
  // Forgets a task that finished or failed.
  void Forget(const std::string& key) { last_.erase(key); }

 private:
  struct Last {
    int step = -1;
    Clock::time_point at;
  };
  std::map<std::string, Last> last_;
};

}  // namespace games
