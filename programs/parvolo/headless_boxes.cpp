/*
 * Installs two hooks so that no dialog blocks when there is no display. System message boxes are
 * logged and answered with OK. Modal windows of the UI library are laid out and searched for their
 * label and buttons by name; their text and outcome are logged. Each is then either closed with
 * WM_CLOSE or has its OK button clicked through posted mouse messages.
 */
#include "programs/parvolo/headless_boxes.h"

#include <glog/logging.h>

#include "foundation/text_conversions.h"
#include "platform/ui/button.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"

namespace parvolo {
namespace {

// Posts move, down and up at the button's centre; a rect of 10..90 by 20..40 gives the point (50,
// 30). The window acts on these messages when its loop runs.
void Click(ui::WindowBase& window, const ui::Control& button) {
  const ui::Rect& r = button.GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::PostMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
  win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
  win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
}

}  // namespace

void AnswerMessageBoxesInTheLog() {
  win::SetMessageBoxPresenter([](win::HWND, const std::wstring& text, const std::wstring& caption, win::UINT) {
    LOG(INFO) << "system message box [" << foundation::WideToUtf8(caption) << "]: " << foundation::WideToUtf8(text)
              << " -> OK";
    google::FlushLogFiles(google::GLOG_INFO);
    return win::IDOK;
  });
  ui::SetModalHook([](ui::WindowBase& window) {
    // A modal window that is not a WindowImplBase has no paint manager to search, so it is closed.
    auto* box = dynamic_cast<ui::WindowImplBase*>(&window);
    if (box == nullptr) {
      win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0);
      return;
    }
    ui::PaintManager& pm = box->GetPaintManager();
    // Layout runs first so that the button positions Click reads are set.
    pm.UpdateLayout();
    const ui::Control* text = pm.FindControl(L"messageLabel");
    const ui::Control* cancel = pm.FindControl(L"cancleButton");
    const ui::Control* ok = pm.FindControl(L"okButton");
    // A visible cancel button marks a question, which is closed unanswered; a notice with no OK
    // button found is closed as well.
    const bool question = cancel != nullptr && cancel->IsVisible();
    const ui::Control* pressed = question ? nullptr : ok;
    LOG(INFO) << "message box: " << (text != nullptr ? foundation::WideToUtf8(text->GetText()) : std::string())
              << " -> "
              << (question ? std::string("no (no display: a question is closed unanswered)")
                           : pressed != nullptr ? foundation::WideToUtf8(pressed->GetText()) : std::string("closed"));
    google::FlushLogFiles(google::GLOG_INFO);
    if (pressed == nullptr) {
      win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0);
      return;
    }
    Click(window, *pressed);
  });
}

}  // namespace parvolo
