/*
 * Tests StartupWindow. A created window can be found by the main window class name. URL commands,
 * whether forwarded from a second instance or passed to HandleCommandLine, rewrite the options,
 * while a plain command line is not dispatched. Each exit message ends RunMessageLoop with 0 and
 * destroys the window. The test keeps the same options pointer it hands to the window, so it reads
 * mode and id after each command to see what was dispatched.
 */
#include "programs/parvolo/startup_window.h"

#include <gtest/gtest.h>

#include "foundation/main_window_messages.h"
#include "foundation/shared_login_info.h"
#include "foundation/single_instance.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/scoped_root.h"

namespace parvolo {
namespace {

// The pointer is returned to the test rather than only passed to the window, so the test can check
// the fields the window changes.
std::shared_ptr<foundation::PlinthorOptions> Options(const std::wstring& command_line) {
  auto options = foundation::MakePlinthorOptions();
  options->Parse(command_line);
  return options;
}

TEST(StartupWindowTest, AForwardedUrlCommandIsDispatched) {
  auto options = Options(L"Parvolo.exe");
  StartupWindow window(options);
  ASSERT_TRUE(window.Create());
  EXPECT_EQ(win::FindWindowW(foundation::kMainWindowClassName, nullptr), window.hwnd());

  foundation::ForwardCommandLine(window.hwnd(), L"tesselclient://rungame/?id=10001");
  EXPECT_EQ(options->mode, foundation::kModeViewGame);
  EXPECT_EQ(options->id, 10001);

  // type=patch comes out as type 1, and id=7 replaces the 10001 that the forwarded rungame URL
  // set.
  const auto install = window.HandleCommandLine(L"tesselclient://install/?type=patch&id=7");
  EXPECT_TRUE(install.dispatched);
  EXPECT_EQ(options->mode, foundation::kModeInstall);
  EXPECT_EQ(options->type, 1);
  EXPECT_EQ(options->id, 7);

  // A command line that is not a tesselclient URL is not dispatched, so id keeps the 7 from the
  // install URL.
  const auto plain = window.HandleCommandLine(L"--viewgame 3");
  EXPECT_FALSE(plain.dispatched);
  EXPECT_EQ(options->id, 7);
}

TEST(StartupWindowTest, AfterAutorunForwardedUrlsFindNoHandler) {
  auto options = Options(L"Parvolo.exe --autorun");
  StartupWindow window(options);
  ASSERT_TRUE(window.Create());
  foundation::ForwardCommandLine(window.hwnd(), L"tesselclient://rungame/?id=10001");
  // Under --autorun the forwarded URL changes nothing: mode stays kModeNone and id stays INT_MAX.
  EXPECT_EQ(options->mode, foundation::kModeNone);
  EXPECT_EQ(options->id, INT_MAX);
}

TEST(StartupWindowTest, TheExitMessagesEndTheLoopInOrder) {
  // Each exit message gets a fresh root and window, because ending the loop destroys the window
  // and frees the class name.
  for (const win::UINT exit_message : {win::WM_CLOSE, foundation::WM_EXIT, foundation::WM_MENU_EXIT}) {
    test_support::ScopedRoot root;
    StartupWindow window(Options(L"Parvolo.exe"));
    ASSERT_TRUE(window.Create());
    const win::HWND hwnd = window.hwnd();
    win::PostMessageW(hwnd, exit_message, 0, 0);
    EXPECT_EQ(window.RunMessageLoop(), 0);
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(win::FindWindowW(foundation::kMainWindowClassName, nullptr), nullptr);
  }
}

TEST(StartupWindowTest, ACloseRequestToTheThreadEndsTheLoop) {
  StartupWindow window(Options(L"Parvolo.exe"));
  ASSERT_TRUE(window.Create());
  // This WM_CLOSE goes to the thread, not the window, yet the loop still returns 0 and hwnd()
  // becomes null.
  win::PostThreadMessageW(win::GetCurrentThreadId(), win::WM_CLOSE, 0, 0);
  EXPECT_EQ(window.RunMessageLoop(), 0);
  EXPECT_EQ(window.hwnd(), nullptr);
}

}  // namespace
}  // namespace parvolo
