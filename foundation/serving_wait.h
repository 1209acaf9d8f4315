// Work that a window thread has to wait for (a request whose answer decides the next step),
// run on a worker while the thread goes on serving its messages.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/thread_guard.h"
#include "platform/win/message_queue.h"

namespace foundation {

// Runs `work` on a worker while the calling thread serves its messages (windows stay
// responsive); returns its result, or `fallback` when it threw. Messages posted to the thread
// itself (a termination request, say) are kept for the loop outside and posted again, in
// their order, once the work has ended.
template <typename Result>
Result RunServingMessages(std::function<Result()> work, Result fallback) {
  auto slot = std::make_shared<std::pair<std::mutex, std::optional<Result>>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  const win::DWORD thread = win::GetCurrentThreadId();
  win::MSG msg;
  win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_NOREMOVE);  // the thread's queue exists before the wake-up
  std::thread worker([slot, done, thread, work = std::move(work)] {
    RunCaught("work the window thread waits for", [&] {
      Result result = work();
      std::lock_guard lock(slot->first);
      slot->second = std::move(result);
    });
    *done = true;
    win::PostThreadMessageW(thread, win::WM_NULL, 0, 0);  // wakes the wait below
  });
  std::vector<win::MSG> kept;
  // Dispatches a window's message or a timer's; keeps one posted to the thread.
  const auto serve = [&kept](const win::MSG& got) {
    if (got.hwnd != nullptr || got.message == win::WM_TIMER) {
      win::DispatchMessageW(&got);
    } else if (got.message != win::WM_NULL) {
      kept.push_back(got);
    }
  };
  bool quit = false;
  while (!*done) {
    const int got = win::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      break;
    }
    if (got > 0) serve(msg);
  }
  worker.join();
  // What came before the work ended, so that the kept messages stay in front of later ones.
  while (!quit && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      quit = true;
      break;
    }
    serve(msg);
    if (msg.message == win::WM_TIMER) break;  // a timer comes only once nothing posted is left
  }
  for (const win::MSG& later : kept) win::PostThreadMessageW(thread, later.message, later.wParam, later.lParam);
  if (quit) win::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
  std::lock_guard lock(slot->first);
  return slot->second ? std::move(*slot->second) : fallback;
}

}  // namespace foundation
