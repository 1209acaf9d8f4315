// RunServingMessages: the waiting thread serves its windows while the work runs elsewhere, and
// what was posted to the thread itself waits for the loop outside, in its order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/serving_wait.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "tests/support/recording_window.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

constexpr win::UINT kProbe = win::WM_USER + 7;

TEST(RunServingMessages, WindowsAreServedWhileTheWorkRunsAndItsResultComesBack) {
  test_support::RecordingWindow window(L"ServingWaitTestWindow");
  std::atomic<bool> release{false};
  std::atomic<bool> sentServed{false};
  // Another thread's send and a post reach the window only if the waiting thread serves them;
  // the work ends only after both.
  std::thread sender([&] {
    win::SendMessageW(window.hwnd, kProbe, 1, 0);
    sentServed = true;
  });
  win::PostMessageW(window.hwnd, kProbe, 2, 0);
  const std::string result = RunServingMessages<std::string>(
      [&] {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (window.Count(kProbe) < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return std::string(window.Count(kProbe) == 2 ? "served" : "not served");
      },
      "fallback");
  sender.join();
  EXPECT_EQ(result, "served");
  EXPECT_TRUE(sentServed);
}

TEST(RunServingMessages, WorkThatThrowsGivesTheFallback) {
  EXPECT_EQ(RunServingMessages<int>([]() -> int { throw std::runtime_error("no answer"); }, -1), -1);
}

// The work ends at once, likely before the waiting thread took what it posted.
TEST(RunServingMessages, ThreadMessagesWaitForTheLoopOutsideInTheirOrder) {
  const win::DWORD self = win::GetCurrentThreadId();
  RunServingMessages<bool>(
      [&] {
        win::PostThreadMessageW(self, win::WM_CLOSE, 0, 0);  // a termination request
        win::PostThreadMessageW(self, kProbe, 3, 0);
        return true;
      },
      false);
  win::PostThreadMessageW(self, kProbe, 4, 0);  // after the wait
  std::vector<std::pair<win::UINT, win::WPARAM>> later;
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) later.emplace_back(msg.message, msg.wParam);
  EXPECT_EQ(later, (std::vector<std::pair<win::UINT, win::WPARAM>>{{win::WM_CLOSE, 0}, {kProbe, 3}, {kProbe, 4}}));
}

TEST(RunServingMessages, AThreadTimersCallbackRunsMeanwhile) {
  static std::atomic<int> calls{0};
  const win::UINT_PTR timer =
      win::SetTimer(nullptr, 0, 10, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ++calls; });
  const bool called = RunServingMessages<bool>(
      [] {
        const int before = calls;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (calls == before && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return calls > before;
      },
      false);
  win::KillTimer(nullptr, timer);
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace foundation
