// The nickname window: a nickname of 2 to 8 Chinese characters, digits or letters, saved
// once with the account service; a round-cornered window with a drop shadow.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/window_impl_base.h"
#include "ui/account/shadow_window.h"
#include "ui/account/window_request.h"
#include "webservices/account_requests.h"
#include "webservices/user_record.h"

namespace client_ui {

// True for an empty text; else every character a digit, an ASCII letter or U+4E00-U+9FA5.
bool IsValidNickname(const std::wstring& text);

class CNickNameFrame : public ui::WindowImplBase {
 public:
  CNickNameFrame() = default;
  ~CNickNameFrame() override;

  // The shadow, then the window itself, both owned by `owner`.
  win::HWND Create(win::HWND owner);
  // The saved nickname (UTF-8); the main window reads it on WM_NICKNAME_SET.
  std::string GetNickname() const { return user.nickname; }

  void Notify(ui::Notification& notification) override;
  // The save request runs on its worker.
  bool Busy() const { return saveRequest.Running(); }

  webservices::ClientRequest::UserBasicDataResponse user;
  // Told the saved nickname (UTF-8) before the main window hears of it.
  std::function<void(const std::string&)> onSaved;
  // The shadow while it exists.
  CShadowWnd* Shadow() const;
  const WindowRegion& Region() const { return region; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"NickNameFrame"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"NickName.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  // Checks the typed nickname and starts its request; false when it was refused here.
  bool SaveNickname();
  // The request's reply (WM_NICKNAME_REPLY): saved and announced, or the error shown.
  void OnSaveReply();
  void ShowError(const std::wstring& text);
  void OnMove(CShadowWnd* shadow);

  win::HWND shadowWindow = nullptr;  // the shadow deletes itself when destroyed
  ui::Control* closeButton = nullptr;
  ui::Control* okButton = nullptr;
  ui::Edit* inputEdit = nullptr;
  ui::Label* tipsLabel = nullptr;
  ui::Control* validationIco = nullptr;
  webservices::AccountMessageReply reply;
  std::wstring typed;
  std::string sentNickname;
  WindowRequest<webservices::AccountMessageReply> saveRequest;
  WindowRegion region;
};

}  // namespace client_ui
