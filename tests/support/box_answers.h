// Answers each message box the code under test opens: records its text, then clicks the button
// named (null: closes the box without a button). Programs that use it define PARVOLO_SKIN_DIR,
// the folder of the skin archives the boxes are drawn from.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/attribute_text.h"
#include "platform/ui/control.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"

#ifndef PARVOLO_SKIN_DIR
#error "a test program that answers message boxes defines PARVOLO_SKIN_DIR"
#endif

namespace test_support {

class BoxAnswers {
 public:
  explicit BoxAnswers(const char* button) : button_(button) {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ui::SetModalHook([this](ui::WindowBase& window) { Answer(window); });
  }
  ~BoxAnswers() { ui::SetModalHook(nullptr); }
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;

  // The main line of every box shown so far, in order, and the small line under it (empty
  // for a box without one).
  std::vector<std::wstring> texts;
  std::vector<std::wstring> smallTexts;
  // The picture beside each of them as shown ("error.png", ...; "" for none).
  std::vector<std::wstring> icons;

 private:
  void Answer(ui::WindowBase& window) {
    auto& box = dynamic_cast<ui::WindowImplBase&>(window);
    ui::PaintManager& pm = box.GetPaintManager();
    pm.UpdateLayout();
    texts.push_back(pm.FindControl(L"messageLabel")->GetText());
    ui::Control* small = pm.FindControl(L"smallmessageLabel");
    smallTexts.push_back(small != nullptr && small->IsVisible() ? small->GetText() : std::wstring());
    const ui::Control* image = pm.FindControl(L"imageLabel");
    icons.push_back(image != nullptr && image->IsVisible() ? ui::ParseImageSpec(image->GetBkImage()).file : L"");
    if (button_ == nullptr) {
      win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0);
      return;
    }
    const ui::Rect& r = pm.FindControl(ui::FromUtf8(button_))->GetPos();
    const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::PostMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
    win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
    win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
  }

  const char* button_;
};

}  // namespace test_support
