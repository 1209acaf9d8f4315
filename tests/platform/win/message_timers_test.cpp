/*
 * Tests the timer layer of the message queue against a ManualMessageClock that the fixture
 * installs and moves by hand. AdvanceAndDrain moves that clock, then removes and dispatches every
 * pending message, recording which window and timer id each WM_TIMER came from. The fixture tests
 * cover due order, folding of missed periods, restarting on a second SetTimer, the minimum
 * interval, posted messages ahead of due timers, removal on DestroyWindow, callbacks and thread
 * timers. The last fixture test advances the clock to wake another thread blocked in GetMessageW.
 * A plain TEST with no manual clock checks a timer on the steady clock.
 */
#include "platform/win/message_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/wait_until.h"

namespace {

using namespace win;
using namespace std::chrono_literals;
using win_test::Record;
using win_test::ScopedClass;
using win_test::WindowThread;

// Timers of windows on the test thread against a clock moved by hand.
class Timers : public testing::Test {
 protected:
  void SetUp() override {
    // The clock is installed before any SetTimer so due times are read from it; TearDown clears it
    // only after destroying both windows.
    SetMessageClock(clock_);
    a_ = CreateWindowExW(0, L"TimerWindow", L"A", 0);
    b_ = CreateWindowExW(0, L"TimerWindow", L"B", 0);
  }
  void TearDown() override {
    DestroyWindow(a_);
    DestroyWindow(b_);
    SetMessageClock(nullptr);
  }

  // Advances the clock and returns "<window>:<id>" of every WM_TIMER then due.
  std::vector<std::string> AdvanceAndDrain(std::chrono::milliseconds step) {
    clock_->Advance(step);
    std::vector<std::string> fired;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER) {
        // Any other hwnd, including the null one of a thread timer, is labelled "T:".
        fired.push_back((msg.hwnd == a_ ? "A:" : msg.hwnd == b_ ? "B:" : "T:") +
                        std::to_string(msg.wParam));
      } else {
        // Other messages are kept by number so their order against timers can be checked; WM_USER
        // shows as "msg 1024".
        fired.push_back("msg " + std::to_string(msg.message));
      }
      // Dispatching is what runs a timer's callback, so draining must dispatch and not only peek.
      DispatchMessageW(&msg);
    }
    return fired;
  }

  using Fired = std::vector<std::string>;
  // Declared before the handles, class_ is built before SetUp creates windows and destroyed after
  // TearDown removes them.
  ScopedClass class_{L"TimerWindow", DefWindowProcW};
  std::shared_ptr<ManualMessageClock> clock_ = std::make_shared<ManualMessageClock>();
  HWND a_ = nullptr;
  HWND b_ = nullptr;
};

TEST_F(Timers, FireInDueOrderOnTheVirtualClock) {
  EXPECT_EQ(SetTimer(a_, 1, 100), 1u);
  EXPECT_EQ(SetTimer(b_, 2, 250), 2u);
  EXPECT_EQ(SetTimer(a_, 3, 40), 3u);
  EXPECT_EQ(AdvanceAndDrain(39ms), Fired{});
  EXPECT_EQ(AdvanceAndDrain(1ms), Fired{"A:3"});
  // The next due time counts from the last due time, 40 + 40 = 80, not from when the message was
  // drained.
  EXPECT_EQ(AdvanceAndDrain(40ms), Fired{"A:3"});
  EXPECT_EQ(AdvanceAndDrain(20ms), Fired{"A:1"});  // t = 100
  EXPECT_EQ(AdvanceAndDrain(20ms), Fired{"A:3"});  // t = 120
  // t = 250: 3 was due at 160 (and 200, 240), 1 at 200, 2 at 250; each fires once,
  // earliest first.
  EXPECT_EQ(AdvanceAndDrain(130ms), (Fired{"A:3", "A:1", "B:2"}));
  // Firing late at 250 does not shift timer 3: its due times stay on multiples of 40, so the next
  // is 280.
  EXPECT_EQ(AdvanceAndDrain(30ms), Fired{"A:3"});  // t = 280
  EXPECT_EQ(AdvanceAndDrain(20ms), Fired{"A:1"});  // t = 300: the fixed rate holds
}

TEST_F(Timers, MissedPeriodsFoldIntoOneMessage) {
  SetTimer(a_, 1, 100);
  // Ten periods have passed by t = 1000, yet one message arrives and the next is due at 1100:
  // nothing after 99 ms, one after 1 ms more.
  EXPECT_EQ(AdvanceAndDrain(1000ms), Fired{"A:1"});
  EXPECT_EQ(AdvanceAndDrain(99ms), Fired{});
  EXPECT_EQ(AdvanceAndDrain(1ms), Fired{"A:1"});
}

TEST_F(Timers, KillStopsAndSetAgainRestartsTheInterval) {
  SetTimer(a_, 1, 100);
  SetTimer(b_, 1, 100);
  EXPECT_EQ(AdvanceAndDrain(60ms), Fired{});
  // At t = 60 the timer's due time moves from 100 to 160, so it is silent at t = 100 and fires at
  // t = 160.
  SetTimer(a_, 1, 100);  // due again 100 ms from now
  EXPECT_TRUE(KillTimer(b_, 1));
  EXPECT_FALSE(KillTimer(b_, 1));
  EXPECT_EQ(AdvanceAndDrain(40ms), Fired{});
  EXPECT_EQ(AdvanceAndDrain(60ms), Fired{"A:1"});
  EXPECT_TRUE(KillTimer(a_, 1));
  EXPECT_EQ(AdvanceAndDrain(500ms), Fired{});
  // A handle that is no window gets 0 instead of an id.
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 100), 0u);
}

TEST_F(Timers, ShortIntervalsAreRaisedToTheMinimum) {
  // An interval of 0 acts as 10 ms: nothing at t = 9 and one message at t = 10.
  SetTimer(a_, 1, 0);
  EXPECT_EQ(AdvanceAndDrain(9ms), Fired{});
  EXPECT_EQ(AdvanceAndDrain(1ms), Fired{"A:1"});
}

TEST_F(Timers, PostedMessagesComeBeforeDueTimers) {
  SetTimer(a_, 1, 10);
  // The timer is due before the post, yet the posted message is drained first; the 0 ms step only
  // drains.
  clock_->Advance(10ms);
  PostMessageW(a_, WM_USER, 0, 0);
  EXPECT_EQ(AdvanceAndDrain(0ms), (Fired{"msg 1024", "A:1"}));
}

TEST_F(Timers, DestroyingTheWindowKillsItsTimers) {
  SetTimer(a_, 1, 10);
  DestroyWindow(a_);
  EXPECT_FALSE(KillTimer(a_, 1));
  EXPECT_EQ(AdvanceAndDrain(100ms), Fired{});
}

// RecordTimer is a plain function used as a timer callback, so it reaches the test's record
// through this global.
Record<UINT_PTR>* g_callback_record = nullptr;
void RecordTimer(HWND, UINT message, UINT_PTR id, DWORD) {
  EXPECT_EQ(message, WM_TIMER);
  g_callback_record->Add(id);
}

TEST_F(Timers, CallbacksAndThreadTimers) {
  Record<UINT_PTR> called;
  g_callback_record = &called;
  // A null window with id 0 makes a thread timer whose nonzero id the system picks.
  const UINT_PTR thread_timer = SetTimer(nullptr, 0, 30, RecordTimer);
  EXPECT_NE(thread_timer, 0u);
  const UINT_PTR second_thread_timer = SetTimer(nullptr, 0, 30);
  EXPECT_NE(second_thread_timer, thread_timer) << "each thread timer gets its own id";
  SetTimer(a_, 5, 30, RecordTimer);
  AdvanceAndDrain(30ms);
  // Both callback timers fall due at t = 30 and run in the order they were set.
  EXPECT_EQ(called.Get(), (std::vector<UINT_PTR>{thread_timer, 5}));
  // A WM_TIMER whose lParam is not a live timer's callback calls nothing.
  KillTimer(a_, 5);
  // lParam carries the callback's address; with timer 5 killed, nothing matches and the count
  // stays at 2.
  MSG forged{a_, WM_TIMER, 5, reinterpret_cast<LPARAM>(&RecordTimer), 0};
  DispatchMessageW(&forged);
  EXPECT_EQ(called.Get().size(), 2u);
  EXPECT_TRUE(KillTimer(nullptr, thread_timer));
  EXPECT_TRUE(KillTimer(nullptr, second_thread_timer));
  // Cleared so that no later call can reach the record after it goes out of scope.
  g_callback_record = nullptr;
}

TEST_F(Timers, AdvancingTheClockWakesAThreadWaitingInGetMessage) {
  std::atomic<int> ticks{0};
  ScopedClass cls(L"TickingWindow", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) ++ticks;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"TickingWindow");
  EXPECT_EQ(SetTimer(owner.hwnd(), 1, 50), 1u);  // set from another thread
  std::this_thread::sleep_for(50ms);  // the timer's period in real time
  EXPECT_EQ(ticks, 0) << "real time does not move this clock";
  clock_->Advance(50ms);
  // Only the clock step can wake the owner thread in GetMessageW; the long limit is for slow
  // machines, and exactly one tick must follow.
  EXPECT_TRUE(test_support::WaitUntil([&] { return ticks > 0; }, 60s, 1ms));
  EXPECT_EQ(ticks, 1);
}

TEST(RealTimeTimers, FireOnTheSteadyClock) {
  ScopedClass cls(L"RealTimer", DefWindowProcW);
  HWND hwnd = CreateWindowExW(0, L"RealTimer", L"", 0);
  // Reading start first makes waited cover the whole period; the bound is 19 ms, not 20.
  const auto start = std::chrono::steady_clock::now();  // before the timer's own clock read
  SetTimer(hwnd, 1, 20);
  MSG msg;
  // With no manual clock installed, GetMessageW blocks until the timer falls due on the steady
  // clock.
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.hwnd, hwnd);
  EXPECT_GE(waited, 19ms);
  EXPECT_LT(waited, 10s) << "due in milliseconds, not seconds";
  DestroyWindow(hwnd);
}

}  // namespace
