// The login workers: one detached thread per login attempt. A worker owns its attempt
// together with the window; it writes only the attempt's user record and reaches the window
// by posted messages, which are dropped once the window is gone.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/window_types.h"
#include "webservices/user_record.h"

namespace client_ui {

using UserRecord = webservices::ClientRequest::UserBasicDataResponse;
// Called on the worker thread with the signed-in record, before the window hears of it.
using LoginCallback = std::function<void(const UserRecord&)>;

// Private messages of the login window; lParam is the attempt's serial number.
inline constexpr win::UINT WM_LOGIN_SUCCEEDED = 1002;
inline constexpr win::UINT WM_LOGIN_REJECTED = 1003;
inline constexpr win::UINT WM_LOGIN_NO_RESPONSE = 1004;
inline constexpr win::UINT WM_LOGIN_START = 34842;
// wParam the reply code.
inline constexpr win::UINT WM_CODE_LOGIN_FAILED = 1006;

struct LoginAttempt {
  win::HWND window = nullptr;
  unsigned serial = 0;
  std::wstring accountText;
  std::wstring passwordText;
  std::wstring codeText;  // the code login only
  LoginCallback callback;
  UserRecord user;  // the worker's until it posts
};

// Start a detached worker for the attempt.
void StartLoginWorker(std::shared_ptr<LoginAttempt> attempt);
void StartCodeLoginWorker(std::shared_ptr<LoginAttempt> attempt);

// The digest that a login sends: the text itself when it is 32 bytes long, else its MD5.
std::string LoginDigest(const std::string& password);

// Waits until no login worker runs; false when `timeout` passed first. The program's exit
// and the tests wait here before they take the request layer down.
bool WaitForLoginWorkers(std::chrono::milliseconds timeout);
// The same on a window thread: messages sent to the thread meanwhile are served (a worker
// may be sending its record to a window of it). Logs when `timeout` passed first.
bool WaitForLoginWorkersServing(std::chrono::milliseconds timeout);

}  // namespace client_ui
