// Named start times on a monotonic clock of whole seconds: a change of the wall clock never
// makes a stopwatch run forward or backward. Used for tab visits and game runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace webservices {

class NamedStopwatch {
 public:
  // Seconds since an arbitrary fixed point; must never go backward.
  using Clock = std::function<std::int64_t()>;

  // The default clock: the steady clock in whole seconds.
  static std::int64_t MonotonicSeconds();

  explicit NamedStopwatch(Clock clock = &NamedStopwatch::MonotonicSeconds);

  // The clock's seconds.
  std::int64_t Now();
  // Seconds since the name's start (low 32 bits); a name without a start starts now and
  // gives 0.
  int Elapsed(const std::string& name);
  // The name's start becomes now.
  void Restart(const std::string& name);

 private:
  std::mutex lock_;
  Clock clock_;
  std::map<std::string, std::int64_t> starts_;
};

// Owns one NamedStopwatch; empty after FreeStopwatch.
class StopwatchHandle {
 public:
  StopwatchHandle() = default;
  explicit StopwatchHandle(std::unique_ptr<NamedStopwatch> stopwatch)
      : stopwatch_(std::move(stopwatch)) {}

  NamedStopwatch* get() const { return stopwatch_.get(); }
  NamedStopwatch* operator->() const { return stopwatch_.get(); }
  explicit operator bool() const { return stopwatch_ != nullptr; }
  void reset() { stopwatch_.reset(); }

 private:
  std::unique_ptr<NamedStopwatch> stopwatch_;
};

StopwatchHandle MakeStopwatch(NamedStopwatch::Clock clock = &NamedStopwatch::MonotonicSeconds);
void FreeStopwatch(StopwatchHandle& handle);

}  // namespace webservices
