/*
 * Opens each account dialog on the stack, runs it modally, and reads its result fields after
 * ShowModal returns; a failed Create gives the empty or false result. Only RunMessageCentre may
 * ask the service as well, after its window is gone.
 */
#include "ui/account/account_dialogs.h"

#include "foundation/serving_wait.h"
#include "platform/win/message_queue.h"
#include "ui/account/account_window.h"
#include "ui/account/message_frame.h"
#include "ui/account/nickname_frame.h"
#include "ui/account/register_frame.h"
#include "webservices/user_centre_requests.h"

namespace client_ui {

bool RunLoginWindow(win::HWND owner, const LoginWindowOptions& options) {
  CLoginFrameWnd window;
  window.SetLoginCallback(options.callback);
  window.autoLoginRequested = options.autoLogin;
  if (window.Create(owner, L"", kDialogStyle, kDialogExStyle) == nullptr) return false;
  window.CenterWindow();
  window.ShowModal();
  // registerRequested is set only by the register link, which also closes the window.
  return window.registerRequested;
}

Registration RunRegisterWindow(win::HWND owner) {
  RegisterFrame window;
  if (window.Create(owner, L"", kDialogStyle, kDialogExStyle) == nullptr) return {};
  window.CenterWindow();
  window.ShowModal();
  return {window.registered, window.registeredAccount, window.registeredPassword};
}

std::string RunNicknameWindow(win::HWND owner, const UserRecord& user,
                              std::function<void(const std::string&)> onSaved) {
  CNickNameFrame window;
  window.user = user;
  window.onSaved = std::move(onSaved);
  if (window.Create(owner) == nullptr) return {};
  window.CenterWindow();
  window.ShowModal();
  // An unchanged nickname also gives an empty result, so saving the same name counts as no save.
  return window.GetNickname() != user.nickname ? window.GetNickname() : std::string();
}

int RunMessageCentre(win::HWND owner, const std::string& userIdEncoded) {
  {
    CMessageFrame window;
    window.store.userId = userIdEncoded;
    if (window.Create(owner, L"", kDialogStyle, kDialogExStyle) != nullptr) {
      window.CenterWindow();
      window.ShowModal();
    }
    // The close button counted already, after marking the shown messages read.
    if (window.UnreadAfterClose() >= 0) return window.UnreadAfterClose();
  }
  // Reached when the window reported a negative count; the window has been destroyed by then, and
  // the count comes from CountServiceMessages run through RunServingMessages.
  return foundation::RunServingMessages<int>([userIdEncoded] { return webservices::CountServiceMessages(userIdEncoded); }, 0);
}

LoginCallback SendRecordTo(win::HWND window, win::UINT message) {
  return [window, message](const UserRecord& user) {
    // SendMessageW waits until the window has handled the message, so the address of the worker's
    // record stays valid for the whole hand-over.
    win::SendMessageW(window, message, reinterpret_cast<win::WPARAM>(&user), 0);
  };
}

}  // namespace client_ui
