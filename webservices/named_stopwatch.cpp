/*
 * Keeps a map from each name to its start second, read from an injected clock. Every method takes
 * the one mutex, so clock calls and map changes are serialized across threads.
 */
#include "webservices/named_stopwatch.h"

#include <chrono>

namespace webservices {

std::int64_t NamedStopwatch::MonotonicSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

NamedStopwatch::NamedStopwatch(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&NamedStopwatch::MonotonicSeconds)) {}

std::int64_t NamedStopwatch::Now() {
  std::lock_guard lock(lock_);
  return clock_();
}

int NamedStopwatch::Elapsed(const std::string& name) {
  std::lock_guard lock(lock_);
  const std::int64_t now = clock_();
  const auto [entry, inserted] = starts_.try_emplace(name, now);
  if (inserted) return 0;
  // Example: a start of 100 and a now of 165 give 65. Only the low 32 bits of the difference are
  // kept.
  return static_cast<int>(static_cast<std::uint32_t>(now - entry->second));
}

void NamedStopwatch::Restart(const std::string& name) {
  std::lock_guard lock(lock_);
  starts_[name] = clock_();
}

StopwatchHandle MakeStopwatch(NamedStopwatch::Clock clock) {
  return StopwatchHandle(std::make_unique<NamedStopwatch>(std::move(clock)));
}

void FreeStopwatch(StopwatchHandle& handle) { handle.reset(); }

}  // namespace webservices
