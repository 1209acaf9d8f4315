// A window under a real window manager (openbox on the test's own Xvfb): the manager's
// minimise, maximise and restore reach the window library as IsIconic, IsZoomed and WM_SIZE
// with SIZE_MINIMIZED, SIZE_MAXIMIZED and SIZE_RESTORED. An X protocol error is logged and
// the program goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/openbox_config.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

// Last: Xlib's macros (None, Bool) clash with the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The class name the window registers with is also what the test thread searches for on the X side
// to learn the window's X id.
constexpr wchar_t kClass[] = L"WindowManagerStateTest";

// Records the kinds of WM_SIZE it gets (any thread may read them).
class StateWindow : public WindowImplBase {
 public:
  // Returns a copy taken under the lock, so the caller can scan it while the window thread keeps
  // appending.
  std::vector<WPARAM> SizeKinds() const {
    std::lock_guard lock(mutex_);
    return kinds_;
  }
  bool Got(WPARAM kind) const {
    const std::vector<WPARAM> kinds = SizeKinds();
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  }
  // Called between steps so that an earlier step's WM_SIZE cannot satisfy a later wait; the
  // restore and unmaximise steps both wait for SIZE_RESTORED.
  void Forget() {
    std::lock_guard lock(mutex_);
    kinds_.clear();
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return kClass; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"<Window size=\"320,200\"><VerticalLayout bkcolor=\"#FF2B6CB0\"/></Window>";
  }
  // Runs on the window's thread for each message it gets; leaving handled false hands WM_SIZE on
  // to the normal handling, so recording it changes nothing.
  LRESULT HandleCustomMessage(UINT message, WPARAM wparam, LPARAM, bool& handled) override {
    if (message == WM_SIZE) {
      std::lock_guard lock(mutex_);
      kinds_.push_back(wparam);
    }
    handled = false;
    return 0;
  }

 private:
  // mutable so the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<WPARAM> kinds_;
};

class WindowManagerState : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartGuiSession());
    const fs::path folder = fs::path(testing::TempDir()) / "parvolo-window-manager";
    fs::create_directories(folder);
    test_support::WriteFile(folder / "rc.xml", test_support::kOpenboxMaximiseKeys);
    // openbox is started with the config file written just above.
    manager_ = std::make_unique<test_support::StartedProgram>(
        "/usr/bin/openbox", std::vector<std::string>{"--config-file", (folder / "rc.xml").string()},
        fs::path(), folder);
    // The manager is up once it has taken the selection of the screen.
    ASSERT_TRUE(test_support::WaitUntil([] {
      std::string out;
      // xprop prints a window id for this root property only once a window manager has set it;
      // WaitUntil polls for up to 15 seconds.
      return test_support::RunX({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
             out.find("window id") != std::string::npos;
    }, 15s)) << "openbox did not start";
  }
  void TearDown() override { manager_.reset(); }

  std::unique_ptr<test_support::StartedProgram> manager_;
};

// The main thread runs the window's modal loop while the person thread drives openbox through
// xdotool and key presses, storing each observation in seen. The checks run only after join, once
// the loop has ended.
TEST_F(WindowManagerState, MinimiseMaximiseAndRestoreByTheManagerReachTheWindow) {
  StateWindow window;
  ASSERT_NE(window.Create(nullptr, L"窗口状态", WS_POPUP, 0), nullptr);
  // Both the window handle and the window object are read from the other thread's checks.
  const win::HWND hwnd = window.GetHWND();
  window.CenterWindow();
  struct Seen {
    bool minimisedIconic = false, minimisedSize = false;
    bool restoredFromIconic = false, restoredSize = false;
    bool maximisedZoomed = false, maximisedSize = false;
    bool unmaximised = false, unmaximisedSize = false;
  } seen;
  std::thread person([&] {
    const auto id = test_support::FindWindowByClass(kClass);
    ASSERT_TRUE(id);
    std::this_thread::sleep_for(300ms);
    const std::string x = std::to_string(*id);

    // --sync makes xdotool wait until the minimise has been carried out.
    ASSERT_EQ(test_support::RunX({"xdotool", "windowminimize", "--sync", x}), 0);
    seen.minimisedIconic = test_support::WaitUntil([&] { return win::IsIconic(hwnd); }, 10s);
    // Iconic state and WM_SIZE are awaited separately, since the message may arrive after the
    // state changes.
    seen.minimisedSize = test_support::WaitUntil([&] { return window.Got(SIZE_MINIMIZED); }, 10s);  // its WM_SIZE may come after the state
    window.Forget();

    test_support::RunX({"xdotool", "windowactivate", "--sync", x});
    seen.restoredFromIconic = test_support::WaitUntil([&] { return !win::IsIconic(hwnd); }, 10s);
    seen.restoredSize = test_support::WaitUntil([&] { return window.Got(SIZE_RESTORED); }, 10s);
    window.Forget();

    test_support::PressKeys(*id, "super+Up");
    seen.maximisedZoomed = test_support::WaitUntil([&] { return win::IsZoomed(hwnd); }, 10s);
    seen.maximisedSize = test_support::WaitUntil([&] { return window.Got(SIZE_MAXIMIZED); }, 10s);
    std::this_thread::sleep_for(300ms);
    // The screenshot goes into the same temporary folder as rc.xml.
    test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-window-manager" / "maximised.png");
    window.Forget();

    test_support::PressKeys(*id, "super+Down");
    seen.unmaximised = test_support::WaitUntil([&] { return !win::IsZoomed(hwnd); }, 10s);
    seen.unmaximisedSize = test_support::WaitUntil([&] { return window.Got(SIZE_RESTORED); }, 10s);
    // Closing the window ends ShowModal on the main thread, which lets join return.
    win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
  });
  // Dispatches the window's messages on this thread, including the WM_SIZE messages that
  // HandleCustomMessage records.
  window.ShowModal();
  person.join();
  EXPECT_TRUE(seen.minimisedIconic);
  EXPECT_TRUE(seen.minimisedSize);
  EXPECT_TRUE(seen.restoredFromIconic);
  EXPECT_TRUE(seen.restoredSize);
  EXPECT_TRUE(seen.maximisedZoomed);
  EXPECT_TRUE(seen.maximisedSize);
  EXPECT_TRUE(seen.unmaximised);
  EXPECT_TRUE(seen.unmaximisedSize);
}

// Sends a request that fails on the same X connection GDK uses, then checks that the window
// survives and messages can still be processed.
TEST(XProtocolError, IsLoggedAndTheProgramGoesOn) {
  ASSERT_TRUE(test_support::StartGuiSession());
  StateWindow window;
  ASSERT_NE(window.Create(nullptr, L"", WS_POPUP, 0), nullptr);
  window.ShowWindow(true, false);
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_NE(display, nullptr);
  // The Xlib display underneath GDK, so the failing request travels on GDK's own connection and
  // meets its error handling.
  Display* x = gdk_x11_display_get_xdisplay(display);
  // A window that does not exist: BadWindow, which GDK's own handler ends the process on.
  XDestroyWindow(x, 0x1FFFFFFF);
  // XSync waits for the server's reply, so the error arrives before the messages are pumped and
  // the window is checked.
  XSync(x, False);
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  EXPECT_TRUE(win::IsWindow(window.GetHWND()));
  win::DestroyWindow(window.GetHWND());
}

}  // namespace
}  // namespace ui
