// Sending, posting and fetching on the per-thread queues.
#include <algorithm>

#include "platform/win/remote_window.h"
#include "platform/win/window_registry.h"

namespace win::detail {
namespace {

bool InRange(UINT message, UINT filter_min, UINT filter_max) {
  if (filter_min == 0 && filter_max == 0) return true;
  return message >= filter_min && message <= filter_max;
}

// Milliseconds since the clock's epoch. The cast to DWORD keeps only the low 32 bits, so the value
// wraps like a tick counter. It becomes the time of each timer message.
DWORD TickCount(const MessageClock& clock) {
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                clock.Now().time_since_epoch())
                                .count());
}

}  // namespace

// Wakes both kinds of waiter: threads blocked on the condition variable, and a thread parked in
// the hook's own wait when a hook is installed.
void QueueWake::notify_all() {
  cv_.notify_all();
  if (hook_) hook_.wake();
}

// With a hook, the callable is copied while the lock is still held. The lock is then released for
// the untimed wait (-1), so other threads can take the queue mutex and notify. Callers loop, so
// any wake is enough.
void QueueWake::wait(std::unique_lock<std::mutex>& lock) {
  if (!hook_) {
    cv_.wait(lock);
    return;
  }
  const auto wait = hook_.wait;
  lock.unlock();
  wait(-1);
  lock.lock();
}

// With a hook, the time left is rounded up to whole milliseconds, so 2.3 ms left waits 3 ms and
// does not return just short of the deadline. It is capped at 2^30 ms to fit an int. The result
// comes from the clock after waking, so timeout means the deadline has really passed.
std::cv_status QueueWake::wait_until(std::unique_lock<std::mutex>& lock, SteadyTime until) {
  if (!hook_) return cv_.wait_until(lock, until);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  if (left.count() > 0) {
    const auto wait = hook_.wait;
    lock.unlock();
    wait(static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    lock.lock();
  }
  return std::chrono::steady_clock::now() >= until ? std::cv_status::timeout
                                                   : std::cv_status::no_timeout;
}

// The procedure pointer is read under the registry mutex but called after the lock is released, so
// the procedure may call back into the registry. Only windows owned by the calling thread's queue
// run. For any other handle, delivered is false and the result is 0. The shared_ptr copy keeps the
// pointer alive for the call.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                      bool* delivered) {
  auto& registry = Registry::Instance();
  auto self = registry.CurrentQueue();
  std::shared_ptr<const WNDPROC> proc;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    if (it != registry.windows.end() && it->second->owner == self) proc = it->second->proc;
  }
  if (delivered) *delivered = proc != nullptr;
  if (!proc) return 0;
  return (*proc)(hwnd, message, wparam, lparam);
}

// The alive flag is tested under the owner queue's mutex, the same lock that guards posted, so the
// test and the append happen together. A window that is no longer alive refuses the message with
// false.
bool PostToWindow(const std::shared_ptr<WindowRecord>& window, const MSG& msg) {
  auto& queue = *window->owner;
  std::lock_guard lock(queue.mutex);
  if (!window->alive) return false;
  queue.posted.push_back(msg);
  queue.wake.notify_all();
  return true;
}

// Same as for a window, but a queue marked dead refuses the message.
bool PostToQueue(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg) {
  std::lock_guard lock(queue->mutex);
  if (queue->dead) return false;
  queue->posted.push_back(msg);
  queue->wake.notify_all();
  return true;
}

// Written under the sender's mutex, because WaitForReply reads state under that lock. An abandoned
// message keeps its state, its result is dropped and no one is woken.
void CompleteSent(SentMessage& sent, bool delivered, LRESULT result) {
  std::lock_guard lock(sent.sender->mutex);
  if (sent.state == SentMessage::State::kAbandoned) return;
  sent.state = SentMessage::State::kDone;
  sent.delivered = delivered;
  sent.result = result;
  sent.sender->wake.notify_all();
}

// Runs on the receiving thread. A message whose sender already gave up is skipped entirely;
// otherwise it is marked running before the work starts.
void ServeSent(const std::shared_ptr<SentMessage>& sent) {
  {
    std::lock_guard lock(sent->sender->mutex);
    if (sent->state == SentMessage::State::kAbandoned) return;
    sent->state = SentMessage::State::kRunning;
  }
  bool delivered = false;
  LRESULT result = 0;
  if (sent->task) {
    // Only while the window is still one of this thread's.
    auto window = Registry::Instance().FindWindowRecord(sent->hwnd);
    // A task for a window that is gone, or no longer this thread's, is not run and replies false
    // with result 0.
    delivered = window && window->owner == Registry::Instance().CurrentQueue();
    if (delivered) result = sent->task();
  } else {
    result = CallProcedure(sent->hwnd, sent->message, sent->wparam, sent->lparam, &delivered);
  }
  CompleteSent(*sent, delivered, result);
}

// On the owning thread the task runs inline. Otherwise it is queued as a sent message without
// message fields. With wait false the call returns true once the task is queued, and result stays
// 0. Waiting uses SMTO_NORMAL with no deadline, so this thread keeps serving its own sent messages
// meanwhile.
bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, bool wait, LRESULT* result) {
  *result = 0;
  auto& registry = Registry::Instance();
  auto window = registry.FindWindowRecord(hwnd);
  if (!window) return false;
  auto self = registry.CurrentQueue();
  if (window->owner == self) {
    *result = task();
    return true;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->task = std::move(task);
  sent->sender = self;
  {
    auto& queue = *window->owner;
    std::lock_guard lock(queue.mutex);
    // Checked under the owner queue's mutex, so nothing is queued for a window that has been
    // retired.
    if (!window->alive) return false;
    queue.sent.push_back(sent);
    queue.wake.notify_all();
  }
  if (!wait) return true;
  return WaitForReply(self, sent, SMTO_NORMAL, std::nullopt, result);
}

// Loops under the sender's own mutex until the reply is done. Unless SMTO_BLOCK is set, messages
// sent to this thread are served meanwhile, without the lock, so two threads sending to each other
// both make progress. serving_waits marks these waits for IsHung, and last_active is refreshed
// after every wake.
bool WaitForReply(const std::shared_ptr<ThreadQueue>& self,
                  const std::shared_ptr<SentMessage>& sent, UINT flags, Deadline deadline,
                  LRESULT* result) {
  const bool serve = (flags & SMTO_BLOCK) == 0;
  std::unique_lock lock(self->mutex);
  for (;;) {
    if (sent->state == SentMessage::State::kDone) {
      *result = sent->result;
      return sent->delivered;
    }
    if (serve && !self->sent.empty()) {
      auto next = std::move(self->sent.front());
      self->sent.pop_front();
      lock.unlock();
      ServeSent(next);
      lock.lock();
      continue;
    }
    bool timed_out = false;
    if (serve) ++self->serving_waits;
    if (deadline) {
      timed_out = self->wake.wait_until(lock, *deadline) == std::cv_status::timeout;
    } else {
      self->wake.wait(lock);
    }
    if (serve) --self->serving_waits;
    self->last_active = std::chrono::steady_clock::now();
    // A timeout counts only if no reply has arrived. kAbandoned makes CompleteSent drop a late
    // result, and makes ServeSent skip a message not yet started.
    if (timed_out && sent->state != SentMessage::State::kDone) {
      sent->state = SentMessage::State::kAbandoned;
      return false;
    }
  }
}

// A queue is hung only when it is neither dead nor inside a serving wait, and has been idle longer
// than the registry's limit. last_active is refreshed by Fetch and WaitForReply.
bool IsHung(const std::shared_ptr<ThreadQueue>& queue) {
  const auto limit = Registry::Instance().HungTimeout();
  std::lock_guard lock(queue->mutex);
  if (queue->dead || queue->serving_waits > 0) return false;
  return std::chrono::steady_clock::now() - queue->last_active > limit;
}

// A handle is tried first as a local window, then as a remote one; otherwise the call returns
// false. A send to a window of the calling thread calls the procedure directly, with no queue and
// no hung check.
bool SendToWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                  Deadline deadline, LRESULT* result) {
  *result = 0;
  auto& registry = Registry::Instance();
  auto window = registry.FindWindowRecord(hwnd);
  if (!window) {
    if (auto remote = registry.FindRemote(hwnd)) {
      return RemoteSend(*remote, message, wparam, lparam, flags, deadline, result);
    }
    return false;
  }
  auto self = registry.CurrentQueue();
  if (window->owner == self) {
    bool delivered = false;
    *result = CallProcedure(hwnd, message, wparam, lparam, &delivered);
    return delivered;
  }
  if ((flags & SMTO_ABORTIFHUNG) && IsHung(window->owner)) return false;

  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wparam = wparam;
  sent->lparam = lparam;
  sent->sender = self;
  // WM_COPYDATA: the bytes are copied into the SentMessage, and lparam is repointed at its own
  // COPYDATASTRUCT, which lives as long as sent. A null lpData gives size 0 and a null pointer.
  if (message == WM_COPYDATA && lparam != 0) {
    // The receiver gets its own copy: the sender may give up before it is read.
    const auto* source = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    const auto* bytes = static_cast<const unsigned char*>(source->lpData);
    if (bytes != nullptr) sent->data.assign(bytes, bytes + source->cbData);
    sent->copy.dwData = source->dwData;
    sent->copy.cbData = static_cast<DWORD>(sent->data.size());
    sent->copy.lpData = sent->data.empty() ? nullptr : sent->data.data();
    sent->lparam = reinterpret_cast<LPARAM>(&sent->copy);
  }
  {
    auto& queue = *window->owner;
    std::lock_guard lock(queue.mutex);
    if (!window->alive) return false;
    queue.sent.push_back(sent);
    queue.wake.notify_all();
  }
  return WaitForReply(self, sent, flags, deadline, result);
}

// The checks in each pass run in this order: the stop flag, all sent messages (served whatever the
// filter), the first matching posted message, the quit flag, the earliest due timer, then a wait.
// WM_QUIT passes any filter. With remove false the message stays queued.
FetchResult Fetch(MSG* msg, HWND filter_hwnd, UINT filter_min, UINT filter_max, bool remove,
                  bool wait, const bool* stop) {
  auto& registry = Registry::Instance();
  auto self = registry.CurrentQueue();
  std::unique_lock lock(self->mutex);
  for (;;) {
    self->last_active = std::chrono::steady_clock::now();
    if (stop && *stop) return FetchResult::kStopped;
    if (!self->sent.empty()) {
      auto next = std::move(self->sent.front());
      self->sent.pop_front();
      lock.unlock();
      ServeSent(next);
      lock.lock();
      continue;
    }
    for (auto it = self->posted.begin(); it != self->posted.end(); ++it) {
      const bool quit = it->message == WM_QUIT;
      if (!quit && filter_hwnd != nullptr && it->hwnd != filter_hwnd) continue;
      if (!quit && !InRange(it->message, filter_min, filter_max)) continue;
      *msg = *it;
      // Erasing invalidates it, but the function returns on the next line.
      if (remove) self->posted.erase(it);
      return quit ? FetchResult::kQuit : FetchResult::kMessage;
    }
    // The quit flag is reported only after every posted message has been checked, with its code as
    // wParam. A peek leaves the flag set.
    if (self->quit) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self->quit_code), 0, 0};
      if (remove) self->quit = false;
      return FetchResult::kQuit;
    }

    auto clock = registry.Clock();
    const auto now = clock->Now();
    Timer* due = nullptr;
    std::optional<MessageClock::time_point> next_due;
    // Timers are considered only when WM_TIMER lies within the filter. Among due timers the
    // earliest wins. next_due tracks the soonest due time of all matching timers, due or not, for
    // the wait below.
    if (InRange(WM_TIMER, filter_min, filter_max)) {
      for (Timer& timer : self->timers) {
        if (filter_hwnd != nullptr && timer.hwnd != filter_hwnd) continue;
        if (timer.due <= now && (due == nullptr || timer.due < due->due)) due = &timer;
        if (!next_due || timer.due < *next_due) next_due = timer.due;
      }
    }
    if (due != nullptr) {
      *msg = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->callback),
                 TickCount(*clock)};
      if (remove) {
        // Fixed rate; periods missed meanwhile fold into this one message.
        const auto missed = (now - due->due) / due->interval;
        due->due += due->interval * (missed + 1);
      }
      return FetchResult::kMessage;
    }
    // A non-waiting call returns kNone and leaves msg untouched.
    if (!wait) return FetchResult::kNone;

    ++self->serving_waits;
    // The timed wait converts the interval from the message clock to steady_clock. A clock that
    // does not advance by itself gets an untimed wait, so its timers come due only after some
    // other wake.
    if (next_due && clock->AdvancesByItself()) {
      self->wake.wait_until(lock, std::chrono::steady_clock::now() + (*next_due - now));
    } else {
      self->wake.wait(lock);
    }
    --self->serving_waits;
  }
}

}  // namespace win::detail
