// The step worker of one sliding window: a thread that sleeps one tick, then posts the
// window's step message, until it is stopped. The ticks come from a clock that tests can
// replace.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/win/window_types.h"

namespace Slid_manager {

// A manual-reset event.
class StopEvent {
 public:
  void Set();
  void Reset();
  // Waits until the event is set or `until` (on the steady clock) has passed; true when set.
  bool WaitUntil(std::chrono::steady_clock::time_point until);
  bool IsSet() const;
  // Wakes waiters without setting the event (they look at their clock again).
  void Wake();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// The time base of the step workers. The default follows std::chrono::steady_clock.
class SlideClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~SlideClock() = default;
  virtual time_point Now() const = 0;
  // Waits until Now() reaches `due` or `stop` is set; false when it was set.
  virtual bool SleepUntil(time_point due, StopEvent& stop) = 0;
  // True when the clock moves with real time: a worker that fell behind does not catch up.
  virtual bool AdvancesByItself() const = 0;
};

// A clock that moves only by Advance; every tick that falls into an advance is stepped.
class ManualSlideClock final : public SlideClock {
 public:
  ManualSlideClock();
  time_point Now() const override;
  bool SleepUntil(time_point due, StopEvent& stop) override;
  bool AdvancesByItself() const override { return false; }
  void Advance(std::chrono::milliseconds step);
  // How many workers sleep on this clock towards a tick that has not come yet.
  int Waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable moved_;
  time_point now_;
  std::multiset<time_point> dues_;
};

// Replaces the clock of workers started from now on (null restores the steady clock).
void SetSlideClock(std::shared_ptr<SlideClock> clock);
std::shared_ptr<SlideClock> GetSlideClock();

// What a worker does: the tick and the message it posts to its window.
struct StepRoutine {
  std::chrono::milliseconds tick;
  win::UINT stepMessage;
};

class CThreadManager {
 public:
  CThreadManager() = default;
  // Stops a worker that still runs.
  virtual ~CThreadManager();
  CThreadManager(const CThreadManager&) = delete;
  CThreadManager& operator=(const CThreadManager&) = delete;

  // Starts the worker for `window`; nothing while a stop is in progress or a worker runs.
  void Start(const StepRoutine& routine, win::HWND window);
  // True while the worker thread has not ended.
  bool IsRunning() const;
  // Ends the worker and waits for it (it ends within one tick).
  void Stop();

 private:
  struct Worker;

  std::shared_ptr<Worker> thread;  // null when there is none
  StopEvent stopEvent;
  std::atomic<bool> stopping{false};
};

}  // namespace Slid_manager
