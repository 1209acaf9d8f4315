// The openers of the account windows: each creates its window over the owner, runs it
// modally and hands back what the owner needs afterwards. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/account/login_frame.h"
#include "webservices/user_record.h"

namespace client_ui {

struct LoginWindowOptions {
  bool autoLogin = false;  // the opener asks for the sign-in by itself
  LoginCallback callback;
};

// Runs the login window; true when the user chose to register instead.
bool RunLoginWindow(win::HWND owner, const LoginWindowOptions& options);

struct Registration {
  bool registered = false;
  std::string account;         // ANSI text
  std::string passwordDigest;  // lower-case MD5 hex
};
Registration RunRegisterWindow(win::HWND owner);

// Runs the nickname window for a copy of the user record; the saved nickname (UTF-8), or
// empty when none was saved. `onSaved` hears it before the main window is told.
std::string RunNicknameWindow(win::HWND owner, const UserRecord& user,
                              std::function<void(const std::string&)> onSaved = {});

// Runs the message centre for the user; afterwards, the service's count of unread messages
// (not 0: the main window shows its mark).
int RunMessageCentre(win::HWND owner, const std::string& userIdEncoded);

// The hand-over of a signed-in record to a window of another thread: the worker sends
// `message` with wParam the record's address and waits until the window has taken it.
LoginCallback SendRecordTo(win::HWND window, win::UINT message);

}  // namespace client_ui
