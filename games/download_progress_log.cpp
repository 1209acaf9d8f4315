/*
 * Decides, per task key, whether a progress poll earns a log line. It remembers each key's last
 * logged tenth and time, so repeated polls stay quiet until one of them moves on.
 */
#include "games/download_progress_log.h"

#include <cstdio>

namespace games {

std::optional<std::string> DownloadProgressLog::Line(const std::string& key, float percent,
                                                     std::uint64_t doneBytes, std::uint64_t totalBytes,
                                                     unsigned int kilobytesPerSecond, Clock::time_point now) {
  // Whole percent divided by the step gives the tenth: 37.9% gives 3, and 100% gives 10.
  const int step = static_cast<int>(percent) / kPercentStep;
  auto found = last_.find(key);
  // A poll is skipped only when its key was seen before, its tenth has not risen and kPeriod has
  // not passed.
  if (found != last_.end() && step <= found->second.step && now - found->second.at < kPeriod) {
    return std::nullopt;
  }
  last_[key] = Last{step, now};
  char line[160];
  std::snprintf(line, sizeof line, "download %s: %.1f%% (%.1f of %.1f MB) at %u KB/s", key.c_str(),
                static_cast<double>(percent), static_cast<double>(doneBytes) / (1 << 20),
                static_cast<double>(totalBytes) / (1 << 20), kilobytesPerSecond);
  return std::string(line);
}

}  // namespace games
