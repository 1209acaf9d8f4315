/*
 * Validates and submits the register form. InitWindow looks up the skin's controls, and Notify
 * checks the account and password fields as the focus moves and routes the clicks. OnGetCode asks
 * the service for a code and starts a once-a-second countdown on the get-code button. Register
 * sends the form through a WindowRequest whose reply comes back as WM_REGISTER_REPLY to
 * HandleCustomMessage. The submitted account and password are kept in sentAccount and
 * sentPassword, so the reply handler uses what was sent rather than what the edits hold by then.
 * On success the public registered fields are filled and the window closes, posting a login
 * request to the main window.
 */
#include "ui/account/register_frame.h"

#include <glog/logging.h>

#include <optional>
#include <thread>

#include "foundation/detached_thread.h"
#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "ui/account/account_window.h"
#include "webservices/account_requests.h"

namespace client_ui {

namespace {

constexpr wchar_t kEmptyName[] = L"用户名不能为空";
constexpr wchar_t kBadAccount[] = L"邮箱或手机号格式错误";
constexpr wchar_t kBadPassword[] = L"密码由8~20位数字及字母组成";
constexpr wchar_t kEmptyPasswordRejected[] = L"密码由8~20位英文、数字、符号组成";

// Letters, digits, "_" and the punctuation of the password rule.
bool IsPasswordCharacter(wchar_t ch) {
  // The three ranges test the character itself, so only ASCII letters and digits pass here;
  // everything else must appear in the punctuation list, which also holds "_".
  if ((ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9'))
    return true;
  return std::wstring_view(L"`~!@#$%^&*()-_=+\\|[]{}:;\"',.<>/?").find(ch) !=
         std::wstring_view::npos;
}

bool IsAsciiLetter(wchar_t ch) { return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z'); }
bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

}  // namespace

// A function-local static: every RegisterFrame shares one counter, so a countdown left running by
// one window carries on from the same value in the next. It starts at 59, and each tick of
// OnCountdownTick moves it down.
int& RegisterFrame::CountdownCounter() {
  static int counter = 59;
  return counter;
}

// Callers treat 0 as a bad account: the focus check shows kBadAccount, and OnGetCode then leaves
// the check label alone.
int RegisterFrame::AccountKind(const std::wstring& text) {
  // Both patterns take ASCII only: anything else is neither kind.
  std::string narrow;
  for (wchar_t ch : text) {
    if (ch < 0x20 || ch > 0x7E) return 0;
    narrow.push_back(static_cast<char>(ch));
  }
  // The e-mail test runs first, so a text that both patterns accept counts as an e-mail address.
  if (webservices::IsEmailAddress(narrow)) return 1;
  if (webservices::IsMobileNumber(narrow)) return 2;
  return 0;
}

// This returns only 1 or 0. For example, "abc12345" is 8 long and has a letter and a digit, so it
// gives 1; "abcdefgh" has no digit and gives 0; "abc 1234" fails at the space, which is not a
// password character.
int RegisterFrame::CheckPassword(const std::wstring& text) {
  // The pattern: only its characters, at least one letter and one digit, 8 to 20 long.
  bool letter = false;
  bool digit = false;
  for (wchar_t ch : text) {
    if (!IsPasswordCharacter(ch)) return 0;
    letter = letter || IsAsciiLetter(ch);
    digit = digit || IsDigit(ch);
  }
  // The length test comes after the loop, so a text that is too long is still scanned in full
  // first. An empty text fails here because it has no letter.
  if (!letter || !digit || text.size() < 8 || text.size() > 20) return 0;
  return 1;
}

// FindControl can leave any control pointer null when the skin lacks that name; Show and TextOf
// absorb that case, so callers need no checks of their own.
void RegisterFrame::Show(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

std::wstring RegisterFrame::TextOf(ui::Control* control) const {
  return control != nullptr ? control->GetText() : std::wstring();
}

// The names must match the skin file registerframe.xml; a missing name leaves its pointer null,
// and every later use tolerates that.
void RegisterFrame::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  mainland = pm.FindControlAs<ui::Option>(L"mainland");
  hk = pm.FindControlAs<ui::Option>(L"hk");
  username = pm.FindControlAs<ui::Edit>(L"username");
  password = pm.FindControlAs<ui::Edit>(L"password");
  verificationcode = pm.FindControlAs<ui::Edit>(L"verificationcode");
  getcode = pm.FindControl(L"getcode");
  registerButton = pm.FindControl(L"registerButton");
  accountIcon = pm.FindControl(L"accountIcon");
  accountTip = pm.FindControl(L"accountTip");
  loginButton = pm.FindControl(L"loginButton");
  passwordIcon = pm.FindControl(L"passwordIcon");
  passwordTip = pm.FindControl(L"passwordTip");
  codeIcon = pm.FindControl(L"codeIcon");
  codeTip = pm.FindControl(L"codeTip");
  codePlace = pm.FindControl(L"codePlace");
  gotoCheck = pm.FindControl(L"gotoCheck");
  errorTip = pm.FindControl(L"errorTip");
  if (username != nullptr) username->SetTipValue(L"手机号或邮箱");
  if (password != nullptr) password->SetTipValue(L"输入密码");
  if (verificationcode != nullptr) verificationcode->SetTipValue(L"输入验证码");
}

// Marks the account field as wrong: it shows the icon and tip, puts the message in the tip and
// gives the edit its error frame. ClearAccountError undoes all of this except the tip text.
void RegisterFrame::ShowAccountError(const std::wstring& text) {
  Show(accountIcon, true);
  Show(accountTip, true);
  if (accountTip != nullptr) accountTip->SetText(text);
  if (username != nullptr) username->SetNormalImage(L"file='LoginFrame/erroredit.png'");
}

void RegisterFrame::ShowPasswordError(const std::wstring& text) {
  Show(passwordIcon, true);
  Show(passwordTip, true);
  if (passwordTip != nullptr) passwordTip->SetText(text);
  if (password != nullptr) password->SetNormalImage(L"file='LoginFrame/erroredit.png'");
}

void RegisterFrame::ClearAccountError() {
  Show(accountIcon, false);
  Show(accountTip, false);
  if (username != nullptr) username->SetNormalImage(L"file='LoginFrame/normaledit.png'");
}

void RegisterFrame::ClearPasswordError() {
  Show(passwordIcon, false);
  Show(passwordTip, false);
  if (password != nullptr) password->SetNormalImage(L"file='LoginFrame/normaledit.png'");
}

// The checks run in order and stop at the first failure: an empty account comes before a bad
// password. The account pattern is not checked here, so a text of neither kind still gets a code
// request.
void RegisterFrame::OnGetCode() {
  const std::wstring name = TextOf(username);
  if (name.empty()) {
    ShowAccountError(kEmptyName);
    return;
  }
  if (CheckPassword(TextOf(password)) != 1) {
    ShowPasswordError(kBadPassword);
    return;
  }
  // Sending the code waits for the service: on a worker, whose answer nobody reads.
  foundation::StartDetached("register code request", [account = foundation::WideToAnsi(name)] {
    // Only the narrowed account goes to the worker, captured by value, so the worker does not
    // touch the window.
    webservices::ClientRequest::SendRegisterCode(account);
  });
  // The button stays disabled until OnCountdownTick reaches zero; the 1000 ms timer drives one
  // tick a second.
  if (getcode != nullptr) getcode->SetEnabled(false);
  win::SetTimer(GetHWND(), TIMER_REGISTER_COUNTDOWN, 1000);
  Show(codeIcon, true);
  Show(codeTip, true);
  Show(codePlace, true);
  auto* check = dynamic_cast<ui::Label*>(gotoCheck);
  // The label's look depends on the kind: for e-mail it is enabled and clickable (Notify opens the
  // web mail); for a mobile number it is a disabled hint. For kind 0 the label keeps whatever
  // state it had.
  switch (AccountKind(name)) {
    case 1:
      if (codePlace != nullptr) codePlace->SetText(L"邮箱");
      if (check != nullptr) {
        check->SetVisible(true);
        check->SetText(L"去查收");
        check->SetEnabled(true);
        check->SetTextColor(0xFF1D8DBA);
      }
      break;
    case 2:
      if (codePlace != nullptr) codePlace->SetText(L"手机");
      if (check != nullptr) {
        check->SetVisible(true);
        check->SetText(L"注意查收");
        check->SetEnabled(false);
        check->SetTextColor(0xFF666666);
      }
      break;
    default:
      break;
  }
}

void RegisterFrame::Register() {
  // Only one registration can be in flight at a time; a second click is ignored until
  // OnRegisterReply has taken the reply.
  if (registerRequest.Running()) return;
  // These copies are what OnRegisterReply reports and stores, even if the user edits the fields
  // while the request runs.
  sentAccount = TextOf(username);
  sentPassword = TextOf(password);
  const std::string account = foundation::WideToAnsi(sentAccount);
  const std::string typed = foundation::WideToAnsi(sentPassword);
  const std::string code = foundation::WideToAnsi(TextOf(verificationcode));
  // When the mainland option is absent or not selected, the request carries kind 2.
  const int kind = mainland != nullptr && mainland->IsSelected() ? 1 : 2;
  // The request runs on a worker; its reply comes back as WM_REGISTER_REPLY.
  registerRequest.Start(GetHWND(), foundation::WM_REGISTER_REPLY, [account, typed, code, kind] {
    RegisterReply reply;
    reply.result = webservices::ClientRequest::RegisterAccount(account, typed, code, kind, reply.message);
    return reply;
  });
  if (registerButton != nullptr) registerButton->SetEnabled(false);
}

void RegisterFrame::OnRegisterReply() {
  // The button is re-enabled first, whatever the outcome, so a failed attempt can be retried.
  if (registerButton != nullptr) registerButton->SetEnabled(true);
  // Take also ends the request, which lets Register start again. An empty optional (the work
  // threw) becomes result -1 and falls to the final branch.
  const std::optional<RegisterReply> reply = registerRequest.Take();
  const int result = reply ? reply->result : -1;
  const std::wstring& account = sentAccount;
  const std::wstring& typed = sentPassword;
  // Success stores the account in ANSI and the password as an MD5 hex digest, not as the typed
  // text. It then closes the window and asks the main window for the login window.
  if (result == 1) {
    registeredAccount = foundation::WideToAnsi(account);
    registeredPassword = webservices::Md5Hex(foundation::WideToAnsi(typed));
    registered = true;
    Close(1);
    PostToMainWindow(foundation::WM_SHOW_LOGIN);
  } else if (result == 0) {
    // Only a reply that is present can carry result 0, so dereferencing it here is guarded by the
    // branch.
    const std::wstring& message = reply->message;
    LOG(WARNING) << "Registration of " << foundation::WideToUtf8(account)
                 << " refused: " << foundation::WideToUtf8(message);
    // If both fields were filled, the service's refusal text replaces the code hints. If one was
    // empty, the field errors show instead of the message.
    if (!account.empty() && !typed.empty()) {
      Show(codeIcon, false);
      Show(codeTip, false);
      Show(codePlace, false);
      Show(gotoCheck, false);
      Show(errorTip, true);
      if (errorTip != nullptr) errorTip->SetText(message);
    } else {
      if (account.empty()) ShowAccountError(kEmptyName);
      if (typed.empty()) ShowPasswordError(kEmptyPasswordRejected);
    }
  } else {
    LOG(WARNING) << "Registration of " << foundation::WideToUtf8(account)
                 << ": no reply from the account service";
  }
}

void RegisterFrame::GoToLogin() {
  Close(1);
  PostToMainWindow(foundation::WM_SHOW_LOGIN);
}

// Traced from 59: the first tick shows 59 and leaves 58, and so on, until the tick that shows 1
// leaves 0. The next tick resets the counter to 59, re-enables the button and kills the timer, so
// the button stays disabled for about 60 s.
void RegisterFrame::OnCountdownTick() {
  int& counter = CountdownCounter();
  if (counter > 0) {
    if (getcode != nullptr) getcode->SetText(std::to_wstring(counter) + L"秒后重新获取");
    --counter;
    return;
  }
  counter = 59;
  if (getcode != nullptr) {
    getcode->SetEnabled(true);
    getcode->SetText(L"获取验证码");
  }
  win::KillTimer(GetHWND(), TIMER_REGISTER_COUNTDOWN);
}

void RegisterFrame::Notify(ui::Notification& notification) {
  ui::Control* sender = notification.sender;
  if (sender == nullptr) return;
  const std::wstring& type = notification.type;
  if (type == ui::notify::kClick) {
    if (sender == closeButton) {
      Close(1);
    } else if (sender == getcode) {
      OnGetCode();
    } else if (sender == gotoCheck) {
      // The click takes the account text as it stands now, not as it was when the code was
      // requested.
      OpenWebMail(TextOf(username));
    } else if (sender == registerButton) {
      Register();
    } else if (sender == loginButton || sender->GetName() == L"login") {
      GoToLogin();
    }
  } else if (type == ui::notify::kKillFocus) {
    if (sender == username) {
      const std::wstring name = TextOf(username);
      if (name.empty()) {
        ShowAccountError(kEmptyName);
      } else if (AccountKind(name) == 0) {
        ShowAccountError(kBadAccount);
      } else {
        ClearAccountError();
      }
    } else if (sender == password && !TextOf(username).empty()) {
      if (CheckPassword(TextOf(password)) != 1) ShowPasswordError(kBadPassword);
    }
  } else if (type == ui::notify::kSetFocus) {
    if (sender == username || sender == password) {
      if (sender == username) ClearAccountError();
      else ClearPasswordError();
      // Focusing either field re-enables the get-code button, whatever the countdown shows.
      if (getcode != nullptr) getcode->SetEnabled(true);
      Show(loginButton, false);
    } else if (sender == verificationcode) {
      if (TextOf(username).empty()) ShowAccountError(kEmptyName);
      if (CheckPassword(TextOf(password)) != 1) ShowPasswordError(kBadPassword);
    }
  }
}

ui::LRESULT RegisterFrame::HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM,
                                               bool& handled) {
  handled = false;
  // Each WM_TIMER counts as a countdown tick, whatever its timer id.
  if (message == win::WM_TIMER) {
    OnCountdownTick();
    handled = true;
  } else if (message == foundation::WM_REGISTER_REPLY) {
    OnRegisterReply();
    // The window may already be closed when a successful reply arrives, since OnRegisterReply
    // calls Close; it is repainted only if it still exists.
    if (win::IsWindow(GetHWND())) {  // the reply changed the controls after the last paint
      GetPaintManager().NeedUpdate();
      GetPaintManager().Invalidate();
    }
    handled = true;
  }
  return 0;
}

}  // namespace client_ui

