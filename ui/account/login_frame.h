// The login window: account and password, remembered account and auto-login, the
// verification-code view, the region notice, and the hand-over of the signed-in record.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/setting_store.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_impl_base.h"
#include "ui/account/login_worker.h"

namespace client_ui {

inline constexpr unsigned TIMER_LOGIN_ANIMATION = 1001;
inline constexpr unsigned TIMER_CODE_COUNTDOWN = 1005;

class CLoginFrameWnd : public ui::WindowImplBase {
 public:
  explicit CLoginFrameWnd(foundation::SettingStore& store = foundation::SettingStore::Instance());

  void SetLoginCallback(LoginCallback callback) { loginCallback = std::move(callback); }

  void Notify(ui::Notification& notification) override;

  // Set by the opener before creation: sign in by itself when the stored account asks so.
  bool autoLoginRequested = false;
  // Read by the opener after the modal run.
  bool registerRequested = false;

  const UserRecord& User() const { return user; }
  const foundation::AccountSetting& Account() const { return account; }
  int Countdown() const { return countdown; }

  // "2.1.0" of "2.1.0.5": cut after the first "." and the three characters behind it.
  static std::wstring ShortVersion(const std::wstring& file_version);
  // 0 nothing to tell, 1 a mainland account with the traditional region chosen, 2 the
  // reverse.
  static int CheckRegion(int user_type, bool mainland_selected, bool hk_selected);
  // The account as the code view shows it.
  static std::wstring MaskedAccount(const std::wstring& account, const std::wstring& current);

 protected:
  const wchar_t* GetWindowClassName() const override { return L"LoginFrameWnd"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"LoginFrame\\LoginWnd2.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void LoadSavedAccount();
  void ApplyLanguageTexts();
  void AutoLoginIfAsked();
  void OnLoginClick();
  void StoreAccount();
  void StartLogin();
  void StartCodeLogin();
  void ShowLoginForm();
  void ShowFormError(const std::wstring& text);
  void ShowCodeView();
  void FillCodeView();
  void OnSendCode();
  void OnCountdownTick();
  void OnAnimationTick();
  void OnLoginSucceeded();
  void OnLoginRejected();
  void OnCodeLoginFailed(int reply);
  void ShowCodeError(const std::wstring& text);
  void OnSaveUsernameClick();
  void OnAutoLoginClick();
  // The attempt a worker message belongs to; null for a stale one.
  std::shared_ptr<LoginAttempt> TakeResult(ui::LPARAM serial);
  std::shared_ptr<LoginAttempt> NewAttempt();
  void Show(ui::Control* control, bool visible);
  void SetText(ui::Control* control, const std::wstring& text);
  void SetColour(ui::Control* control, ui::Color colour);

  UserRecord user;
  foundation::SettingStore& settings;
  foundation::AccountSetting account;

  ui::Control* closeButton = nullptr;
  ui::Edit* nameEdit = nullptr;
  ui::Edit* passwordEdit = nullptr;
  ui::Control* errorTipLabel = nullptr;
  ui::Control* loginButton = nullptr;
  ui::Control* registerName = nullptr;
  ui::Control* loginInterfaceLayout = nullptr;
  ui::Control* loginingInterfaceLayout = nullptr;
  ui::Control* loginimage = nullptr;
  ui::Control* loginCancle = nullptr;
  ui::Control* forgetPassword = nullptr;
  ui::Option* isSaveUsername = nullptr;
  ui::Option* isAutologin = nullptr;
  ui::Control* accounttext = nullptr;
  ui::Control* logintext = nullptr;
  ui::Control* noaccounttext = nullptr;
  ui::Control* versionLabel = nullptr;
  ui::Option* mainlandOp = nullptr;
  ui::Option* hkOp = nullptr;
  ui::Control* shiftAccountVerLayout = nullptr;
  ui::Control* registerPlace = nullptr;
  ui::Control* shiftAccountOk = nullptr;
  ui::Control* verifyCodeLayout = nullptr;
  ui::Edit* codeEdit = nullptr;
  ui::Control* loginOK = nullptr;
  ui::Control* sendCode = nullptr;
  ui::Control* correctIcon = nullptr;
  ui::Control* correctTip = nullptr;
  ui::Control* acceptCodePlace = nullptr;
  ui::Control* codePlace = nullptr;
  ui::Control* gotoCheck = nullptr;
  ui::Control* errorTip = nullptr;
  ui::Control* passportLabel = nullptr;

  LoginCallback loginCallback;
  std::wstring accountText;
  std::wstring passwordText;
  int countdown = 59;
  bool animating = false;
  std::shared_ptr<LoginAttempt> attempt;
};

}  // namespace client_ui
