// The register window: a mobile number or e-mail address, a password and the code sent to
// that account; the field checks beside the edits and the service's answer.
#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_impl_base.h"
#include "ui/account/window_request.h"

namespace client_ui {

inline constexpr unsigned TIMER_REGISTER_COUNTDOWN = 1001;

class RegisterFrame : public ui::WindowImplBase {
 public:
  void Notify(ui::Notification& notification) override;

  // 1 e-mail address, 2 mobile number, 0 neither.
  static int AccountKind(const std::wstring& text);
  // 1 good, 2 the pattern's characters but a wrong length, 0 anything else.
  static int CheckPassword(const std::wstring& text);
  // The countdown shared by every register window of the run.
  static int& CountdownCounter();
  // The registration request runs on its worker.
  bool Busy() const { return registerRequest.Running(); }

  bool registered = false;
  std::string registeredAccount;
  std::string registeredPassword;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"RegisterFrame"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"LoginFrame\\registerframe.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void OnGetCode();
  void Register();
  void OnRegisterReply();
  void GoToLogin();
  void OnCountdownTick();
  void ShowAccountError(const std::wstring& text);
  void ShowPasswordError(const std::wstring& text);
  void ClearAccountError();
  void ClearPasswordError();
  std::wstring TextOf(ui::Control* control) const;
  void Show(ui::Control* control, bool visible);

  ui::Control* closeButton = nullptr;
  ui::Option* mainland = nullptr;
  ui::Option* hk = nullptr;
  ui::Edit* username = nullptr;
  ui::Edit* password = nullptr;
  ui::Edit* verificationcode = nullptr;
  ui::Control* getcode = nullptr;
  ui::Control* registerButton = nullptr;
  ui::Control* accountIcon = nullptr;
  ui::Control* accountTip = nullptr;
  ui::Control* loginButton = nullptr;
  ui::Control* passwordIcon = nullptr;
  ui::Control* passwordTip = nullptr;
  ui::Control* codeIcon = nullptr;
  ui::Control* codeTip = nullptr;
  ui::Control* codePlace = nullptr;
  ui::Control* gotoCheck = nullptr;
  ui::Control* errorTip = nullptr;

  // The registration request on its worker, and what the window sent with it.
  struct RegisterReply {
    int result = -1;
    std::wstring message;
  };
  WindowRequest<RegisterReply> registerRequest;
  std::wstring sentAccount;
  std::wstring sentPassword;
};

}  // namespace client_ui
