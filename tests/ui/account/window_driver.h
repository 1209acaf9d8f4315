// Drives a headless skinned window as a user would: posted clicks and typed characters,
// then the thread's queue served; and reads its controls back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "tests/support/recording_window.h"

namespace test_support {

class WindowDriver {
 public:
  explicit WindowDriver(ui::WindowImplBase& window) : window_(window) {}

  ui::Control* Control(const std::wstring& name) {
    ui::PaintManager& pm = window_.GetPaintManager();
    pm.UpdateLayout();
    return pm.FindControl(name);
  }
  template <class T>
  T* As(const std::wstring& name) {
    return dynamic_cast<T*>(Control(name));
  }
  std::wstring Text(const std::wstring& name) {
    ui::Control* c = Control(name);
    return c != nullptr ? c->GetText() : L"<missing>";
  }
  bool Shown(const std::wstring& name) {
    ui::Control* c = Control(name);
    return c != nullptr && c->IsShown();
  }
  bool Selected(const std::wstring& name) {
    auto* option = As<ui::Option>(name);
    return option != nullptr && option->IsSelected();
  }

  // A left click in the middle of the control.
  void Click(ui::Control* c) {
    ASSERT_NE(c, nullptr);
    window_.GetPaintManager().UpdateLayout();
    const ui::Rect& r = c->GetPos();
    const ui::LPARAM at = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const win::HWND hwnd = window_.GetHWND();
    win::PostMessageW(hwnd, ui::WM_MOUSEMOVE, 0, at);
    win::PostMessageW(hwnd, ui::WM_LBUTTONDOWN, 1, at);
    win::PostMessageW(hwnd, ui::WM_LBUTTONUP, 0, at);
    PumpPending();
  }
  void Click(const std::wstring& name) { Click(Control(name)); }
  void Key(int key) {
    win::PostMessageW(window_.GetHWND(), ui::WM_KEYDOWN, static_cast<ui::WPARAM>(key), 0);
    PumpPending();
  }
  // Focuses the edit by a click and types the text character by character.
  void Type(const std::wstring& name, const std::wstring& text) {
    Click(name);
    for (wchar_t ch : text)
      win::PostMessageW(window_.GetHWND(), ui::WM_CHAR, static_cast<ui::WPARAM>(ch), 0);
    PumpPending();
  }
  // Empties an edit and types.
  void Retype(const std::wstring& name, const std::wstring& text) {
    if (auto* edit = As<ui::Edit>(name)) edit->SetText(L"");
    Type(name, text);
  }

 private:
  ui::WindowImplBase& window_;
};

inline bool Serve(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return PumpUntil(done, timeout);
}

}  // namespace test_support
