// The user card beside the main window: nickname, VIP mark, points, level with its bar, the
// game time and the number of the user's games. It closes itself once the pointer has left
// both the card and the hot button that opened it.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/window_impl_base.h"
#include "ui/menu_manager.h"
#include "webservices/user_record.h"

namespace client_ui {

inline constexpr unsigned TIMER_CARD_CLOSE = 0;
inline constexpr win::UINT WM_CLOSE_PERSONAL_CARD = 36779;

class PersonalInfoWnd : public ui::WindowImplBase {
 public:
  // Asks the main window for the user record and the number of games.
  PersonalInfoWnd();

  // Topmost, 300 by 180, without activation: right under `opener` (the screen rectangle of
  // the control that opened it), its left edge at the opener's and kept inside the owner's
  // width; without an opener at the owner's left + 18, top + 80. An owner that is no
  // skinned window leaves the card where it is.
  void PlaceBeside(win::HWND owner, const ui::Rect& opener = {});

  // The background of the level bar for the record: its width in both numbers.
  static int GradeWidth(int exp, int minimum, int maximum);

  void Notify(ui::Notification& notification) override;

  std::function<void()> closedCallback;
  // Set by the creator while the pointer is over its hot button.
  bool keepOpen = true;

  const webservices::ClientRequest::UserBasicDataResponse& User() const { return user; }
  int GameCount() const { return gameCount; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"PersonalWnd"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override;
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"personal.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void OnCloseTimer();

  bool trackArmed = true;
  bool pointerInside = false;
  webservices::ClientRequest::UserBasicDataResponse user;
  int gameCount = 0;
  ui::Label* nameLabel = nullptr;
  ui::Control* vipLabel = nullptr;
  ui::Control* personButton = nullptr;
  ui::Control* integralLabel = nullptr;
  ui::Control* exchangeButton = nullptr;
  ui::Control* gradeLabel = nullptr;
  ui::Control* gradeProgress = nullptr;
  ui::Control* gameTime = nullptr;
  ui::Control* gameCounts = nullptr;
  CMenuManager menuManager;
  win::HWND personalMenu = nullptr;  // the personal menu while it is open
};

// The notice that the download centre shows to users who are not VIP.
class OpenVip : public ui::WindowImplBase {
 public:
  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"OpenVip"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"Authorization\\OpenVip\\OpenVip.xml"; }
  void InitWindow() override;

 private:
  ui::Control* closeButton = nullptr;
  ui::Control* openvipbtn = nullptr;
};

}  // namespace client_ui
