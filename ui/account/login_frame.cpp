/*
 * Runs the login dialog. InitWindow finds the skin's controls, fills them from the stored account
 * and the current language, and may start signing in at once. A login click saves the account,
 * checks the form, shows the animated waiting view and passes a new LoginAttempt to
 * StartLoginWorker. Results arrive as four window messages whose lParam carries an attempt serial,
 * and HandleCustomMessage acts only on the latest attempt. Depending on the result, the window
 * closes, asks to confirm the region, shows the verification-code view with its resend countdown,
 * or shows an error.
 */
#include "ui/account/login_frame.h"

#include <atomic>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "language/lingotta.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "ui/account/account_window.h"
#include "webservices/account_requests.h"

namespace client_ui {

namespace {

// Texts for the error labels and the send-code button; kSecondsLeft follows the number of
// remaining seconds.
constexpr wchar_t kEmptyName[] = L"用户名不能为空";
constexpr wchar_t kEmptyPassword[] = L"密码不能为空";
constexpr wchar_t kWrongLogin[] = L"输入的账号或密码有误";
constexpr wchar_t kNoNetwork[] = L"网络访问失败，请检查网络";
constexpr wchar_t kPhoneCodeWrong[] = L"手机验证码不正确";
constexpr wchar_t kEmailCodeWrong[] = L"邮箱验证码不正确";
constexpr wchar_t kCodeNotSent[] = L"验证码发送失败";
constexpr wchar_t kGetCode[] = L"获取验证码";
constexpr wchar_t kSecondsLeft[] = L"秒后重新获取";

// Text colours of the option labels: darker while an option is on.
constexpr ui::Color kOptionOn = 0xFF666666;
constexpr ui::Color kOptionOff = 0xFF999999;
constexpr ui::Color kMailLink = 0xFF1D8DBA;
constexpr ui::Color kPlainTip = 0xFF666666;

// The loading picture's frames, shown from the last to the first.
std::wstring AnimationFrame(int index) {
  wchar_t name[16];
  // Two-digit, one-based file number: index 0 gives loading_01.png and index 9 gives
  // loading_10.png.
  std::swprintf(name, 16, L"%02d", index + 1);
  return L"file='LoginFrame\\loading\\loading_" + std::wstring(name) +
         L".png' source='0,0,120,120' ";
}

// Shared by every login window of the run.
int animationFrame = 9;

}  // namespace

// account starts as a copy of the stored setting; the option handlers change it and StoreAccount
// saves it.
CLoginFrameWnd::CLoginFrameWnd(foundation::SettingStore& store)
    : settings(store), account(store.Account()) {}

std::wstring CLoginFrameWnd::ShortVersion(const std::wstring& file_version) {
  const size_t dot = file_version.find(L'.');
  if (dot == std::wstring::npos) return file_version;
  return file_version.substr(0, std::min(file_version.size(), dot + 4));
}

// 0 means no region prompt. Types 0 and 1 give 1 only when hkOp is selected and mainlandOp is not,
// type 2 gives 2 whenever mainlandOp is selected, and any other type gives 0; OnLoginSucceeded
// shows 1 as 大陆 and 2 as 香港.
int CLoginFrameWnd::CheckRegion(int user_type, bool mainland_selected, bool hk_selected) {
  if (user_type == 0 || user_type == 1) return !mainland_selected && hk_selected ? 1 : 0;
  if (user_type == 2) return mainland_selected ? 2 : 0;
  return 0;
}

std::wstring CLoginFrameWnd::MaskedAccount(const std::wstring& account,
                                           const std::wstring& current) {
  if (webservices::IsEmailAddress(foundation::WideToAnsi(account))) {
    const size_t at = account.find(L'@');
    if (at == std::wstring::npos) return current;
    return account.substr(0, 2) + L"****" + account.substr(at);
  }
  return account.substr(0, 3) + L"******" + (account.size() > 8 ? account.substr(8) : L"");
}

void CLoginFrameWnd::Show(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void CLoginFrameWnd::SetText(ui::Control* control, const std::wstring& text) {
  if (control != nullptr) control->SetText(text);
}

void CLoginFrameWnd::SetColour(ui::Control* control, ui::Color colour) {
  // Only labels take a colour; other control types are left as they are.
  if (auto* label = dynamic_cast<ui::Label*>(control)) label->SetTextColor(colour);
}

void CLoginFrameWnd::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  nameEdit = pm.FindControlAs<ui::Edit>(L"nameEdit");
  passwordEdit = pm.FindControlAs<ui::Edit>(L"passwordEdit");
  errorTipLabel = pm.FindControl(L"errorTipLabel");
  loginButton = pm.FindControl(L"loginButton");
  registerName = pm.FindControl(L"registerName");
  loginInterfaceLayout = pm.FindControl(L"loginInterfaceLayout");
  loginingInterfaceLayout = pm.FindControl(L"loginingInterfaceLayout");
  loginimage = pm.FindControl(L"loginimage");
  loginCancle = pm.FindControl(L"loginCancle");
  forgetPassword = pm.FindControl(L"forgetPassword");
  isSaveUsername = pm.FindControlAs<ui::Option>(L"isSaveUsername");
  isAutologin = pm.FindControlAs<ui::Option>(L"isAutologin");
  accounttext = pm.FindControl(L"accounttext");
  logintext = pm.FindControl(L"logintext");
  noaccounttext = pm.FindControl(L"noaccounttext");
  versionLabel = pm.FindControl(L"versionLabel");
  mainlandOp = pm.FindControlAs<ui::Option>(L"mainlandOp");
  hkOp = pm.FindControlAs<ui::Option>(L"hkOp");
  shiftAccountVerLayout = pm.FindControl(L"shiftAccountVerLayout");
  registerPlace = pm.FindControl(L"registerPlace");
  shiftAccountOk = pm.FindControl(L"shiftAccountOk");
  verifyCodeLayout = pm.FindControl(L"verifyCodeLayout");
  codeEdit = pm.FindControlAs<ui::Edit>(L"codeEdit");
  loginOK = pm.FindControl(L"loginOK");
  sendCode = pm.FindControl(L"sendCode");
  correctIcon = pm.FindControl(L"correctIcon");
  correctTip = pm.FindControl(L"correctTip");
  acceptCodePlace = pm.FindControl(L"acceptCodePlace");
  codePlace = pm.FindControl(L"codePlace");
  gotoCheck = pm.FindControl(L"gotoCheck");
  errorTip = pm.FindControl(L"errorTip");
  passportLabel = pm.FindControl(L"passportLabel");

  SetText(versionLabel, ShortVersion(foundation::GetFileVersion(
                            foundation::GetProgramFileName(true))));
  // Both options start on, and LoadSavedAccount turns them off when nothing was remembered.
  if (isSaveUsername != nullptr) isSaveUsername->Selected(true);
  if (isAutologin != nullptr) isAutologin->Selected(true);
  LoadSavedAccount();
  CLingotta lingotta;
  // The region option follows the current language: traditional selects hkOp, any other language
  // selects mainlandOp.
  if (lingotta.GetLanguageType() == kLanguageTraditional) {
    if (hkOp != nullptr) hkOp->Selected(true);
  } else if (mainlandOp != nullptr) {
    mainlandOp->Selected(true);
  }
  ApplyLanguageTexts();
  // Runs last, so a login it starts reads the saved name and password already in the edits.
  AutoLoginIfAsked();
}

void CLoginFrameWnd::LoadSavedAccount() {
  const foundation::AccountSetting stored = settings.Account();
  // Without remember-me the edits keep the skin's text and images.
  if (!stored.isRemeberMe) {
    if (isSaveUsername != nullptr) isSaveUsername->Selected(false);
    if (isAutologin != nullptr) isAutologin->Selected(false);
    return;
  }
  if (nameEdit != nullptr) {
    nameEdit->SetNormalImage(L"file='LoginFrame/usernamekill.png'");
    nameEdit->SetText(stored.userName);
  }
  if (passwordEdit != nullptr) {
    passwordEdit->SetNormalImage(L"file='LoginFrame/passwordkill.png'");
    passwordEdit->SetText(stored.passWord);
  }
  if (isSaveUsername != nullptr) isSaveUsername->Selected(stored.isRemeberMe);
  if (isAutologin != nullptr) isAutologin->Selected(stored.isAutoLogin);
}

void CLoginFrameWnd::ApplyLanguageTexts() {
  // Each pair links a CLingotta text id to the control that shows it; a failed query or a missing
  // control leaves the skin's text.
  const std::pair<unsigned, ui::Control*> pairs[] = {
      {1000, accounttext},   {1001, logintext},     {1002, loginButton},
      {1003, forgetPassword}, {1004, noaccounttext}, {1005, registerName}};
  for (const auto& [id, control] : pairs) {
    CLingotta lingotta;
    wchar_t text[kLingottaTextCapacity] = {};
    if (lingotta.Query(id, text) && control != nullptr) control->SetText(text);
  }
}

void CLoginFrameWnd::AutoLoginIfAsked() {
  // Both must hold: the saved auto-login choice and the opener's request.
  if (settings.Account().isAutoLogin && autoLoginRequested) OnLoginClick();
}

void CLoginFrameWnd::StoreAccount() {
  account.userName = nameEdit != nullptr ? nameEdit->GetText() : L"";
  const std::wstring typed = passwordEdit != nullptr ? passwordEdit->GetText() : L"";
  // Any text of exactly 32 characters, typed or loaded from the setting, is kept as it stands, so
  // a remembered digest is not hashed again; any other text is replaced by the MD5 hex of its
  // UTF-8 bytes.
  account.passWord =
      typed.size() == 32
          ? typed
          : foundation::Utf8ToWide(webservices::Md5Hex(foundation::WideToUtf8(typed)));
  // Saved before StartLogin checks the form, so an empty name is stored too.
  settings.SaveAccount(account);
}

void CLoginFrameWnd::OnLoginClick() {
  StoreAccount();
  StartLogin();
}

void CLoginFrameWnd::ShowFormError(const std::wstring& text) {
  SetText(errorTipLabel, text);
  Show(errorTipLabel, true);
  Show(isSaveUsername, false);
  Show(accounttext, false);
  Show(isAutologin, false);
  Show(logintext, false);
}

std::shared_ptr<LoginAttempt> CLoginFrameWnd::NewAttempt() {
  // Replacing the current attempt makes the results of any older attempt fail the serial test in
  // TakeResult.
  attempt = std::make_shared<LoginAttempt>();
  attempt->window = GetHWND();
  // Unique in the process: a post meant for a closed window never matches another's attempt.
  static std::atomic<unsigned> serials{0};
  attempt->serial = ++serials;
  // The attempt carries copies of the texts and the callback, not references to the window's
  // members.
  attempt->accountText = accountText;
  attempt->passwordText = passwordText;
  attempt->callback = loginCallback;
  return attempt;
}

void CLoginFrameWnd::StartLogin() {
  SetText(errorTipLabel, L"");
  // Empty fields stop the login here, before the animation and the waiting view.
  if (nameEdit == nullptr || nameEdit->GetText().empty()) {
    ShowFormError(kEmptyName);
    return;
  }
  if (passwordEdit == nullptr || passwordEdit->GetText().empty()) {
    ShowFormError(kEmptyPassword);
    return;
  }
  // The timer starts only on the first attempt; later attempts keep the one already running.
  if (!animating) {
    win::SetTimer(GetHWND(), TIMER_LOGIN_ANIMATION, 120);
    animating = true;
  }
  Show(loginInterfaceLayout, false);
  Show(loginingInterfaceLayout, true);
  // Taken only after both checks pass; StartCodeLogin later reuses these texts.
  accountText = nameEdit->GetText();
  passwordText = passwordEdit->GetText();
  StartLoginWorker(NewAttempt());
}

void CLoginFrameWnd::StartCodeLogin() {
  auto started = NewAttempt();
  // A code login reuses the account and password of the last StartLogin and adds the typed code.
  started->codeText = codeEdit != nullptr ? codeEdit->GetText() : L"";
  StartCodeLoginWorker(std::move(started));
}

void CLoginFrameWnd::ShowLoginForm() {
  Show(loginingInterfaceLayout, false);
  Show(verifyCodeLayout, false);
  Show(loginInterfaceLayout, true);
}

void CLoginFrameWnd::ShowCodeView() {
  Show(loginingInterfaceLayout, false);
  Show(verifyCodeLayout, true);
  FillCodeView();
  // The send button stays disabled until OnCountdownTick reaches 0 and enables it again.
  if (sendCode != nullptr) sendCode->SetEnabled(false);
  win::SetTimer(GetHWND(), TIMER_CODE_COUNTDOWN, 1000);
}

void CLoginFrameWnd::FillCodeView() {
  const bool email = webservices::IsEmailAddress(foundation::WideToAnsi(accountText));
  SetText(codePlace, email ? L"邮箱" : L"手机");
  SetText(acceptCodePlace, email ? L"邮箱" : L"手机");
  Show(gotoCheck, true);
  SetText(gotoCheck, email ? L"去查收" : L"注意查收");
  // An email account gets an enabled link to its web mail; a phone account gets a disabled tip.
  if (gotoCheck != nullptr) gotoCheck->SetEnabled(email);
  if (passportLabel != nullptr) {
    passportLabel->SetText(MaskedAccount(accountText, passportLabel->GetText()));
  }
}

void CLoginFrameWnd::OnSendCode() {
  // Sends the request with the name in the edit now, restarts the countdown and swaps the error
  // view back to the confirmation view.
  webservices::ClientRequest::SendLoginVerifyCode(
      foundation::WideToAnsi(nameEdit != nullptr ? nameEdit->GetText() : L""));
  win::SetTimer(GetHWND(), TIMER_CODE_COUNTDOWN, 1000);
  Show(correctIcon, true);
  Show(correctTip, true);
  Show(acceptCodePlace, true);
  Show(gotoCheck, true);
  Show(errorTip, false);
  SetText(loginOK, L"立即登录");
  const std::string name = foundation::WideToAnsi(nameEdit != nullptr ? nameEdit->GetText() : L"");
  if (webservices::IsEmailAddress(name)) {
    SetText(acceptCodePlace, L"邮箱");
    SetText(gotoCheck, L"去查收");
    if (gotoCheck != nullptr) gotoCheck->SetEnabled(true);
    SetColour(gotoCheck, kMailLink);
  } else if (webservices::IsMobileNumber(name)) {
    SetText(acceptCodePlace, L"手机");
    SetText(gotoCheck, L"注意查收");
    if (gotoCheck != nullptr) gotoCheck->SetEnabled(false);
    SetColour(gotoCheck, kPlainTip);
  }
}

// Each one-second tick shows countdown and then decrements it: from 59 the button reads 59 down to
// 1, and the tick after that resets it to 59, enables the button and stops the timer.
void CLoginFrameWnd::OnCountdownTick() {
  if (countdown > 0) {
    SetText(sendCode, std::to_wstring(countdown) + kSecondsLeft);
    if (sendCode != nullptr) sendCode->SetEnabled(false);
    --countdown;
    return;
  }
  countdown = 59;
  if (sendCode != nullptr) sendCode->SetEnabled(true);
  SetText(sendCode, kGetCode);
  win::KillTimer(GetHWND(), TIMER_CODE_COUNTDOWN);
}

void CLoginFrameWnd::OnAnimationTick() {
  // Frames run from 9 down to 0 and wrap; the counter is shared, so a new login window continues
  // from where the last one stopped.
  if (animationFrame < 0) animationFrame = 9;
  if (loginimage != nullptr) loginimage->SetBkImage(AnimationFrame(animationFrame));
  --animationFrame;
}

void CLoginFrameWnd::OnLoginSucceeded() {
  const int region = CheckRegion(user.userType, mainlandOp != nullptr && mainlandOp->IsSelected(),
                                 hkOp != nullptr && hkOp->IsSelected());
  // Region 0 closes at once; otherwise the window stays open to confirm, switches the language to
  // the account's type and redraws the texts.
  if (region == 0) {
    Close(1);
    return;
  }
  Show(shiftAccountVerLayout, true);
  SetText(registerPlace, region == 1 ? L"大陆" : L"香港");
  Show(loginInterfaceLayout, false);
  Show(loginingInterfaceLayout, false);
  // With the close button hidden, shiftAccountOk is the only way out of the region prompt.
  Show(closeButton, false);
  CLingotta lingotta;
  lingotta.ChangeLanguage(user.userType == 2 ? kLanguageTraditional : kLanguageSimplified);
  ApplyLanguageTexts();
}

void CLoginFrameWnd::ShowCodeError(const std::wstring& text) {
  Show(correctIcon, false);
  Show(correctTip, false);
  Show(acceptCodePlace, false);
  Show(gotoCheck, false);
  SetText(errorTip, text);
  Show(errorTip, true);
  SetText(loginOK, L"确定");
}

void CLoginFrameWnd::OnLoginRejected() {
  // user.status picks the view: 4 and 6 ask for a code, 8 and 9 show a wrong-code error, and
  // anything else returns to the form.
  switch (user.status) {
    case 4:
    case 6:
      ShowCodeView();
      break;
    case 8:
      ShowCodeError(kPhoneCodeWrong);
      break;
    case 9:
      ShowCodeError(kEmailCodeWrong);
      break;
    default:
      ShowLoginForm();
      ShowFormError(kWrongLogin);
      break;
  }
}

void CLoginFrameWnd::OnCodeLoginFailed(int reply) {
  // reply comes from wParam: 4 and 6 reopen the code view; any other reply resets the resend
  // button and stops the countdown before the error (8 wrong phone code, 9 wrong email code,
  // otherwise the send-failure text).
  if (reply == 4 || reply == 6) {
    ShowCodeView();
    return;
  }
  const wchar_t* text = reply == 8 ? kPhoneCodeWrong : reply == 9 ? kEmailCodeWrong : kCodeNotSent;
  if (sendCode != nullptr) sendCode->SetEnabled(true);
  SetText(sendCode, kGetCode);
  countdown = 59;
  win::KillTimer(GetHWND(), TIMER_CODE_COUNTDOWN);
  ShowCodeError(text);
}

void CLoginFrameWnd::OnSaveUsernameClick() {
  // A selected option turns remember-me off and clears auto-login with it; the choice is saved
  // only by the next StoreAccount.
  if (isSaveUsername->IsSelected()) {
    account.isRemeberMe = false;
    SetColour(accounttext, kOptionOff);
    if (isAutologin != nullptr) isAutologin->Selected(false);
    account.isAutoLogin = false;
  } else {
    account.isRemeberMe = true;
    SetColour(accounttext, kOptionOn);
  }
}

void CLoginFrameWnd::OnAutoLoginClick() {
  // Turning auto-login on also turns remember-me on.
  if (isAutologin->IsSelected()) {
    account.isAutoLogin = false;
    SetColour(logintext, kOptionOff);
  } else {
    if (isSaveUsername != nullptr) isSaveUsername->Selected(true);
    account.isRemeberMe = true;
    account.isAutoLogin = true;
    SetColour(accounttext, kOptionOn);
    SetColour(logintext, kOptionOn);
  }
}

std::shared_ptr<LoginAttempt> CLoginFrameWnd::TakeResult(ui::LPARAM serial) {
  // lParam carries the serial sent with the result; a mismatch, or no attempt at all, gives null,
  // and a matched attempt stays current.
  if (!attempt || static_cast<unsigned>(serial) != attempt->serial) return nullptr;
  return attempt;
}

void CLoginFrameWnd::Notify(ui::Notification& notification) {
  ui::Control* sender = notification.sender;
  // Controls missing from the skin stay null, and since a null sender returns here, they never
  // match.
  if (sender == nullptr) return;
  const std::wstring& type = notification.type;
  if (type == ui::notify::kClick) {
    if (sender == closeButton) {
      Close(1);
    } else if (sender == registerName) {
      registerRequested = true;
      Close(1);
    } else if (sender == loginButton) {
      OnLoginClick();
    } else if (sender == loginCancle) {
      // Only the view changes; the running attempt stays current, so its result is still handled
      // when it arrives.
      ShowLoginForm();
    } else if (sender == forgetPassword) {
      OpenInDefaultBrowser(
          SiteAddress("AccountSiteUrl", "parvologame/mainland/authentication.html"));
    } else if (sender == shiftAccountOk) {
      Show(closeButton, true);
      Close(1);
    } else if (sender == loginOK) {
      StartCodeLogin();
    } else if (sender == sendCode) {
      OnSendCode();
    } else if (sender == gotoCheck) {
      if (nameEdit != nullptr) OpenWebMail(nameEdit->GetText());
    } else if (sender == isSaveUsername) {
      OnSaveUsernameClick();
    } else if (sender == isAutologin) {
      OnAutoLoginClick();
    }
  } else if (type == ui::notify::kSetFocus) {
    // Focusing either edit hides the error and brings back the options that ShowFormError hid.
    if (sender == nameEdit || sender == passwordEdit) {
      Show(errorTipLabel, false);
      Show(isSaveUsername, true);
      Show(accounttext, true);
      Show(isAutologin, true);
      Show(logintext, true);
    }
  } else if (type == ui::notify::kKillFocus) {
    if (sender == passwordEdit) {
      passwordEdit->SetNormalImage(passwordEdit->GetText().empty()
                                       ? L"file = 'LoginFrame/passwordnor.png'"
                                       : L"file = 'LoginFrame/passwordkill.png'");
    } else if (sender == nameEdit) {
      nameEdit->SetNormalImage(nameEdit->GetText().empty()
                                   ? L"file = 'LoginFrame/usernamenor.png'"
                                   : L"file = 'LoginFrame/usernamekill.png'");
    }
  } else if (type == ui::notify::kReturn) {
    if (sender == nameEdit) {
      if (passwordEdit != nullptr) passwordEdit->SetFocus();
    } else if (sender == passwordEdit && !passwordEdit->GetText().empty()) {
      OnLoginClick();
    }
  }
}

ui::LRESULT CLoginFrameWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam,
                                                ui::LPARAM lparam, bool& handled) {
  // handled starts true and is cleared at the end for messages this method does not take.
  handled = true;
  switch (message) {
    case WM_LOGIN_SUCCEEDED:
    case WM_LOGIN_REJECTED:
    case WM_LOGIN_NO_RESPONSE:
    case WM_CODE_LOGIN_FAILED: {
      const std::shared_ptr<LoginAttempt> result = TakeResult(lparam);
      if (!result) return 0;  // an attempt that a newer one replaced
      // user is taken from the attempt before any handler reads it.
      user = result->user;
      if (message == WM_LOGIN_SUCCEEDED) {
        OnLoginSucceeded();
      } else if (message == WM_LOGIN_REJECTED) {
        OnLoginRejected();
      } else if (message == WM_LOGIN_NO_RESPONSE) {
        ShowLoginForm();
        ShowFormError(kNoNetwork);
      } else {
        OnCodeLoginFailed(static_cast<int>(wparam));
      }
      return 0;
    }
    case WM_LOGIN_START:
      // Acts exactly like a click on the login button.
      OnLoginClick();
      return 0;
    case win::WM_TIMER:
      if (wparam == TIMER_LOGIN_ANIMATION) {
        OnAnimationTick();
        return 0;
      }
      if (wparam == TIMER_CODE_COUNTDOWN) {
        OnCountdownTick();
        return 0;
      }
      // Timer ids other than the two above fall through as unhandled.
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}

}  // namespace client_ui
