/*
 * Win32-style posting, sending and fetching over the per-thread queues of detail::Registry. A post
 * stamps its MSG with the registry clock's tick and goes to the calling thread's queue, a local
 * window's owner queue or a remote window. Sends and fetches wrap detail::SendToWindow and
 * detail::Fetch and turn their results into Win32 return values. A modal loop lists a ModalFrame
 * from its own stack in the queue's modal_frames under the queue mutex; EndModalLoop marks that
 * frame ended and wakes the queue, and Fetch, which is given the ended flag, reports kStopped.
 */
#include "platform/win/message_queue.h"

#include <unistd.h>

#include <algorithm>

#include "platform/win/queue_status.h"
#include "platform/win/remote_window.h"
#include "platform/win/window_registry.h"

namespace win {
namespace {

using detail::Registry;

// Milliseconds since the clock's epoch, narrowed to DWORD so the high bits are dropped; under a
// ManualMessageClock the stamp moves only with Advance.
DWORD NowTick() {
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                Registry::Instance().Clock()->Now().time_since_epoch())
                                .count());
}

}  // namespace

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

bool PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Refused before any lookup, so WM_COPYDATA gives false even for a valid window.
  if (message == WM_COPYDATA) return false;
  auto& registry = Registry::Instance();
  const MSG msg{hwnd, message, wparam, lparam, NowTick()};
  if (hwnd == nullptr) return detail::PostToQueue(registry.CurrentQueue(), msg);
  // Local windows are tried before remote ones; a handle known to neither gives false.
  if (auto window = registry.FindWindowRecord(hwnd)) return detail::PostToWindow(window, msg);
  if (auto remote = registry.FindRemote(hwnd)) {
    return detail::RemotePost(*remote, message, wparam, lparam);
  }
  return false;
}

bool PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) return false;
  auto queue = Registry::Instance().QueueOfThread(thread_id);
  if (!queue) return false;
  return detail::PostToQueue(queue, MSG{nullptr, message, wparam, lparam, NowTick()});
}

DWORD GetQueueStatus(UINT flags) {
  auto queue = Registry::Instance().CurrentQueue();
  std::lock_guard lock(queue->mutex);
  DWORD kinds = 0;
  // A pending quit counts as a posted message. The masked kinds fill both halves, so a waiting
  // posted message with flags QS_POSTMESSAGE returns (QS_POSTMESSAGE << 16) | QS_POSTMESSAGE.
  if (!queue->posted.empty() || queue->quit) kinds |= QS_POSTMESSAGE;
  if (!queue->sent.empty()) kinds |= QS_SENDMESSAGE;
  kinds &= flags;
  return (kinds << 16) | kinds;
}

void PostQuitMessage(int exit_code) {
  auto queue = Registry::Instance().CurrentQueue();
  std::lock_guard lock(queue->mutex);
  // Quit is a flag, not a queued entry: a second call still leaves one quit, carrying the last
  // exit code.
  queue->quit = true;
  queue->quit_code = exit_code;
  queue->wake.notify_all();
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  detail::SendToWindow(hwnd, message, wparam, lparam, SMTO_NORMAL, std::nullopt, &result);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT flags, UINT timeout_ms, LRESULT* result) {
  LRESULT value = 0;
  // The deadline is on steady_clock, not the message clock, so a ManualMessageClock has no effect
  // on when sends time out.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const bool delivered =
      detail::SendToWindow(hwnd, message, wparam, lparam, flags, deadline, &value);
  // Written whether or not the message was delivered; value starts at 0 for the failure case.
  if (result != nullptr) *result = value;
  return delivered ? 1 : 0;
}

int GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (hwnd != nullptr && !Registry::Instance().FindWindowRecord(hwnd)) return -1;
  const auto fetched = detail::Fetch(msg, hwnd, filter_min, filter_max, true, true);
  return fetched == detail::FetchResult::kQuit ? 0 : 1;
}

bool PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  const auto fetched =
      detail::Fetch(msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0, false);
  return fetched == detail::FetchResult::kMessage || fetched == detail::FetchResult::kQuit;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a callback that a live timer holds is called, never a forged address.
    auto queue = Registry::Instance().CurrentQueue();
    TIMERPROC callback = nullptr;
    {
      std::lock_guard lock(queue->mutex);
      // The lock is released before the callback runs, so the callback may call SetTimer or
      // KillTimer, which take this mutex. A timer killed after its message was posted matches
      // nothing here, so no callback is called.
      for (const auto& timer : queue->timers) {
        if (timer.hwnd == msg->hwnd && timer.id == msg->wParam &&
            reinterpret_cast<LPARAM>(timer.callback) == msg->lParam) {
          callback = timer.callback;
        }
      }
    }
    if (callback != nullptr) callback(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  return detail::CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool WaitMessage() {
  MSG msg;
  // Waits without removing, so the message stays for the next GetMessageW or PeekMessageW; the
  // fetch result is ignored and true is returned.
  detail::Fetch(&msg, nullptr, 0, 0, false, true);
  return true;
}

LRESULT RunModalLoop(HWND hwnd) {
  auto& registry = Registry::Instance();
  auto window = registry.FindWindowRecord(hwnd);
  auto self = registry.CurrentQueue();
  if (!window || window->owner != self) return -1;

  detail::ModalFrame frame{hwnd, false, -1};
  {
    std::lock_guard lock(self->mutex);
    if (!window->alive) return -1;
    self->modal_frames.push_back(&frame);
  }
  for (;;) {
    MSG msg;
    const auto fetched = detail::Fetch(&msg, nullptr, 0, 0, true, true, &frame.ended);
    if (fetched == detail::FetchResult::kStopped) break;
    if (fetched == detail::FetchResult::kQuit) {
      // The exit code rides in wParam of WM_QUIT and is posted again so the enclosing loop ends
      // too.
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    // A thread WM_CLOSE is posted back before leaving, so each enclosing modal loop meets it and
    // leaves in turn until the outermost GetMessageW takes it.
    if (msg.hwnd == nullptr && msg.message == WM_CLOSE) {
      // A close request to the thread (a termination signal) ends every modal run first.
      PostThreadMessageW(GetCurrentThreadId(), WM_CLOSE, msg.wParam, msg.lParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  std::lock_guard lock(self->mutex);
  // The frame lives on this stack, so it is unlisted under the mutex before returning, because
  // EndModalLoop on another thread walks this list.
  std::erase(self->modal_frames, &frame);
  return frame.ended ? frame.result : -1;
}

bool EndModalLoop(HWND hwnd, LRESULT result) {
  auto window = Registry::Instance().FindWindowRecord(hwnd);
  if (!window) return false;
  auto& queue = *window->owner;
  std::lock_guard lock(queue.mutex);
  // Newest frame first, skipping ended ones: with two nested loops of one window, the first call
  // ends the inner loop and a second call ends the outer.
  for (auto it = queue.modal_frames.rbegin(); it != queue.modal_frames.rend(); ++it) {
    if ((*it)->hwnd == hwnd && !(*it)->ended) {
      (*it)->ended = true;
      (*it)->result = result;
      queue.wake.notify_all();
      return true;
    }
  }
  return false;
}

void SetQueueWaitHook(QueueWaitHook hook) {
  auto queue = Registry::Instance().CurrentQueue();
  std::lock_guard lock(queue->mutex);
  queue->wake.SetHook(std::move(hook));
}

void SetHungThreadTimeout(UINT timeout_ms) {
  Registry::Instance().SetHungTimeout(std::chrono::milliseconds(timeout_ms));
}

}  // namespace win
