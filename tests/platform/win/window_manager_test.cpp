/*
 * Tests the window manager's Win32-style rules for classes, windows and the foreground, on the
 * test thread and across threads. ScopedClass registers the class a test creates its windows from,
 * Record collects what window procedures saw so it can be read afterwards, and WindowThread owns a
 * window of a given class on a separate thread that serves its messages until Stop. Calls made on
 * such a window from the test thread are checked to take effect on the owner thread, with the
 * window change observer told there as well. The observer set through SetWindowChangeObserver is
 * shared by all windows, so each test that installs one removes it with nullptr before it ends.
 */
#include "platform/win/window_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/queue_status.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/wait_until.h"

namespace {

using namespace win;
using win_test::Record;
using win_test::ScopedClass;
using win_test::WindowThread;

// Window procedure that leaves every message to the default handling.
LRESULT IgnoreMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(WindowClass, NamesAreUniqueRegardlessOfCase) {
  ScopedClass cls(L"CaseClass", IgnoreMessage);
  WNDCLASSW again;
  again.lpfnWndProc = IgnoreMessage;
  again.lpszClassName = L"CASECLASS";
  // Registration returns 0 for a name that folds to a registered one, for an empty name and for a
  // class without a procedure.
  EXPECT_EQ(RegisterClassW(again), 0);
  again.lpszClassName = L"";
  EXPECT_EQ(RegisterClassW(again), 0);
  again.lpszClassName = L"NoProcedure";
  again.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassW(again), 0);
}

TEST(WindowClass, CannotBeUnregisteredWhileItHasWindows) {
  WNDCLASSW wc;
  wc.lpfnWndProc = IgnoreMessage;
  wc.lpszClassName = L"Busy";
  ASSERT_NE(RegisterClassW(wc), 0);
  // The class name is looked up ignoring case at creation, so "busy" finds "Busy".
  HWND hwnd = CreateWindowExW(0, L"busy", L"", 0);
  ASSERT_NE(hwnd, nullptr);
  // Unregistering fails while the class still has a window and succeeds once it has none, under
  // any casing; after that a second unregister and a creation by that name both fail.
  EXPECT_FALSE(UnregisterClassW(L"Busy"));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassW(L"BUSY"));
  EXPECT_FALSE(UnregisterClassW(L"Busy"));
  EXPECT_EQ(CreateWindowExW(0, L"Busy", L"", 0), nullptr);
}

TEST(Window, CreateSendsCreateWithTheParametersAndMinusOneFailsIt) {
  Record<std::wstring> seen;
  int tag = 0;
  bool refuse = false;
  ScopedClass cls(L"Creating", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      EXPECT_EQ(create->lpCreateParams, &tag);
      // lpszClass carries the registered spelling "Creating" even though the window is created as
      // "creating".
      seen.Add(std::wstring(create->lpszClass) + L"/" + create->lpszName);
      // Returning -1 from WM_CREATE makes CreateWindowExW return null; the refused window still
      // gets WM_DESTROY, as the "destroy" recorded right after "Creating/Second" shows.
      return refuse ? LRESULT{-1} : LRESULT{0};
    }
    if (message == WM_DESTROY) seen.Add(L"destroy");
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  // The two arguments after the style are the parent, none here, and the create parameter that
  // WM_CREATE sees as lpCreateParams.
  HWND hwnd = CreateWindowExW(0, L"creating", L"Title", 0, nullptr, &tag);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  refuse = true;
  EXPECT_EQ(CreateWindowExW(0, L"Creating", L"Second", 0, nullptr, &tag), nullptr);
  EXPECT_EQ(seen.Get(),
            (std::vector<std::wstring>{L"Creating/Title", L"Creating/Second", L"destroy"}));
  // The refused window cannot be found afterwards.
  EXPECT_EQ(FindWindowW(L"Creating", L"Second"), nullptr);
  DestroyWindow(hwnd);
  // Creation with a class that was never registered fails.
  EXPECT_EQ(CreateWindowExW(0, L"Unknown", L"", 0), nullptr);
}

TEST(Window, DestroySendsDestroyThenChildrenThenNcDestroyAndInvalidatesTheHandle) {
  Record<std::pair<HWND, UINT>> seen;
  ScopedClass cls(L"Tree", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY || message == WM_NCDESTROY) {
      EXPECT_TRUE(IsWindow(hwnd));  // still valid while it is being destroyed
      seen.Add({hwnd, message});
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  HWND parent = CreateWindowExW(0, L"Tree", L"", 0);
  HWND child = CreateWindowExW(0, L"Tree", L"", 0, parent);
  ASSERT_NE(child, nullptr);
  // A timer and a posted message left pending on the parent; both are checked below to be dropped
  // with it.
  SetTimer(parent, 1, 10);
  EXPECT_TRUE(PostMessageW(parent, WM_USER, 0, 0));

  EXPECT_TRUE(DestroyWindow(parent));
  // The parent hears WM_DESTROY first, then the child gets WM_DESTROY and WM_NCDESTROY, and the
  // parent's WM_NCDESTROY comes last.
  EXPECT_EQ(seen.Get(), (std::vector<std::pair<HWND, UINT>>{{parent, WM_DESTROY},
                                                             {child, WM_DESTROY},
                                                             {child, WM_NCDESTROY},
                                                             {parent, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // Every call on the dead handle fails: DestroyWindow false, SendMessageW 0, PostMessageW false,
  // KillTimer false.
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(SendMessageW(parent, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(parent, WM_USER, 0, 0));
  EXPECT_FALSE(KillTimer(parent, 1));
  MSG msg;
  // Nothing is left in the queue, neither the posted WM_USER nor a WM_TIMER from the killed timer.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "posted message dropped";
}

TEST(Window, OnlyTheOwnerThreadDestroysIt) {
  ScopedClass cls(L"Owned", IgnoreMessage);
  WindowThread owner(L"Owned");
  // DestroyWindow from a thread other than the owner fails and leaves the window intact.
  EXPECT_FALSE(DestroyWindow(owner.hwnd()));
  EXPECT_TRUE(IsWindow(owner.hwnd()));
  // WM_CLOSE's default handling destroys it on its own thread.
  EXPECT_EQ(SendMessageW(owner.hwnd(), WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(owner.hwnd()));
}

TEST(Window, FindWindowMatchesTopLevelWindowsByClassAndTitleIgnoringCase) {
  ScopedClass frame(L"MainFrame", IgnoreMessage);
  ScopedClass other(L"Other", IgnoreMessage);
  HWND first = CreateWindowExW(0, L"MainFrame", L"One", 0);
  HWND second = CreateWindowExW(0, L"MainFrame", L"Two", 0);
  // A child of first; created with the other class so lookups by "Other" test whether children
  // count.
  HWND child = CreateWindowExW(0, L"Other", L"Child", 0, first);
  HWND popup = CreateWindowExW(0, L"Other", L"Owned", 0x80000000 /* WS_POPUP */, first);

  EXPECT_EQ(FindWindowW(L"mainframe", L"one"), first);
  EXPECT_EQ(FindWindowW(L"MainFrame", L"Two"), second);
  // A null title matches any title, and of several matches the most recently created window is
  // returned.
  EXPECT_EQ(FindWindowW(L"MainFrame", nullptr), second) << "the newest comes first";
  // A null class matches any class.
  EXPECT_EQ(FindWindowW(nullptr, L"One"), first);
  EXPECT_EQ(FindWindowW(L"MainFrame", L"Three"), nullptr);
  EXPECT_EQ(FindWindowW(L"Other", L"Child"), nullptr) << "child windows are not found";
  EXPECT_EQ(FindWindowW(L"Other", nullptr), popup) << "an owned pop-up is a top-level window";
  EXPECT_EQ(FindWindowW(L"NoSuchClass", nullptr), nullptr);
  DestroyWindow(second);
  EXPECT_EQ(FindWindowW(L"MainFrame", nullptr), first);
  // Destroying first also destroys its child and the pop-up it owns.
  DestroyWindow(first);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(popup));
}

TEST(Window, UserDataAndOwnerThread) {
  ScopedClass cls(L"Data", IgnoreMessage);
  HWND hwnd = CreateWindowExW(0, L"Data", L"", 0);
  // SetWindowLongPtrW returns the previous value: 0 the first time, then 42.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 43), 42);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 43);
  // Reading an index other than GWLP_USERDATA gives 0 for this class.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 0), 0);
  DWORD pid = 0;
  // Returns the owning thread's id and fills in the id of this process.
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  DestroyWindow(hwnd);
  // After destroy, both the user data and the thread id read 0.
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), 0u);
}

TEST(Window, ShowWindowSendsShowWindowOnlyWhenVisibilityChanges) {
  Record<WPARAM> shown;
  ScopedClass cls(L"Shown", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SHOWWINDOW) shown.Add(wparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Shown");
  // ShowWindow answers whether the window was visible before: false for the first show, then true
  // for the second show and for the hide.
  EXPECT_FALSE(ShowWindow(owner.hwnd(), SW_SHOW));
  EXPECT_TRUE(ShowWindow(owner.hwnd(), SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(owner.hwnd()));
  EXPECT_TRUE(ShowWindow(owner.hwnd(), SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(owner.hwnd()));
  // WM_SHOWWINDOW is sent only when visibility changes, wParam 1 then 0; the second show, already
  // visible, sends nothing.
  EXPECT_EQ(shown.Get(), (std::vector<WPARAM>{1, 0}));
}

TEST(Window, SetForegroundWindowActivatesItOnItsThread) {
  Record<DWORD> activated_on;
  ScopedClass cls(L"Front", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ACTIVATE && wparam == WA_ACTIVE) activated_on.Add(GetCurrentThreadId());
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  WindowThread owner(L"Front");
  // The foreground is set by the time the call returns; the activation itself runs later on the
  // owner thread.
  EXPECT_TRUE(SetForegroundWindow(owner.hwnd()));
  EXPECT_EQ(GetForegroundWindow(), owner.hwnd());
  owner.Stop();  // the posted activation is handled before the thread's WM_QUIT
  EXPECT_EQ(activated_on.Get(), std::vector<DWORD>{owner.thread_id()});
  // Once Stop has returned, no window is in the foreground and the stopped thread's handle cannot
  // be brought forward.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(owner.hwnd()));
}

// Another window of the thread coming forward tells the one before that it lost the focus
// (a popup closes); a handler that takes the foreground back stops the change.
TEST(Window, TheWindowBeforeInTheForegroundHearsThatItLostTheFocus) {
  std::vector<std::pair<HWND, WPARAM>> lost;
  std::vector<HWND> activated;
  HWND keeper = nullptr;
  ScopedClass cls(L"Focus", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KILLFOCUS) {
      lost.emplace_back(hwnd, wparam);
      // Taking the foreground back from inside WM_KILLFOCUS cancels the change in progress.
      if (hwnd == keeper) SetForegroundWindow(hwnd);
    }
    if (message == WM_ACTIVATE) activated.push_back(hwnd);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  HWND a = CreateWindowExW(0, L"Focus", L"a", 0);
  HWND b = CreateWindowExW(0, L"Focus", L"b", 0);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(SetForegroundWindow(a));
  lost.clear();
  EXPECT_TRUE(SetForegroundWindow(a));  // already in front: nothing lost
  EXPECT_TRUE(lost.empty());
  EXPECT_TRUE(SetForegroundWindow(b));
  // WM_KILLFOCUS names in wParam the window that is taking the foreground.
  EXPECT_EQ(lost, (std::vector<std::pair<HWND, WPARAM>>{{a, reinterpret_cast<WPARAM>(b)}}));
  EXPECT_EQ(activated.back(), b);
  keeper = b;
  lost.clear();
  activated.clear();
  EXPECT_TRUE(SetForegroundWindow(a));
  // b kept the foreground; a was never activated and only b appears among the activations.
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(activated, std::vector<HWND>{b});
  // A window of another thread hears nothing on this thread's behalf.
  keeper = nullptr;
  WindowThread other(L"Focus");
  lost.clear();
  // The foreground moves to the other thread's window, yet b, in front until now, gets no
  // WM_KILLFOCUS on this thread.
  EXPECT_TRUE(SetForegroundWindow(other.hwnd()));
  other.Stop();
  EXPECT_TRUE(lost.empty());
  DestroyWindow(a);
  DestroyWindow(b);
}

// A second instance's hand-over brings the main window forward from another thread: the
// popup of the main window's thread that had the foreground hears there that it lost it, and
// the main window is activated there, in that order, with the display told on that thread.
TEST(Window, AForegroundChangeFromAnotherThreadIsCarriedOutOnTheWindowsThread) {
  struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    DWORD thread;
  };
  // The window procedure and the observer capture nothing, so they reach the test's record through
  // this static pointer.
  static Record<Seen>* seen = nullptr;
  Record<Seen> record;
  seen = &record;
  ScopedClass cls(L"HandedOver", [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_USER) {  // opens the popup on this thread, in the foreground
      const HWND popup = CreateWindowExW(0, L"HandedOver", L"popup", 0);
      SetForegroundWindow(popup);
      return reinterpret_cast<LRESULT>(popup);
    }
    if (message == WM_KILLFOCUS || message == WM_ACTIVATE) seen->Add({hwnd, message, wparam, GetCurrentThreadId()});
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  SetWindowChangeObserver([](HWND hwnd, WindowChange change, int) {
    if (change == WindowChange::kForeground) seen->Add({hwnd, 0, 0, GetCurrentThreadId()});
  });
  WindowThread owner(L"HandedOver");
  const HWND main = owner.hwnd();
  // SendMessageW runs the WM_USER handler on the owner thread, so the popup is created and brought
  // forward there; its handle comes back as the result.
  const auto popup = reinterpret_cast<HWND>(SendMessageW(main, WM_USER, 0, 0));
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetForegroundWindow(), popup);
  // Whatever the popup's creation and activation recorded is skipped; only what the hand-over
  // causes is checked.
  const std::size_t before = record.Get().size();

  EXPECT_TRUE(SetForegroundWindow(main));  // from this thread, not the window's
  EXPECT_EQ(GetForegroundWindow(), main);
  owner.Stop();  // what was sent to its thread is handled before its WM_QUIT
  SetWindowChangeObserver(nullptr);
  const std::vector<Seen> all = record.Get();
  const std::vector<Seen> after(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  // Exactly three entries: the popup's WM_KILLFOCUS naming main, then main's WM_ACTIVATE, then the
  // observer's kForeground call, recorded with message 0.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].hwnd, popup);
  EXPECT_EQ(after[0].message, WM_KILLFOCUS);
  EXPECT_EQ(after[0].wparam, reinterpret_cast<WPARAM>(main));
  EXPECT_EQ(after[1].hwnd, main);
  EXPECT_EQ(after[1].message, WM_ACTIVATE);
  EXPECT_EQ(after[2].hwnd, main);
  EXPECT_EQ(after[2].message, 0u) << "the display hears of it";
  // Each ran on the owner thread although SetForegroundWindow was called from the test thread.
  for (const Seen& s : after) EXPECT_EQ(s.thread, owner.thread_id());
  seen = nullptr;
}

// Showing and enabling another thread's window happen on that thread, the display told there.
TEST(Window, ShowAndEnableFromAnotherThreadAreCarriedOutOnTheWindowsThread) {
  // Static for the same reason: the observer lambda captures nothing.
  static Record<std::pair<WindowChange, DWORD>>* changes = nullptr;
  Record<std::pair<WindowChange, DWORD>> record;
  changes = &record;
  Record<std::pair<UINT, DWORD>> messages;
  ScopedClass cls(L"ShownElsewhere", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SHOWWINDOW || message == WM_ENABLE) messages.Add({message, GetCurrentThreadId()});
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  SetWindowChangeObserver([](HWND, WindowChange change, int) { changes->Add({change, GetCurrentThreadId()}); });
  WindowThread owner(L"ShownElsewhere");
  // The return values follow the same previous-state rules as on the owner thread, and the new
  // state can be read as soon as the call returns.
  EXPECT_FALSE(ShowWindow(owner.hwnd(), SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(owner.hwnd()));
  EXPECT_FALSE(EnableWindow(owner.hwnd(), false));
  EXPECT_FALSE(IsWindowEnabled(owner.hwnd()));
  EXPECT_TRUE(EnableWindow(owner.hwnd(), true));
  EXPECT_TRUE(ShowWindow(owner.hwnd(), SW_HIDE));
  owner.Stop();
  SetWindowChangeObserver(nullptr);
  const DWORD thread = owner.thread_id();
  // Each of the four changes gives one message and one observer call on the owner thread, in the
  // order of the calls.
  EXPECT_EQ(messages.Get(), (std::vector<std::pair<UINT, DWORD>>{
                                {WM_SHOWWINDOW, thread}, {WM_ENABLE, thread}, {WM_ENABLE, thread}, {WM_SHOWWINDOW, thread}}));
  EXPECT_EQ(record.Get(), (std::vector<std::pair<WindowChange, DWORD>>{{WindowChange::kShow, thread},
                                                                       {WindowChange::kEnable, thread},
                                                                       {WindowChange::kEnable, thread},
                                                                       {WindowChange::kShow, thread}}));
  changes = nullptr;
}

// The display gave the focus to another program: the thread's foreground window hears that
// it lost it (to no window of ours); another thread's is left alone.
TEST(Window, LosingTheForegroundToAnotherProgramTellsTheForegroundWindow) {
  std::vector<std::pair<HWND, WPARAM>> lost;
  ScopedClass cls(L"LostToOthers", [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KILLFOCUS) lost.emplace_back(hwnd, wparam);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  const HWND popup = CreateWindowExW(0, L"LostToOthers", L"popup", 0);
  ASSERT_NE(popup, nullptr);
  // LoseForeground returns true only when a window of this thread held the foreground; that window
  // then gets WM_KILLFOCUS with wParam 0 and the foreground is cleared.
  EXPECT_FALSE(LoseForeground()) << "nothing in the foreground yet";
  ASSERT_TRUE(SetForegroundWindow(popup));
  EXPECT_TRUE(LoseForeground());
  EXPECT_EQ(lost, (std::vector<std::pair<HWND, WPARAM>>{{popup, 0}}));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(LoseForeground());
  {
    WindowThread other(L"LostToOthers");
    ASSERT_TRUE(SetForegroundWindow(other.hwnd()));
    // The other thread's window is left in front and hears nothing, so lost keeps its single
    // entry.
    EXPECT_FALSE(LoseForeground()) << "another thread's window";
    other.Stop();
  }
  EXPECT_EQ(lost.size(), 1u);
  DestroyWindow(popup);
}

// The owner neither serves messages nor ends until told; then it destroys its window or
// just ends. A sender queued meanwhile is released with 0.
void CheckWaitingSenderIsReleased(bool destroy_first) {
  ScopedClass cls(L"Leaving", [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) return LRESULT{5};
    return DefWindowProcW(hwnd, message, wparam, lparam);
  });
  std::promise<HWND> created;
  std::promise<void> queued;
  std::promise<void> leave;
  std::thread owner([&] {
    HWND hwnd = CreateWindowExW(0, L"Leaving", L"", 0);
    created.set_value(hwnd);
    // The high word of GetQueueStatus lists the kinds of message waiting in the queue, so this
    // turns true once the sender's SendMessageW has been queued; the owner never serves it.
    EXPECT_TRUE(test_support::WaitUntil(
        [] { return (GetQueueStatus(QS_SENDMESSAGE) >> 16) & QS_SENDMESSAGE; },
        std::chrono::seconds(60), std::chrono::milliseconds(1)));
    queued.set_value();
    leave.get_future().wait();
    if (destroy_first) {
      EXPECT_TRUE(DestroyWindow(hwnd));
    }
  });
  HWND hwnd = created.get_future().get();
  std::atomic<LRESULT> result{-1};
  std::thread sender([&] { result = SendMessageW(hwnd, WM_USER, 0, 0); });
  queued.get_future().wait();
  // The sender is still blocked, so result keeps its initial -1.
  EXPECT_EQ(result, -1);
  leave.set_value();
  owner.join();
  sender.join();
  // Either way the blocked SendMessageW returns 0 instead of the handler's 5, and the window no
  // longer exists.
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Window, DestroyingReleasesWaitingSenders) { CheckWaitingSenderIsReleased(true); }

TEST(Window, EndingThreadDestroysItsWindowsAndReleasesWaitingSenders) {
  // Without DestroyWindow, the end of the owner thread destroys the window and releases the
  // sender.
  CheckWaitingSenderIsReleased(false);
}

}  // namespace
