// A skinned top-level window on the display standing in for the main window: its page views
// sit in its on-screen child layer, and it records the messages the browser sends it (as
// MessageRecorder does) while the window library handles everything else.
#pragma once

#include <string>

#include "foundation/main_window_messages.h"
#include "platform/ui/native_host.h"
#include "platform/ui/window_impl_base.h"
#include "tests/browser/main_window_stand_in.h"

namespace browser_test {

// A dark blue caption band over a grey client area: neither colour is a page's.
inline constexpr wchar_t kMainWindowSkin[] = LR"(<Window size="900,720" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FF404850">
    <Label name="caption" height="30" text="页面视图" textcolor="#FFFFFFFF" bkcolor="#FF102040"/>
  </VerticalLayout></Window>)";

// Client coordinates of the page view in the window: below the caption band.
inline constexpr int kViewLeft = 10;
inline constexpr int kViewTop = 30;
inline constexpr int kViewWidth = 880;
inline constexpr int kViewHeight = 680;

class SkinnedMainWindow : public ui::WindowImplBase, public MessageRecorder {
 public:
  explicit SkinnedMainWindow(std::wstring class_name = foundation::kMainWindowClassName, bool shown = true)
      : class_name_(std::move(class_name)) {
    hwnd = Create(nullptr, L"页面视图测试", ui::WS_POPUP, win::WS_EX_PUBLISHED, 0, 0, 900, 720);
    if (shown) ShowWindow(true, true);
  }
  ~SkinnedMainWindow() override {
    if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  }

  // The X window on the display, 0 without one.
  unsigned long Xid() const { return ui::NativeWindowXid(hwnd); }

  win::HWND hwnd = nullptr;

 protected:
  const wchar_t* GetWindowClassName() const override { return class_name_.c_str(); }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return kMainWindowSkin; }
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override {
    // The browser's messages and the page's close request are recorded, not acted on.
    if (message >= win::WM_USER || message == win::WM_CLOSE) {
      handled = true;
      return Handle(message, wparam, lparam);
    }
    if (message == win::WM_SETTEXT) Handle(message, wparam, lparam);
    handled = false;
    return 0;
  }

 private:
  std::wstring class_name_;
};

}  // namespace browser_test
