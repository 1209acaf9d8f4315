// Drives the modal windows of a test: each window is handed to a handler by its class as it
// opens; steps run one after another, each after the input the one before posted, and
// never while a message box is up. Message boxes are answered from a queue of buttons.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/attribute_text.h"
#include "platform/ui/control.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "foundation/common_msgbox.h"

namespace test_support {

inline constexpr ui::UINT kRunNextStep = win::WM_APP + 0x321;
inline constexpr win::UINT_PTR kWaitTimer = 0x321;

class ModalScript : public ui::WindowBase {
 public:
  using Handler = std::function<void(ui::WindowImplBase&)>;
  using Step = std::function<void()>;

  ModalScript() {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    Create(nullptr, L"", ui::WS_POPUP, 0);
    ui::SetModalHook([this](ui::WindowBase& window) { OnModal(window); });
  }
  ~ModalScript() override {
    ui::SetModalHook(nullptr);
    if (hwnd_ != nullptr) win::DestroyWindow(hwnd_);
  }

  // Called when a window of the class starts its modal run.
  void On(const std::wstring& className, Handler handler) { handlers_[className] = std::move(handler); }
  // The buttons that answer the next message boxes ("okButton", "cancleButton"; "" closes).
  void Answer(std::vector<std::string> buttons) {
    for (auto& b : buttons) answers_.push_back(std::move(b));
  }
  void Then(Step step) { steps_.push_back({nullptr, std::move(step)}); }
  // A step that waits (serving messages) until `ready` holds, at most 20 s.
  void When(std::function<bool()> ready, Step step) {
    steps_.push_back({std::move(ready), std::move(step)});
  }
  // Runs the queued steps from the message loop (call from a handler).
  void Start() {
    waitStart_ = std::chrono::steady_clock::now();
    win::PostMessageW(hwnd_, kRunNextStep, 0, 0);
  }

  std::vector<std::wstring> boxTexts;
  std::vector<std::wstring> boxDetails;  // the small text under each box's message
  int stepsRun = 0;

  static ui::Point Centre(ui::Control* c) {
    const ui::Rect& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Posts a mouse click at the control's centre to its window.
  static void Click(ui::WindowImplBase& window, ui::Control* control) {
    ASSERT_NE(control, nullptr);
    window.GetPaintManager().UpdateLayout();
    const ui::Point p = Centre(control);
    const win::HWND hwnd = window.GetHWND();
    win::PostMessageW(hwnd, ui::WM_MOUSEMOVE, 0, ui::MakePointParam(p.x, p.y));
    win::PostMessageW(hwnd, ui::WM_LBUTTONDOWN, 1, ui::MakePointParam(p.x, p.y));
    win::PostMessageW(hwnd, ui::WM_LBUTTONUP, 0, ui::MakePointParam(p.x, p.y));
  }
  static void Click(ui::WindowImplBase& window, const wchar_t* name) {
    Click(window, window.GetPaintManager().FindControl(name));
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"TestModalScript"; }
  ui::LRESULT HandleMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override {
    if (message == win::WM_TIMER && wparam == kWaitTimer) {
      win::KillTimer(hwnd_, kWaitTimer);
      win::PostMessageW(hwnd_, kRunNextStep, 0, 0);
      return 0;
    }
    if (message != kRunNextStep) return WindowBase::HandleMessage(message, wparam, lparam);
    if (box_ != nullptr && win::IsWindow(box_)) {
      win::PostMessageW(hwnd_, kRunNextStep, 0, 0);  // after the box has closed
      return 0;
    }
    if (steps_.empty()) return 0;
    if (steps_.front().ready && !steps_.front().ready() &&
        std::chrono::steady_clock::now() - waitStart_ < std::chrono::seconds(20)) {
      // Timers fire only when the queue is empty: wait on one.
      win::SetTimer(hwnd_, kWaitTimer, 10);
      return 0;
    }
    Step step = std::move(steps_.front().run);
    steps_.pop_front();
    ++stepsRun;
    step();
    waitStart_ = std::chrono::steady_clock::now();
    win::PostMessageW(hwnd_, kRunNextStep, 0, 0);
    return 0;
  }

 private:
  void OnModal(ui::WindowBase& window) {
    auto* skinned = dynamic_cast<ui::WindowImplBase*>(&window);
    ASSERT_NE(skinned, nullptr);
    if (dynamic_cast<client_ui::CCommonMsgbox*>(skinned) != nullptr) return AnswerBox(*skinned);
    for (auto& [className, handler] : handlers_) {
      if (IsOfClass(window, className)) return handler(*skinned);
    }
  }
  static bool IsOfClass(ui::WindowBase& window, const std::wstring& className) {
    return ClassOf(window) == className;
  }
  // The window class the object registers.
  static std::wstring ClassOf(ui::WindowBase& window) {
    struct Peek : ui::WindowBase {
      static const wchar_t* Name(ui::WindowBase& w) { return (w.*(&Peek::GetWindowClassName))(); }
    };
    return Peek::Name(window);
  }
  void AnswerBox(ui::WindowImplBase& box) {
    ui::PaintManager& pm = box.GetPaintManager();
    box_ = box.GetHWND();
    boxTexts.push_back(pm.FindControl(L"messageLabel")->GetText());
    const ui::Control* small = pm.FindControl(L"smallmessageLabel");
    boxDetails.push_back(small != nullptr ? small->GetText() : std::wstring());
    std::string button = answers_.empty() ? std::string() : answers_.front();
    if (!answers_.empty()) answers_.pop_front();
    if (button.empty()) {
      win::PostMessageW(box.GetHWND(), win::WM_CLOSE, 0, 0);
      return;
    }
    Click(box, pm.FindControl(ui::FromUtf8(button)));
  }

  std::map<std::wstring, Handler> handlers_;
  std::deque<std::string> answers_;
  struct Pending {
    std::function<bool()> ready;
    Step run;
  };
  std::deque<Pending> steps_;
  std::chrono::steady_clock::time_point waitStart_;
  win::HWND box_ = nullptr;  // the last message box
};

}  // namespace test_support
