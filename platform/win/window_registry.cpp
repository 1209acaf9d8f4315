/*
 * Keeps the process-wide window tables and each thread's message queue. A queue is made on a
 * thread's first CurrentQueue call; the registry maps thread ids to weak pointers, while a
 * thread_local holder keeps the queue alive until the thread ends. At thread end the holder's
 * destructor drops the thread's windows without messages and wakes every sender still waiting on
 * them. Lookups, handle numbering and the remote-window table share Registry::mutex, while the
 * clock and hung timeout use a separate mutex.
 */
#include "platform/win/window_registry.h"

#include <unistd.h>

#include <algorithm>

#include "platform/win/letter_case.h"
#include "platform/win/message_queue.h"
#include "platform/win/remote_window.h"

namespace win::detail {
namespace {

// Default clock while no other is set; SetClock(nullptr) also falls back to it.
class SteadyMessageClock final : public MessageClock {
 public:
  time_point Now() const override { return std::chrono::steady_clock::now(); }
  bool AdvancesByItself() const override { return true; }
};

// Owns the calling thread's queue; the thread's windows go when the thread ends.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) Registry::Instance().OnThreadExit(queue);
  }
};

// Its destructor runs at thread end, and calls OnThreadExit only if the thread ever created a
// queue.
thread_local QueueHolder t_queue_holder;

}  // namespace

Registry& Registry::Instance() {
  static Registry instance;
  return instance;
}

std::shared_ptr<ThreadQueue> Registry::CurrentQueue() {
  if (!t_queue_holder.queue) {
    // The queue is built before the lock is taken; only the map insert needs the registry mutex.
    auto queue = std::make_shared<ThreadQueue>(static_cast<DWORD>(::gettid()));
    std::lock_guard lock(mutex);
    queues[queue->thread_id] = queue;
    t_queue_holder.queue = std::move(queue);
  }
  return t_queue_holder.queue;
}

std::shared_ptr<ThreadQueue> Registry::QueueOfThread(DWORD thread_id) {
  std::lock_guard lock(mutex);
  auto it = queues.find(thread_id);
  // lock() yields null once the queue has expired, so a stale entry reads as no queue.
  return it == queues.end() ? nullptr : it->second.lock();
}

std::vector<std::shared_ptr<ThreadQueue>> Registry::AllQueues() {
  std::vector<std::shared_ptr<ThreadQueue>> result;
  std::lock_guard lock(mutex);
  for (auto& [id, weak] : queues) {
    if (auto queue = weak.lock()) result.push_back(std::move(queue));
  }
  return result;
}

// Takes the windows out under the registry mutex, then retires them and empties the queue without
// it, so each queue mutex is taken alone. Pending senders are completed undelivered with result 0.
void Registry::OnThreadExit(const std::shared_ptr<ThreadQueue>& queue) {
  std::vector<std::shared_ptr<WindowRecord>> gone;
  std::vector<std::unique_ptr<RemotePublisher>> publishers;
  {
    std::lock_guard lock(mutex);
    for (auto it = windows.begin(); it != windows.end();) {
      if (it->second->owner == queue) {
        if (foreground == it->first) foreground = nullptr;
        publishers.push_back(std::move(it->second->publisher));
        gone.push_back(it->second);
        it = windows.erase(it);
      } else {
        ++it;
      }
    }
    auto it = queues.find(queue->thread_id);
    // Erased only when the entry still refers to this queue, since a later thread with the same id
    // may have replaced it.
    if (it != queues.end() && it->second.lock() == queue) queues.erase(it);
  }
  for (auto& window : gone) RetireWindow(window);
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(queue->mutex);
    queue->dead = true;
    pending.swap(queue->sent);
    queue->posted.clear();
    queue->timers.clear();
  }
  for (auto& sent : pending) CompleteSent(*sent, false, 0);
  // Publishers are destroyed last, outside every lock.
  publishers.clear();  // stops the listeners
}

std::shared_ptr<WindowRecord> Registry::FindWindowRecord(HWND hwnd) {
  std::lock_guard lock(mutex);
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second;
}

std::optional<RemoteTarget> Registry::FindRemote(HWND hwnd) {
  std::lock_guard lock(mutex);
  auto it = remotes.find(hwnd);
  if (it == remotes.end()) return std::nullopt;
  return it->second;
}

// A socket path already known keeps its handle, so repeated lookups of one remote window give the
// same HWND.
HWND Registry::RemoteHandleFor(const RemoteTarget& target) {
  std::lock_guard lock(mutex);
  for (auto& [hwnd, known] : remotes) {
    if (known.socket_path == target.socket_path) return hwnd;
  }
  HWND hwnd = NewHandle();
  remotes.emplace(hwnd, target);
  return hwnd;
}

HWND Registry::NewHandle() {
  // Steps by 4 from 0x10000, so the first handle is 0x10004; handles are never reused.
  last_handle += 4;
  return reinterpret_cast<HWND>(last_handle);
}

std::shared_ptr<MessageClock> Registry::Clock() {
  std::lock_guard lock(clock_mutex_);
  if (!clock_) clock_ = std::make_shared<SteadyMessageClock>();
  return clock_;
}

void Registry::SetClock(std::shared_ptr<MessageClock> clock) {
  std::lock_guard lock(clock_mutex_);
  clock_ = clock ? std::move(clock) : std::make_shared<SteadyMessageClock>();
}

std::chrono::milliseconds Registry::HungTimeout() {
  std::lock_guard lock(clock_mutex_);
  return hung_timeout_;
}

void Registry::SetHungTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(clock_mutex_);
  hung_timeout_ = timeout;
}

std::wstring FoldName(const std::wstring& name) {
  // Every letter folds as Windows compares class names; ASCII letters stay lower case, the
  // form the published socket names carry.
  std::wstring folded = FoldCase(name);
  for (wchar_t& c : folded) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return folded;
}

bool MessageCrossesProcesses(UINT message) {
  return message == WM_NULL || message == WM_CLOSE || message == WM_SHOWWINDOW ||
         message == WM_COPYDATA || message >= WM_USER;
}

bool WindowTakesFromOtherProcesses(HWND hwnd, UINT message) {
  if (!MessageCrossesProcesses(message)) return false;
  auto& registry = Registry::Instance();
  std::shared_ptr<const std::function<bool(UINT)>> filter;
  {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(hwnd);
    // An unknown window, or one that refused this message, takes nothing.
    if (it == registry.windows.end() || it->second->refused_from_other_processes.count(message) != 0) return false;
    filter = it->second->other_process_filter;
  }
  // The filter is copied under the lock and called after it is released, so it never runs while
  // the registry mutex is held.
  return !filter || (*filter)(message);
}

void RetireWindow(const std::shared_ptr<WindowRecord>& window) {
  std::vector<std::shared_ptr<SentMessage>> released;
  {
    auto& queue = *window->owner;
    std::lock_guard lock(queue.mutex);
    // Cleared before purging, so nothing new is queued for the window once the lock is released.
    window->alive = false;
    std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == window->hwnd; });
    std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == window->hwnd; });
    for (auto it = queue.sent.begin(); it != queue.sent.end();) {
      if ((*it)->hwnd == window->hwnd) {
        released.push_back(*it);
        it = queue.sent.erase(it);
      } else {
        ++it;
      }
    }
    for (ModalFrame* frame : queue.modal_frames) {
      // A modal loop running for this window sees ended and stops.
      if (frame->hwnd == window->hwnd) frame->ended = true;
    }
    // Wakes the owner thread so that its waits check again what was removed.
    queue.wake.notify_all();
  }
  // Completed outside the queue mutex, because CompleteSent takes the sender queue's mutex and no
  // two queue mutexes may be held at once.
  for (auto& sent : released) CompleteSent(*sent, false, 0);
}

}  // namespace win::detail
