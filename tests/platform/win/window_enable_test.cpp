// The enabled state of windows, the observer a display host uses, and message waits served
// by another event loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/wait_until.h"

namespace {

using win_test::ScopedClass;

// One observer call as recorded: the window, the kind of change, and the value passed with it,
// which the test expects to be the show command for kShow and 0 for enable and foreground.
struct Change {
  win::HWND hwnd;
  win::WindowChange change;
  int value;
  bool operator==(const Change&) const = default;
};
// Global because RecordChange is a plain function and cannot capture; the observer test clears it
// before installing the observer.
std::vector<Change> changes;
void RecordChange(win::HWND hwnd, win::WindowChange change, int value) { changes.push_back({hwnd, change, value}); }

TEST(WindowEnable, ChangesSendWmEnableOnceAndAnswerTheOldState) {
  std::vector<win::WPARAM> enables;
  ScopedClass cls(L"EnableTestClass", [&](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_ENABLE) enables.push_back(w);
    return win::DefWindowProcW(h, m, w, l);
  });
  const win::HWND hwnd = win::CreateWindowExW(0, cls.name(), L"", 0);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(win::IsWindowEnabled(hwnd));
  // EnableWindow answers whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(win::EnableWindow(hwnd, false));  // was enabled
  EXPECT_FALSE(win::IsWindowEnabled(hwnd));
  EXPECT_TRUE(win::EnableWindow(hwnd, false));  // already disabled: no message
  EXPECT_TRUE(win::EnableWindow(hwnd, true));
  EXPECT_TRUE(win::IsWindowEnabled(hwnd));
  // WM_ENABLE is sent once per real change, wParam 0 for the disable and then 1 for the enable;
  // the repeated disable adds nothing.
  EXPECT_EQ(enables, (std::vector<win::WPARAM>{0, 1}));
  win::DestroyWindow(hwnd);
  // A destroyed handle reads as disabled, and EnableWindow on it returns false.
  EXPECT_FALSE(win::IsWindowEnabled(hwnd));
  EXPECT_FALSE(win::EnableWindow(hwnd, true));
}

TEST(WindowEnable, ObserverSeesShowCommandsEnableAndForeground) {
  ScopedClass cls(L"ObserverTestClass", &win::DefWindowProcW);
  const win::HWND hwnd = win::CreateWindowExW(0, cls.name(), L"", 0);
  changes.clear();
  win::SetWindowChangeObserver(&RecordChange);
  win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
  win::ShowWindow(hwnd, win::SW_MINIMIZE);  // visible already: still observed
  win::EnableWindow(hwnd, false);
  win::EnableWindow(hwnd, false);  // no change, not observed
  win::SetForegroundWindow(hwnd);
  // With the observer removed, the hide below is not recorded, so the list ends with the
  // foreground change.
  win::SetWindowChangeObserver(nullptr);
  win::ShowWindow(hwnd, win::SW_HIDE);
  EXPECT_EQ(changes, (std::vector<Change>{{hwnd, win::WindowChange::kShow, win::SW_SHOWNORMAL},
                                          {hwnd, win::WindowChange::kShow, win::SW_MINIMIZE},
                                          {hwnd, win::WindowChange::kEnable, 0},
                                          {hwnd, win::WindowChange::kForeground, 0}}));
  win::DestroyWindow(hwnd);
}

// A stand-in for a display's loop: waits on its own condition, woken by the hook's wake.
struct FakeLoop {
  std::mutex mutex;
  std::condition_variable cv;
  int pending = 0;
  std::atomic<int> waits{0};
  std::atomic<int> wakes{0};
  std::vector<int> timeouts;
  // Hands the queue a wait function, given a timeout in milliseconds, and a wake function that
  // other threads may call.
  win::QueueWaitHook Hook() {
    return {[this](int timeout_ms) {
              ++waits;
              std::unique_lock lock(mutex);
              timeouts.push_back(timeout_ms);
              const auto until = std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(timeout_ms < 0 ? 60000 : timeout_ms);
              cv.wait_until(lock, until, [this] { return pending > 0; });
              // Every pending wake is consumed at once, whether the wait ended by a wake or by the
              // deadline; a wake that arrives before the wait begins stays counted and ends the
              // next wait at once through the predicate.
              pending = 0;
            },
            [this] {
              ++wakes;
              std::lock_guard lock(mutex);
              ++pending;
              cv.notify_all();
            }};
  }
};

TEST(QueueWaitHook, WaitsRunTheOtherLoopAndMessagesFromOtherThreadsWakeIt) {
  std::thread([] {
    FakeLoop loop;
    win::SetQueueWaitHook(loop.Hook());
    // The id is taken on the waiting thread when the lambda is made, so the poster targets that
    // thread's queue and not its own.
    std::thread poster([&loop, id = win::GetCurrentThreadId()] {
      // Posts once the thread waits in the other loop.
      test_support::WaitUntil([&] { return loop.waits > 0; }, std::chrono::seconds(60),
                              std::chrono::milliseconds(1));
      win::PostThreadMessageW(id, win::WM_USER + 1, 7, 0);
    });
    win::MSG msg;
    // Returns only once the post has woken the loop's wait through the hook's wake.
    EXPECT_EQ(win::GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, win::WM_USER + 1u);
    EXPECT_EQ(msg.wParam, 7u);
    poster.join();
    EXPECT_GE(loop.waits.load(), 1);
    EXPECT_GE(loop.wakes.load(), 1);
    // The hook is cleared while the FakeLoop it captures by this is still alive.
    win::SetQueueWaitHook({});
  }).join();
}

TEST(QueueWaitHook, TimersBoundTheWaitAndStillFire) {
  std::thread([] {
    FakeLoop loop;
    win::SetQueueWaitHook(loop.Hook());
    // A thread timer without a window, due after 500 ms.
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 500);
    const auto start = std::chrono::steady_clock::now();
    win::MSG msg;
    EXPECT_EQ(win::GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, win::WM_TIMER);
    // Well before the other loop's own one-minute wait would end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    win::KillTimer(nullptr, timer);
    // Every wait of the other loop was bounded by the timer's due time.
    std::vector<int> timeouts;
    {
      // Not held across SetQueueWaitHook: the queue calls the loop's wake under its own lock.
      std::lock_guard lock(loop.mutex);
      timeouts = loop.timeouts;
    }
    win::SetQueueWaitHook({});
    ASSERT_FALSE(timeouts.empty());
    // Each timeout the queue handed the loop lies between 1 and 500 ms: the wait is bounded by the
    // time left until the timer is due and is never passed a negative value.
    for (const int timeout : timeouts) {
      EXPECT_GE(timeout, 1);
      EXPECT_LE(timeout, 500);
    }
  }).join();
}

TEST(QueueWaitHook, SendsFromAnotherThreadAreServedWhileWaitingInTheOtherLoop) {
  std::atomic<win::HWND> hwnd{nullptr};
  std::atomic<bool> done{false};
  ScopedClass cls(L"HookSendClass", [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m == win::WM_USER + 2) return 42;
    return win::DefWindowProcW(h, m, w, l);
  });
  std::thread ui([&] {
    FakeLoop loop;
    win::SetQueueWaitHook(loop.Hook());
    hwnd = win::CreateWindowExW(0, cls.name(), L"", 0);
    win::MSG msg;
    while (!done && win::GetMessageW(&msg, nullptr, 0, 0) > 0) win::DispatchMessageW(&msg);
    win::DestroyWindow(hwnd);
    win::SetQueueWaitHook({});
  });
  while (hwnd == nullptr) std::this_thread::yield();
  // Blocks until the ui thread, asleep in the loop's wait, is woken and runs the handler on its
  // own thread, which answers 42.
  EXPECT_EQ(win::SendMessageW(hwnd, win::WM_USER + 2, 0, 0), 42);
  done = true;
  win::PostMessageW(hwnd, win::WM_NULL, 0, 0);
  ui.join();
}

}  // namespace
