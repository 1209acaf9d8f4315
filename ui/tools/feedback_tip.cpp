/*
 * Shows a modal tip with two lines of text and a seconds countdown, and closes it when its close
 * timer fires or its close button is clicked. ShowTip stores the texts and timing before Create
 * because InitWindow reads them to start both timers and fill the controls. The controls that
 * InitWindow looks up are what ShowTip lays out afterwards. The countdown timer steps counter_
 * down once a second, and WM_CLOSE kills both timers.
 */
#include "ui/tools/feedback_tip.h"

#include <glog/logging.h>

#include "platform/win/message_timers.h"
#include "foundation/common_msgbox.h"

namespace client_ui {

void CFeedBackTip::ShowTip(const std::wstring& prompt1Value, const std::wstring& prompt2Value,
                           bool link, unsigned autoCloseMs, int gameId) {
  prompt1Text = prompt1Value;
  prompt2Text = prompt2Value;
  link_ = link;
  autoCloseMs_ = autoCloseMs;
  gameId_ = gameId;
  const ui::DWORD style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS |
                          ui::WS_CLIPCHILDREN | ui::WS_CAPTION | ui::WS_SYSMENU;
  // The window is created with zero size; if creation fails, nothing is shown and the call returns
  // at once.
  if (Create(nullptr, L"", style, 0, 0, 0, 0, 0) == nullptr) return;
  // Without a link, the icon and both prompts move to fixed spots in a 180-wide area and the
  // download-method control is hidden.
  if (!link_) {
    if (tipIcon != nullptr) tipIcon->SetPos({60, 24, 120, 77});
    if (prompt1 != nullptr) prompt1->SetPos({0, 90, 180, 104});
    if (prompt2 != nullptr) prompt2->SetPos({0, 110, 180, 124});
    if (downloadMethod != nullptr) downloadMethod->SetVisible(false);
  }
  CenterWindow();
  ShowModal();
}

ui::LRESULT CFeedBackTip::OnCreate(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                   bool& handled) {
  // A result of -1 means the skin could not be loaded. That result is passed on after the log and
  // the box, so creation fails.
  const ui::LRESULT result = WindowImplBase::OnCreate(message, wparam, lparam, handled);
  if (result == -1) {
    LOG(ERROR) << "Load XML error! (FeedBackTip\\feedBackTip.xml)";
    ShowErrorBox(L"Load XML error!", nullptr);
  }
  return result;
}

void CFeedBackTip::InitWindow() {
  // The close timer ends the tip on its first firing; the countdown timer fires every 1000 ms.
  win::SetTimer(hwnd_, TIMER_TIP_CLOSE, autoCloseMs_);
  win::SetTimer(hwnd_, TIMER_TIP_COUNTDOWN, 1000);
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  tipIcon = pm.FindControl(L"tipIcon");
  prompt1 = pm.FindControl(L"prompt1");
  prompt2 = pm.FindControl(L"prompt2");
  downloadMethod = pm.FindControl(L"downloadMethod");
  timeNumber = pm.FindControl(L"timeNumber");
  if (prompt1 != nullptr) prompt1->SetText(prompt1Text);
  if (prompt2 != nullptr) prompt2->SetText(prompt2Text);
  // This shows the starting value 3 and then decrements it, so the first countdown tick shows 2.
  ShowCounter();
}

void CFeedBackTip::ShowCounter() {
  if (timeNumber != nullptr) timeNumber->SetText(std::to_wstring(counter_));
  --counter_;
}

void CFeedBackTip::Notify(ui::Notification& notification) {
  if (notification.type == ui::notify::kClick && notification.sender != nullptr &&
      notification.sender == closeButton) {
    Close(1);
  }
}

ui::LRESULT CFeedBackTip::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                              bool& handled) {
  handled = false;
  // Claiming WM_NCPAINT keeps it from the default handling.
  if (message == ui::WM_NCPAINT) {
    handled = true;
  } else if (message == win::WM_TIMER && wparam == TIMER_TIP_CLOSE) {
    handled = true;
    Close(1);
  } else if (message == win::WM_TIMER && wparam == TIMER_TIP_COUNTDOWN) {
    handled = true;
    ShowCounter();
  } else if (message == win::WM_CLOSE) {
    // Here handled stays false, so the normal close goes on once both timers are gone.
    win::KillTimer(hwnd_, TIMER_TIP_COUNTDOWN);
    win::KillTimer(hwnd_, TIMER_TIP_CLOSE);
  }
  return 0;
}

}  // namespace client_ui
