/*
 * Shows the user card. The constructor fetches the user record and the game count from the main
 * window, and InitWindow fills the controls from them and starts an 800 ms timer. Each tick closes
 * the card unless keepOpen, the pointer, the open personal menu or the cursor position holds it.
 * OnFinalMessage calls closedCallback and then deletes the object, so a card must be created with
 * new.
 */
#include "ui/account/personal_info_wnd.h"

#include <algorithm>

#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "platform/ui/screen_metrics.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "ui/account/account_window.h"
#include "ui/menu_manager.h"

namespace client_ui {

PersonalInfoWnd::PersonalInfoWnd() {
  const win::HWND main = FindMainWindow();
  if (main == nullptr) return;  // the record keeps its defaults
  // SendMessageW is synchronous: the main window writes through both pointers before it returns.
  win::SendMessageW(main, foundation::WM_GET_USER_INFO, reinterpret_cast<win::WPARAM>(&user),
                    reinterpret_cast<win::LPARAM>(&gameCount));
}

int PersonalInfoWnd::GradeWidth(int exp, int minimum, int maximum) {
  if (maximum == minimum) return 0;  // no range: an empty bar rather than a division by zero
  // For example, exp 150 in the range 100 to 300 gives 50 / 200 * 276 = 69 pixels, and exp 50
  // gives a negative share that is clamped to 0.
  const double share =
      static_cast<double>(exp - minimum) / static_cast<double>(maximum - minimum) * 276.0;
  // Outside the range the bar is empty or full, never of negative or excess width.
  return static_cast<int>(std::clamp(share, 0.0, 276.0));
}

void PersonalInfoWnd::PlaceBeside(win::HWND owner, const ui::Rect& opener) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 180;
  SetTopmost(true);
  const ui::WindowBase* window = ui::WindowBase::FromHandle(owner);
  // An owner that is no skinned window keeps the card's position and only sets its size.
  if (window == nullptr) {
    const ui::Rect own = GetWindowRect();
    MoveWindow({own.left, own.top, own.left + kWidth, own.top + kHeight});
    return;
  }
  const ui::Rect place = window->GetWindowRect();
  ui::Point at{place.left + 18, place.top + 80};
  // With an owner from x 100 to 900 and an opener at x 750, min(750, 600) = 600 aligns the card's
  // right edge with the owner's. An owner narrower than 300 puts the card at the owner's left.
  if (!opener.IsEmpty()) {
    // Touching the opener, so that the pointer passes from it onto the card.
    at = {std::max(place.left, std::min(opener.left, place.right - kWidth)), opener.bottom};
  }
  MoveWindow({at.x, at.y, at.x + kWidth, at.y + kHeight});
}

void PersonalInfoWnd::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  nameLabel = pm.FindControlAs<ui::Label>(L"nameLabel");
  vipLabel = pm.FindControl(L"vipLabel");
  personButton = pm.FindControl(L"personButton");
  integralLabel = pm.FindControl(L"integralLabel");
  exchangeButton = pm.FindControl(L"exchangeButton");
  gradeLabel = pm.FindControl(L"gradeLabel");
  gradeProgress = pm.FindControl(L"gradeProgress");
  gameTime = pm.FindControl(L"gameTime");
  gameCounts = pm.FindControl(L"gameCounts");
  if (nameLabel != nullptr) nameLabel->SetText(foundation::AnsiToWide(user.nickname));
  if (vipLabel != nullptr) vipLabel->SetBkImage(user.vip < 1 ? L"file='novip.png'" : L"file='vip.png'");
  if (integralLabel != nullptr) integralLabel->SetText(std::to_wstring(user.points));
  if (gradeLabel != nullptr) gradeLabel->SetText(std::to_wstring(user.level));
  if (gradeProgress != nullptr) {
    const std::wstring w =
        std::to_wstring(GradeWidth(user.exp, user.experienceMin, user.experienceMax));
    // The width both crops the image source and sizes its destination, so the bar shows that many
    // pixels of the image unscaled.
    gradeProgress->SetBkImage(L"file='gradeprogress.png' source='0,0," + w + L",14' dest='0,0," +
                              w + L",14'");
    gradeProgress->SetText(std::to_wstring(user.exp) + L"/" +
                           std::to_wstring(user.experienceMax));
  }
  if (gameTime != nullptr) gameTime->SetText(std::to_wstring(user.code10014));
  if (gameCounts != nullptr) gameCounts->SetText(std::to_wstring(gameCount));
  // Closing is decided only on these ticks, so the card can outlast the pointer by up to 800 ms.
  win::SetTimer(GetHWND(), TIMER_CARD_CLOSE, 800);
}

void PersonalInfoWnd::OnFinalMessage(win::HWND) {
  if (closedCallback) closedCallback();
  // Nothing may touch the object after this line.
  delete this;
}

void PersonalInfoWnd::OnCloseTimer() {
  // The personal menu stands beside the card: the card waits while it is open.
  if (keepOpen || pointerInside || (personalMenu != nullptr && win::IsWindow(personalMenu))) return;
  // The button may hear the pointer leave before the card hears it come: ask where it is.
  if (GetWindowRect().Contains(ui::GetCursorPos())) return;
  // The timer stops before closing, so no later tick reaches a closing window.
  win::KillTimer(GetHWND(), TIMER_CARD_CLOSE);
  Close();
}

void PersonalInfoWnd::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  if (notification.sender == personButton) {
    CMyMenuWnd* menu = menuManager.ShowPersonalMenu(kPersonalMenu, notification);
    personalMenu = menu != nullptr ? menu->GetHWND() : nullptr;
  } else if (notification.sender == exchangeButton) {
    PostToMainWindow(foundation::WM_OPEN_POINTS_PAGE);
    // The close comes from the queue, after this click has been handled.
    PostMessage(WM_CLOSE_PERSONAL_CARD);
  }
}

ui::LRESULT PersonalInfoWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM,
                                                 bool& handled) {
  handled = false;
  switch (message) {
    // Every WM_TIMER counts as the close check; the card starts no other timer.
    case win::WM_TIMER:
      OnCloseTimer();
      handled = true;
      break;
    case WM_CLOSE_PERSONAL_CARD:
      Close();
      handled = true;
      break;
    case ui::WM_MOUSEMOVE:
      // The pointer is over the card until the window hears that it left.
      pointerInside = true;
      trackArmed = false;
      break;
    // Only a leave notice clears pointerInside.
    case ui::WM_MOUSELEAVE:
      pointerInside = false;
      trackArmed = true;
      break;
    default:
      break;
  }
  return 0;
}

void OpenVip::InitWindow() {
  closeButton = GetPaintManager().FindControl(L"closeButton");
  openvipbtn = GetPaintManager().FindControl(L"openvipbtn");
}

void OpenVip::Notify(ui::Notification& notification) {
  if (notification.type == ui::notify::kClick && notification.sender != nullptr &&
      notification.sender == closeButton) {
    Close();
  }
}

}  // namespace client_ui
