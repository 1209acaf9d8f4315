/*
 * Tests the message-queue layer: posting order and quit, filtered peeks, sends within one thread
 * and across threads, time-outs and hung detection, queue status, modal loops and dispatch.
 * Procedures come from ScopedClass, and windows made on a WindowThread make sends cross threads
 * while the test thread waits. TearDown puts the hung-thread time-out back and empties the test
 * thread's queue, so no message left by one test reaches the next.
 */
#include "platform/win/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/win/queue_status.h"
#include "platform/win/window_manager.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/held_gate.h"
#include "tests/support/wait_until.h"

namespace {

using namespace win;
using namespace std::chrono_literals;
using win_test::Record;
using win_test::ScopedClass;
using win_test::WindowThread;

using Clock = std::chrono::steady_clock;

class MessageQueue : public testing::Test {
 protected:
  void TearDown() override {
    // AbortIfHungGivesUpAtOnceOnAHungReceiver lowers the time-out to 50, so it is set back to 5000
    // after every test.
    SetHungThreadTimeout(5000);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
};

TEST_F(MessageQueue, PostedMessagesComeInOrderAndQuitAfterThem) {
  Record<UINT> seen;
  ScopedClass cls(L"Posted", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Only messages from WM_USER up are recorded, so whatever window creation sends is ignored.
    if (message >= WM_USER) seen.Add(message);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  HWND hwnd = CreateWindowExW(0, L"Posted", L"", 0);
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 1, 0, 0));
  // Quit is posted between the two window messages, yet GetMessage returns 0 only after all three
  // posted messages, so count ends at 3.
  PostQuitMessage(3);
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 2, 0, 0));
  // A null window makes this a thread message; dispatching it reaches no procedure, so seen holds
  // only the two window messages.
  EXPECT_TRUE(PostMessageW(nullptr, WM_APP, 7, 8));  // a thread message
  MSG msg;
  int count = 0;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageW(&msg);
    ++count;
    if (msg.message == WM_APP) {
      EXPECT_EQ(msg.hwnd, nullptr);
      EXPECT_EQ(msg.wParam, 7u);
      EXPECT_EQ(msg.lParam, 8);
    }
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(seen.Get(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  DestroyWindow(hwnd);
}

TEST_F(MessageQueue, PostingToInvalidTargetsFails) {
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0));
  // WM_COPYDATA carries a pointer in lParam, so it cannot be posted.
  EXPECT_FALSE(PostMessageW(nullptr, WM_COPYDATA, 0, 0)) << "a pointer cannot be posted";
  EXPECT_EQ(SendMessageW(nullptr, WM_USER, 0, 0), 0);
  LRESULT result = 9;
  // On failure the result is set to 0, overwriting the 9 placed there first.
  EXPECT_EQ(SendMessageTimeoutW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0, SMTO_NORMAL,
                                100, &result),
            0);
  EXPECT_EQ(result, 0);
}

TEST_F(MessageQueue, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  ScopedClass cls(L"Peeked", DefWindowProcW);
  HWND a = CreateWindowExW(0, L"Peeked", L"", 0);
  HWND b = CreateWindowExW(0, L"Peeked", L"", 0);
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(b, WM_USER + 5, 2, 0);
  PostMessageW(a, WM_APP, 3, 0);
  MSG msg;
  // PM_NOREMOVE with window b returns b's message but leaves it queued.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // The range filter takes WM_APP from behind a's earlier WM_USER message.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // a has nothing left in the range WM_APP to 0xFFFF, only its WM_USER message.
  EXPECT_FALSE(PeekMessageW(&msg, a, WM_APP, 0xFFFF, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Filtering on a window that does not exist makes GetMessage return -1, not 0.
  EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(MessageQueue, SendToOwnThreadIsADirectCall) {
  Record<int> depth;
  ScopedClass cls(L"Direct", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
      depth.Add(static_cast<int>(wparam));
      // Sending to a window of the same thread calls the procedure directly, so the sends nest.
      // Depth 3 returns 100 and each level adds 1, which gives 103 at depth 0.
      return wparam == 3 ? LRESULT{100} : SendMessageW(hwnd, WM_USER, wparam + 1, 0) + 1;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  HWND hwnd = CreateWindowExW(0, L"Direct", L"", 0);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 103);
  EXPECT_EQ(depth.Get(), (std::vector<int>{0, 1, 2, 3}));
  LRESULT result = 0;
  // A time-out of 0 does not stop a send to the same thread, because it is a direct call that
  // returns 1 and the procedure's 100.
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_USER, 3, 0, SMTO_ABORTIFHUNG, 0, &result), 1);
  EXPECT_EQ(result, 100);
  DestroyWindow(hwnd);
}

TEST_F(MessageQueue, CrossThreadSendRunsOnTheOwnerThreadAndReturnsItsResult) {
  ScopedClass cls(L"Remote", [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The procedure returns the id of the thread it runs on, which shows the send ran on the
    // owner's thread.
    if (message == WM_USER) return static_cast<LRESULT>(GetCurrentThreadId());
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Remote");
  EXPECT_EQ(SendMessageW(owner.hwnd(), WM_USER, 0, 0), owner.thread_id());
  LRESULT result = 0;
  EXPECT_EQ(SendMessageTimeoutW(owner.hwnd(), WM_USER, 0, 0, SMTO_ABORTIFHUNG, 1000, &result),
            1);
  EXPECT_EQ(result, owner.thread_id());
}

TEST_F(MessageQueue, CopyDataReachesAnotherThreadAsItsOwnCopy) {
  std::string received;
  const void* seen_pointer = nullptr;
  ULONG_PTR seen_data = 0;
  ScopedClass cls(L"CopyData", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      seen_pointer = cds->lpData;
      seen_data = cds->dwData;
      return LRESULT{1};
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"CopyData");
  char text[] = "game 42";
  // sizeof(text) is 8, the seven characters and the NUL, so the NUL must arrive too.
  COPYDATASTRUCT cds{0x87E2, sizeof(text), text};
  LRESULT result = 0;
  EXPECT_EQ(SendMessageTimeoutW(owner.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                SMTO_ABORTIFHUNG, 30000, &result),
            1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(received, std::string(text, sizeof(text)));
  EXPECT_EQ(seen_data, 0x87E2u);
  // The receiver gets a pointer to its own copy of the data, not the sender's buffer.
  EXPECT_NE(seen_pointer, static_cast<const void*>(text));
}

TEST_F(MessageQueue, CrossThreadSendIsServedWhileTheReceiverSitsInAModalLoop) {
  std::promise<void> in_modal;
  std::atomic<DWORD> served_on{0};
  LRESULT modal_result = 0;
  ScopedClass cls(L"Modal", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {  // opens the modal loop from within a procedure
      in_modal.set_value();
      modal_result = RunModalLoop(hwnd);
      return LRESULT{0};
    }
    if (message == WM_USER) {
      served_on = GetCurrentThreadId();
      return LRESULT{77};
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Modal");
  PostMessageW(owner.hwnd(), WM_APP, 0, 0);
  in_modal.get_future().wait();
  // The modal loop serves the cross-thread send while it runs inside the procedure.
  EXPECT_EQ(SendMessageW(owner.hwnd(), WM_USER, 0, 0), 77);
  EXPECT_EQ(served_on, owner.thread_id());
  EXPECT_TRUE(EndModalLoop(owner.hwnd(), 12));
  // This send is answered only once the owner thread is back in its own loop, so modal_result has
  // been written by then.
  SendMessageW(owner.hwnd(), WM_NULL, 0, 0);  // the loop has returned by now
  EXPECT_EQ(modal_result, 12);
  EXPECT_FALSE(EndModalLoop(owner.hwnd(), 13)) << "no loop runs any more";
}

TEST_F(MessageQueue, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  std::atomic<HWND> peer_of_b{nullptr};
  ScopedClass cls(L"Pair", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {  // A -> B: B asks A before it answers
      // B sends to A while A is itself waiting on its send to B; B multiplies A's answer by 10.
      return SendMessageW(peer_of_b.load(), WM_USER + 1, wparam, 0) * 10;
    }
    if (message == WM_USER + 1) return static_cast<LRESULT>(wparam) + 1;  // B -> A
    if (message == WM_USER + 2) {  // A's own send to B, made on A's thread
      return SendMessageW(reinterpret_cast<HWND>(wparam), WM_USER, 4, 0);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread a(L"Pair");
  WindowThread b(L"Pair");
  peer_of_b = a.hwnd();
  // A's thread sends to B; B's procedure sends back to A, which A serves while it waits.
  EXPECT_EQ(SendMessageW(a.hwnd(), WM_USER + 2, reinterpret_cast<WPARAM>(b.hwnd()), 0), 50);
}

TEST_F(MessageQueue, SendTimeoutReturnsZeroWhenTheReceiverIsBusyAndDropsTheMessage) {
  test_support::HeldGate busy;
  std::atomic<int> late{0};
  ScopedClass cls(L"Busy", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
      // The gate holds the receiver inside its procedure until Release is called.
      busy.Pass();
      return LRESULT{0};
    }
    if (message == WM_USER) ++late;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Busy");
  PostMessageW(owner.hwnd(), WM_APP, 0, 0);
  ASSERT_TRUE(busy.WaitEntered());
  LRESULT result = 5;
  const auto start = Clock::now();
  // Were the time-out not kept, the send would wait for the receiver, held until after it.
  EXPECT_EQ(SendMessageTimeoutW(owner.hwnd(), WM_USER, 0, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_TRUE(busy.Holding()) << "the send gave up before the receiver was free";
  busy.Release();
  EXPECT_EQ(result, 0);
  // This round trip lets any queued message be handled before late is checked.
  SendMessageW(owner.hwnd(), WM_NULL, 0, 0);
  EXPECT_EQ(late, 0) << "a message given up on is not handled later";
}

TEST_F(MessageQueue, AbortIfHungGivesUpAtOnceOnAHungReceiver) {
  // A thread counts as hung after 50 ms of not taking messages.
  SetHungThreadTimeout(50);
  test_support::HeldGate busy;
  ScopedClass cls(L"Hung", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) busy.Pass();
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Hung");
  LRESULT result = 0;
  // Waiting in GetMessage is not hung, however long.
  ASSERT_EQ(SendMessageW(owner.hwnd(), WM_NULL, 0, 0), 0);
  std::this_thread::sleep_for(100ms);  // idle for longer than the hung time
  // A thread waiting in GetMessage is not hung, so even after 100 ms idle the send is answered.
  EXPECT_EQ(SendMessageTimeoutW(owner.hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &result),
            1);
  PostMessageW(owner.hwnd(), WM_APP, 0, 0);
  ASSERT_TRUE(busy.WaitEntered());
  std::this_thread::sleep_for(100ms);  // busy for longer than the hung time
  // Without the abort the send would wait for the held receiver and then be answered.
  EXPECT_EQ(SendMessageTimeoutW(owner.hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 120000, &result),
            0);
  EXPECT_TRUE(busy.Holding()) << "the send gave up while the receiver was still hung";
  busy.Release();
}

TEST_F(MessageQueue, QueueStatusShowsWhatWaitsWithoutServingIt) {
  constexpr UINT kBoth = QS_POSTMESSAGE | QS_SENDMESSAGE;
  std::atomic<int> served{0};
  ScopedClass cls(L"Status", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) ++served;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  HWND hwnd = CreateWindowExW(0, L"Status", L"", 0);
  EXPECT_EQ(GetQueueStatus(kBoth), 0u);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // The high word lists the kinds now waiting and the low word those new since the last status
  // call, so a first post sets both.
  EXPECT_EQ(GetQueueStatus(kBoth), (QS_POSTMESSAGE << 16) | QS_POSTMESSAGE);
  // The low word only reports what is new, and nobody has sent yet.
  EXPECT_EQ(GetQueueStatus(QS_SENDMESSAGE), 0u);
  std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER, 0, 0); });
  // Polls every 1 ms for up to 60 s until the sender's message is queued.
  EXPECT_TRUE(test_support::WaitUntil([&] { return GetQueueStatus(QS_SENDMESSAGE) != 0; }, 60s, 1ms));
  EXPECT_EQ(GetQueueStatus(kBoth) >> 16, kBoth);
  // Reading the status serves nothing; the sent message still waits.
  EXPECT_EQ(served, 0);
  MSG msg;
  // PeekMessage first serves the waiting sent message, which lets the sender return, and then
  // removes the posted one.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  sender.join();
  EXPECT_EQ(served, 1);
  // After that, nothing waits and nothing new has arrived.
  EXPECT_EQ(GetQueueStatus(kBoth), 0u);
  DestroyWindow(hwnd);
}

TEST_F(MessageQueue, BlockingSenderServesNothingWhileItWaits) {
  std::atomic<HWND> a_window{nullptr};
  std::atomic<LRESULT> answer_from_a{-1};
  ScopedClass cls(L"Blocking", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {  // on B: ask A, who blocks
      LRESULT result = 0;
      answer_from_a =
          SendMessageTimeoutW(a_window.load(), WM_USER + 1, 0, 0, SMTO_NORMAL, 100, &result);
      return LRESULT{7};
    }
    if (message == WM_USER + 1) return LRESULT{1};
    if (message == WM_USER + 2) {  // on A
      LRESULT result = 0;
      SendMessageTimeoutW(reinterpret_cast<HWND>(wparam), WM_USER, 0, 0, SMTO_BLOCK, 2000,
                          &result);
      return result;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread a(L"Blocking");
  WindowThread b(L"Blocking");
  a_window = a.hwnd();
  EXPECT_EQ(SendMessageW(a.hwnd(), WM_USER + 2, reinterpret_cast<WPARAM>(b.hwnd()), 0), 7);
  EXPECT_EQ(answer_from_a, 0);
}

TEST_F(MessageQueue, ModalLoopsNestAndEndInnermostFirst) {
  Record<std::string> steps;
  HWND outer = nullptr;
  HWND inner = nullptr;
  ScopedClass cls(L"Nest", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER && hwnd == outer) {
      // Inside the outer loop: end the outer loop first, then open and end the inner.
      EndModalLoop(outer, 1);
      PostMessageW(inner, WM_USER, 0, 0);
      steps.Add("inner returned " + std::to_string(RunModalLoop(inner)));
    } else if (message == WM_USER && hwnd == inner) {
      EndModalLoop(inner, 2);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  outer = CreateWindowExW(0, L"Nest", L"", 0);
  inner = CreateWindowExW(0, L"Nest", L"", 0);
  PostMessageW(outer, WM_USER, 0, 0);
  steps.Add("outer returned " + std::to_string(RunModalLoop(outer)));
  // The inner loop returns 2 first and only then does the outer loop return 1, as the order of
  // steps shows.
  EXPECT_EQ(steps.Get(), (std::vector<std::string>{"inner returned 2", "outer returned 1"}));
  DestroyWindow(outer);
  DestroyWindow(inner);
}

TEST_F(MessageQueue, QuitAndDestructionEndModalLoops) {
  HWND first = nullptr;
  HWND second = nullptr;
  LRESULT inner_result = 0;
  ScopedClass cls(L"Ended", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
      PostMessageW(second, WM_APP, 0, 0);
      // The inner loop runs on a second window, and WM_APP on that window posts quit with code 4.
      inner_result = RunModalLoop(second);
    } else if (message == WM_APP) {
      PostQuitMessage(4);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  first = CreateWindowExW(0, L"Ended", L"", 0);
  second = CreateWindowExW(0, L"Ended", L"", 0);
  PostMessageW(first, WM_USER, 0, 0);
  // Quit ends both loops with -1, and WM_QUIT stays in the queue for the loop outside them.
  EXPECT_EQ(RunModalLoop(first), -1);
  EXPECT_EQ(inner_result, -1);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0) << "WM_QUIT is left for the outer loop";
  EXPECT_EQ(msg.wParam, 4u);

  // DefWindowProcW destroys the window on WM_CLOSE, which ends its loop with -1.
  PostMessageW(first, WM_CLOSE, 0, 0);  // destroys the window the loop runs for
  EXPECT_EQ(RunModalLoop(first), -1);
  // A loop for a window that no longer exists returns -1 at once.
  EXPECT_EQ(RunModalLoop(first), -1) << "no loop for an invalid window";
  DestroyWindow(second);
}

// A close request to the thread (a termination signal's) ends nested modal loops, innermost
// first, and waits for the loop outside them.
TEST_F(MessageQueue, AThreadCloseRequestEndsModalLoopsAndIsLeftForTheLoopOutside) {
  HWND first = nullptr;
  HWND second = nullptr;
  LRESULT inner_result = 0;
  ScopedClass cls(L"Closed", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
      // WM_CLOSE posted to the thread, not to a window, ends both modal loops with -1 and remains
      // queued with a null window.
      PostThreadMessageW(GetCurrentThreadId(), WM_CLOSE, 0, 0);
      inner_result = RunModalLoop(second);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  first = CreateWindowExW(0, L"Closed", L"", 0);
  second = CreateWindowExW(0, L"Closed", L"", 0);
  PostMessageW(first, WM_USER, 0, 0);
  EXPECT_EQ(RunModalLoop(first), -1);
  EXPECT_EQ(inner_result, -1);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, WM_CLOSE);
  // The windows are not destroyed by the thread's close request.
  EXPECT_TRUE(IsWindow(first) && IsWindow(second)) << "the windows stay for their owners to end";
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(MessageQueue, ModalLoopCanBeEndedFromAnotherThread) {
  ScopedClass cls(L"EndElsewhere", DefWindowProcW);
  HWND hwnd = CreateWindowExW(0, L"EndElsewhere", L"", 0);
  std::thread ender([hwnd] {
    while (!EndModalLoop(hwnd, 9)) std::this_thread::sleep_for(1ms);
  });
  EXPECT_EQ(RunModalLoop(hwnd), 9);
  ender.join();
  DestroyWindow(hwnd);
}

TEST_F(MessageQueue, DispatchOnlyCallsProceduresOfTheCallingThreadsWindows) {
  std::atomic<int> calls{0};
  ScopedClass cls(L"Foreign", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) ++calls;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Foreign");
  // The message names a window owned by another thread, so dispatching it returns 0 and the
  // procedure is never called.
  MSG msg{owner.hwnd(), WM_USER, 0, 0, 0};
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
