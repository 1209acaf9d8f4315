/*
 * Shows short-lived popup tips with a spinning loading image; OpenDownloadTip allocates one object
 * per window, centres it over its owner and shows it. While a tip is open, a one-second timer
 * counts closeCountdown down and posts WM_CLOSE once it drops below zero, and a 120 ms timer steps
 * the spinner through ten frames. Each tip enters a static set once its skin is built, and at its
 * window's final message it leaves the set and deletes itself, so DestroyDownloadTips can close
 * every tip still open.
 */
#include "ui/download_tip.h"

#include <glog/logging.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/main_window_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "ui/shadow_wnd.h"

namespace client_ui {

// The spinner's frame index, counted down from 9 to 0 and then wrapped back to 9; all tips share
// this one global, so two open tips advance it in turn.
int spinnerFrame = 9;

namespace {

constexpr const wchar_t* kSpinnerFrames[10] = {
    L"file='DownloadCenter\\loading\\loading_01.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_02.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_03.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_04.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_05.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_06.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_07.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_08.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_09.png' source='0,0,120,120' ",
    L"file='DownloadCenter\\loading\\loading_10.png' source='0,0,120,120' ",
};

// The tips whose windows are open; DestroyDownloadTips ends those still open at exit.
std::set<DownloadTipWnd*>& OpenTips() {
  static std::set<DownloadTipWnd*> tips;
  return tips;
}

}  // namespace

const wchar_t* SpinnerFrameImage(int index) {
  // An index outside 0 to 9 gives an empty string instead of reading past the table.
  return index >= 0 && index < 10 ? kSpinnerFrames[index] : L"";
}

void DownloadTipWnd::OnFinalMessage(win::HWND) {
  // The set entry is removed before the delete, so the set never holds a pointer to a freed tip.
  OpenTips().erase(this);
  delete this;
}

const wchar_t* DownloadTipWnd::GetWindowClassName() const { return foundation::kDownloadTipClassName; }

ui::LRESULT DownloadTipWnd::OnCreate(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                     bool& handled) {
  const ui::LRESULT result = ui::WindowImplBase::OnCreate(message, wparam, lparam, handled);
  // A skin that cannot be built makes OnCreate return -1, which fails window creation; the tip is
  // then never registered and no timer starts.
  if (result == -1) {
    LOG(ERROR) << "download tip: the skin DownloadCenter\\downloadTip.xml cannot be built";
    win::MessageBoxW(nullptr, L"Load XML error!", L"Error", 0);
    return -1;
  }
  OpenTips().insert(this);
  win::SetTimer(GetHWND(), TIMER_DOWNLOAD_TIP_CLOSE, 1000);
  win::SetTimer(GetHWND(), TIMER_DOWNLOAD_TIP_SPINNER, 120);
  return 0;
}

ui::LRESULT DownloadTipWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                                bool& handled) {
  handled = false;
  switch (message) {
    case ui::WM_SIZE:
      // The rounded region is set only while the window is not minimized.
      if (!win::IsIconic(GetHWND())) {
        return SetRoundCornerRegion(*this, GetPaintManager().GetRoundCorner(), handled);
      }
      break;
    case ui::WM_NCHITTEST:
      handled = true;
      // Hit-testing goes to CaptionHitTest, so the tip can be dragged by its caption area.
      return CaptionHitTest(*this, lparam);
    case ui::WM_NCPAINT:
      handled = true;
      return 0;
    case win::WM_TIMER:
      // Only the two tip timers are marked handled; any other timer id falls through with 0
      // returned.
      if (wparam == TIMER_DOWNLOAD_TIP_CLOSE || wparam == TIMER_DOWNLOAD_TIP_SPINNER) {
        OnTimer(wparam);
        handled = true;
      }
      return 0;
    case foundation::WM_CLOSE_DOWNLOAD_TIP:
      Close(1);
      handled = true;
      return 0;
    default:
      break;
  }
  return 0;
}

void DownloadTipWnd::OnTimer(ui::WPARAM id) {
  if (id == TIMER_DOWNLOAD_TIP_CLOSE) {
    // A countdown of 3 becomes 2, 1, 0 and then -1, so the tip closes on the fourth tick, about
    // four seconds after it opened.
    closeCountdown -= 1;
    if (closeCountdown < 0) {
      // The timer is killed before WM_CLOSE is posted, so a later tick cannot post a second close.
      win::KillTimer(GetHWND(), TIMER_DOWNLOAD_TIP_CLOSE);
      win::PostMessageW(GetHWND(), win::WM_CLOSE, 0, 0);
    }
  } else if (id == TIMER_DOWNLOAD_TIP_SPINNER) {
    AdvanceSpinner();
  }
}

void DownloadTipWnd::AdvanceSpinner() {
  // The index wraps before use, so the frames show in the order 10, 9, down to 1 and then start
  // again.
  if (spinnerFrame < 0) spinnerFrame = 9;
  // loginimage is null when the skin has no such control, and the frame index still advances.
  if (loginimage != nullptr) loginimage->SetBkImage(kSpinnerFrames[spinnerFrame]);
  spinnerFrame -= 1;
}

void DownloadTipWnd::OnWindowInit() {
  // The control is looked up at window init, and one frame is set then, so the image appears
  // before the first 120 ms tick.
  loginimage = GetPaintManager().FindControl(L"loginimage");
  AdvanceSpinner();
}

void DownloadTipWnd::Notify(ui::Notification& notification) {
  if (notification.type == ui::notify::kWindowInit) OnWindowInit();
}

win::HWND OpenDownloadTip(win::HWND owner) {
  auto* tip = new DownloadTipWnd;
  // Without an owner, so that CloseDownloadTips finds it among the top-level windows.
  const win::HWND hwnd = tip->Create(nullptr, L"", ui::WS_POPUP | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN,
                                     ui::WS_EX_TOOLWINDOW);
  if (hwnd == nullptr) {
    delete tip;
    return nullptr;
  }
  // In the middle of the owner (or of the work area), kept on the screen.
  const ui::Rect work = ui::GetScreenWorkArea();
  ui::Rect over = work;
  // The owner's rectangle is used only when the handle maps to a WindowBase that is visible and
  // has a non-empty rectangle; otherwise the tip centres on the work area.
  if (ui::WindowBase* window = ui::WindowBase::FromHandle(owner);
      window != nullptr && win::IsWindowVisible(owner) && !window->GetWindowRect().IsEmpty()) {
    over = window->GetWindowRect();
  }
  const ui::Size size = tip->GetClientSize();
  int x = over.left + (over.Width() - size.cx) / 2;
  int y = over.top + (over.Height() - size.cy) / 2;
  // Clamping keeps the tip inside the work area: with a work area from 0 to 1920, a 400-wide tip
  // and a centred x of 1700, x becomes min(1700, 1520) = 1520.
  x = std::max(work.left, std::min(x, work.right - size.cx));
  y = std::max(work.top, std::min(y, work.bottom - size.cy));
  tip->MoveWindow({x, y, x + size.cx, y + size.cy});
  tip->ShowWindow(true, false);
  return hwnd;
}

void DestroyDownloadTips() {
  std::vector<win::HWND> open;
  // The handles are copied first because destroying a window reaches OnFinalMessage, which erases
  // entries from the set being walked.
  for (DownloadTipWnd* tip : OpenTips()) open.push_back(tip->GetHWND());
  // Each object goes at its window's final message.
  for (win::HWND hwnd : open) win::DestroyWindow(hwnd);
}

}  // namespace client_ui
