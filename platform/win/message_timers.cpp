/*
 * Each timer is an entry in its owner queue's timers list, holding the window, id, interval, next
 * due time and callback, and it is changed only under that queue's mutex. WM_TIMER delivery reads
 * these entries. The registry holds the clock. Every change of time, whether a new clock or
 * ManualMessageClock::Advance, wakes all queues so waiting threads look at their due times again.
 */
#include "platform/win/message_timers.h"

#include <algorithm>

#include "platform/win/window_registry.h"

namespace win {
namespace {

using detail::Registry;
using detail::ThreadQueue;

// The queue that holds the window's timers (the calling thread's for a null window), or
// null for an invalid window.
std::shared_ptr<ThreadQueue> TimerQueue(HWND hwnd,
                                        std::shared_ptr<detail::WindowRecord>* window) {
  auto& registry = Registry::Instance();
  // A null window means a thread timer on the calling thread's queue, with the window record left
  // null; an unknown window gives a null queue.
  if (hwnd == nullptr) return registry.CurrentQueue();
  *window = registry.FindWindowRecord(hwnd);
  return *window ? (*window)->owner : nullptr;
}

}  // namespace

ManualMessageClock::time_point ManualMessageClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualMessageClock::Advance(std::chrono::milliseconds step) {
  {
    std::lock_guard lock(mutex_);
    // Unlocked before waking, since WakeMessageThreads takes each queue's mutex in turn.
    now_ += step;
  }
  WakeMessageThreads();
}

void SetMessageClock(std::shared_ptr<MessageClock> clock) {
  auto& registry = Registry::Instance();
  registry.SetClock(std::move(clock));
  // Read back after SetClock because null restores steady_clock; a 100 ms timer then falls due 100
  // ms after this reading.
  const auto now = registry.Clock()->Now();
  for (auto& queue : registry.AllQueues()) {
    std::lock_guard lock(queue->mutex);
    for (auto& timer : queue->timers) timer.due = now + timer.interval;
  }
  WakeMessageThreads();
}

void WakeMessageThreads() {
  for (auto& queue : Registry::Instance().AllQueues()) {
    std::lock_guard lock(queue->mutex);
    queue->wake.notify_all();
  }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT interval_ms, TIMERPROC callback) {
  std::shared_ptr<detail::WindowRecord> window;
  auto queue = TimerQueue(hwnd, &window);
  if (!queue) return 0;
  const auto interval = std::chrono::milliseconds(std::max(interval_ms, USER_TIMER_MINIMUM));
  const auto now = Registry::Instance().Clock()->Now();

  std::lock_guard lock(queue->mutex);
  if (queue->dead || (window && !window->alive)) return 0;
  auto same = [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; };
  auto it = std::find_if(queue->timers.begin(), queue->timers.end(), same);
  // A thread timer not yet listed takes the next thread id, whatever `id` was passed; a listed one
  // is restarted in place under its own id.
  if (hwnd == nullptr && it == queue->timers.end()) {
    id = queue->next_thread_timer_id++;
  }
  if (it == queue->timers.end()) {
    queue->timers.push_back(detail::Timer{hwnd, id, interval, now + interval, callback});
  } else {
    it->interval = interval;
    it->due = now + interval;
    it->callback = callback;
  }
  queue->wake.notify_all();
  // An id of 0 is reported as 1 so that the result stays non-zero.
  return id == 0 ? 1 : id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<detail::WindowRecord> window;
  auto queue = TimerQueue(hwnd, &window);
  if (!queue) return false;
  std::lock_guard lock(queue->mutex);
  return std::erase_if(queue->timers, [&](const detail::Timer& t) {
           return t.hwnd == hwnd && t.id == id;
         }) > 0;
}

}  // namespace win
