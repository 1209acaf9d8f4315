/*
 * Drives timed step messages for sliding windows from a worker thread. StopEvent is a manual-reset
 * flag with a condition variable. SlideClock supplies the time: SteadySlideClock follows real
 * time, and ManualSlideClock moves only when Advance is called. The process-wide clock can be
 * swapped under clock_mutex, and a worker keeps the clock it started with. CThreadManager::Start
 * launches a worker that sleeps from one fixed due time to the next and posts the step message;
 * Stop sets the event, joins the thread and resets the state so Start works again.
 */
#include "ui/slide_manager.h"

#include <iterator>

#include "platform/win/message_queue.h"

namespace Slid_manager {

void StopEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  // Waiters are woken after the lock is released.
  changed_.notify_all();
}

// Does not notify: waiters only ever wait for the event to become set.
void StopEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool StopEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

void StopEvent::Wake() { changed_.notify_all(); }

bool StopEvent::WaitUntil(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups. The call returns true if the event is set at
  // return, even at the timeout.
  return changed_.wait_until(lock, until, [this] { return set_; });
}

namespace {

class SteadySlideClock final : public SlideClock {
 public:
  time_point Now() const override { return std::chrono::steady_clock::now(); }
  // Inverts the event's result: true means the due time came without a stop.
  bool SleepUntil(time_point due, StopEvent& stop) override { return !stop.WaitUntil(due); }
  bool AdvancesByItself() const override { return true; }
};

std::mutex clock_mutex;
std::shared_ptr<SlideClock>& CurrentClock() {
  // Readers receive a copy of the pointer, so a swap does not free a clock a running worker still
  // holds.
  static std::shared_ptr<SlideClock> clock = std::make_shared<SteadySlideClock>();
  return clock;
}

}  // namespace

// Starts at the steady clock's epoch, not at the current real time.
ManualSlideClock::ManualSlideClock() : now_(std::chrono::steady_clock::time_point{}) {}

ManualSlideClock::time_point ManualSlideClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool ManualSlideClock::SleepUntil(time_point due, StopEvent& stop) {
  std::unique_lock lock(mutex_);
  // A multiset, because several workers may wait for the same instant. Erasing by iterator removes
  // only this sleeper's entry.
  const auto entry = dues_.insert(due);
  // The stop event wakes through its own condition: look at it every millisecond.
  while (now_ < due && !stop.IsSet()) {
    // The stop event signals through its own condition variable, so the wait runs in 1 ms slices
    // to check it.
    moved_.wait_for(lock, std::chrono::milliseconds(1));
  }
  dues_.erase(entry);
  // A stop that arrives together with the due time still reports a stop.
  return !stop.IsSet();
}

void ManualSlideClock::Advance(std::chrono::milliseconds step) {
  {
    std::lock_guard lock(mutex_);
    now_ += step;
  }
  moved_.notify_all();
}

int ManualSlideClock::Waiting() const {
  std::lock_guard lock(mutex_);
  // Counts due times strictly after now. With now at 10 ms and dues {10, 20, 20}, the result is 2.
  return static_cast<int>(std::distance(dues_.upper_bound(now_), dues_.end()));
}

void SetSlideClock(std::shared_ptr<SlideClock> clock) {
  std::lock_guard lock(clock_mutex);
  CurrentClock() = clock ? std::move(clock) : std::make_shared<SteadySlideClock>();
}

std::shared_ptr<SlideClock> GetSlideClock() {
  std::lock_guard lock(clock_mutex);
  return CurrentClock();
}

struct CThreadManager::Worker {
  std::thread thread;
  std::atomic<bool> finished{false};
};

CThreadManager::~CThreadManager() { Stop(); }

void CThreadManager::Start(const StepRoutine& routine, win::HWND window) {
  // Start does nothing during a Stop or while a worker is still running.
  if (stopping.load() || IsRunning()) return;
  if (thread) {
    // A worker that ended by itself: collect it before the next one.
    if (thread->thread.joinable()) thread->thread.join();
    thread.reset();
  }
  auto worker = std::make_shared<Worker>();
  std::shared_ptr<SlideClock> clock = GetSlideClock();
  stopping.store(false);
  // Clears an event left set by an earlier Stop, which would otherwise end the new worker at once.
  stopEvent.Reset();
  // Ticks count from now, not from when the thread first runs.
  const SlideClock::time_point start = clock->Now();
  // The worker only sleeps, reads the stop flag and posts the step message.
  worker->thread = std::thread([this, worker_state = worker.get(), clock, routine, window, start] {
    SlideClock::time_point due = start;
    for (;;) {
      // Due times come from a fixed schedule: with a 16 ms tick, they are start + 16, start + 32,
      // and so on.
      due += routine.tick;
      if (!clock->SleepUntil(due, stopEvent)) break;
      // A Stop that begins right after the wake-up still stops the worker before it posts.
      if (stopping.load()) break;
      win::PostMessageW(window, routine.stepMessage, 0, 0);
      // On real time a late worker restarts its schedule from now instead of posting missed ticks
      // in a burst. With a 10 ms tick, waking at 135 with due 100 sets due to 135, so the next is
      // 145.
      if (clock->AdvancesByItself() && due < clock->Now()) due = clock->Now();
    }
    worker_state->finished.store(true);
  });
  thread = std::move(worker);
}

bool CThreadManager::IsRunning() const { return thread != nullptr && !thread->finished.load(); }

void CThreadManager::Stop() {
  // Set before the event, so a worker that wakes for another reason also stops.
  stopping.store(true);
  if (thread) {
    stopEvent.Set();
    std::this_thread::yield();
    if (thread->thread.joinable()) thread->thread.join();
    // Cleared after the join, so the next Start begins with the event unset.
    stopEvent.Reset();
    thread.reset();
  }
  // Cleared last, so Start works again after Stop, including after a Stop with no worker.
  stopping.store(false);
}

}  // namespace Slid_manager
