// A window's filter of messages from other processes: with an allow function, only what it
// allows is taken; the refusals of ChangeWindowMessageFilterEx still hold.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/window_manager.h"
#include "platform/win/window_registry.h"

namespace {

using namespace win;

TEST(OtherProcessFilter, OnlyWhatTheFunctionAllowsIsTaken) {
  WNDCLASSW wc;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
  wc.lpszClassName = L"ParvoloAllowFilter";
  ASSERT_NE(RegisterClassW(wc), 0);
  const HWND hwnd = CreateWindowExW(0, L"ParvoloAllowFilter", L"", 0);
  ASSERT_NE(hwnd, nullptr);
  std::atomic<int> asked{0};
  ASSERT_TRUE(SetOtherProcessMessageFilter(hwnd, [&](UINT message) {
    ++asked;
    return message == WM_COPYDATA || message == WM_USER + 7;
  }));
  const struct {
    UINT message;
    bool taken;
  } cases[] = {{WM_COPYDATA, true}, {WM_USER + 7, true}, {WM_USER + 8, false}, {WM_CLOSE, false},
               {WM_TIMER, false}};  // WM_TIMER never crosses: the function is not asked
  for (const auto& c : cases) EXPECT_EQ(detail::WindowTakesFromOtherProcesses(hwnd, c.message), c.taken) << c.message;
  EXPECT_EQ(asked, 4);
  // A refusal stands above the function.
  ASSERT_TRUE(ChangeWindowMessageFilterEx(hwnd, WM_USER + 7, MSGFLT_DISALLOW, nullptr));
  EXPECT_FALSE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 7));
  // An empty function takes every message that may cross again.
  ASSERT_TRUE(SetOtherProcessMessageFilter(hwnd, nullptr));
  EXPECT_TRUE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 8));
  EXPECT_FALSE(SetOtherProcessMessageFilter(reinterpret_cast<HWND>(0x7777), nullptr));
  DestroyWindow(hwnd);
  UnregisterClassW(L"ParvoloAllowFilter");
}

}  // namespace
