// Timers per window delivering WM_TIMER through the owner thread's queue, on a clock that
// tests can replace. A timer fires at a fixed rate; expirations missed while the thread
// was busy fold into one WM_TIMER. Due timers come after posted messages, earliest first.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/win/window_types.h"

namespace win {

// The time base of timers. The default is std::chrono::steady_clock.
class MessageClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~MessageClock() = default;
  virtual time_point Now() const = 0;
  // True when the clock moves with real time: waits then end at the timer's due time.
  // A clock that moves only when told must call WakeMessageThreads after each move.
  virtual bool AdvancesByItself() const = 0;
};

// A clock that moves only by Advance; for tests.
class ManualMessageClock final : public MessageClock {
 public:
  time_point Now() const override;
  bool AdvancesByItself() const override { return false; }
  void Advance(std::chrono::milliseconds step);

 private:
  mutable std::mutex mutex_;
  time_point now_{};
};

// Replaces the clock (null restores steady_clock). Running timers restart their interval
// on the new clock.
void SetMessageClock(std::shared_ptr<MessageClock> clock);
// Lets waiting threads look at their timers again.
void WakeMessageThreads();

// Starts or restarts timer `id` of the window. With a null `hwnd` the timer belongs to the
// calling thread and gets a new id. Returns the id, 0 for an invalid window. Intervals
// below USER_TIMER_MINIMUM are raised to it. With `callback`, DispatchMessageW calls it
// instead of the window procedure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT interval_ms, TIMERPROC callback = nullptr);
// Stops the timer; false when there is no such timer.
bool KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace win
