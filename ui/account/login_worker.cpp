/*
 * Runs each login attempt on its own detached thread and reports back to the window only by posted
 * messages. StartLoginWorker and StartCodeLoginWorker hand the shared attempt and a run function
 * to StartDetached, which counts the thread in a process-wide counter for as long as the thread
 * lives. The run function sends the request. On success it fills the record, calls the callback on
 * the worker thread, and posts WM_LOGIN_SUCCEEDED with the attempt's serial as lParam.
 * WaitForLoginWorkers blocks until the counter drops to zero, and the serving variant waits in
 * short slices so the thread keeps taking sent messages.
 */
#include "ui/account/login_worker.h"

#include <glog/logging.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "platform/win/message_queue.h"
#include "webservices/account_requests.h"

namespace client_ui {

namespace {

struct WorkerCount {
  std::mutex lock;
  std::condition_variable idle;
  int running = 0;
};

WorkerCount& Workers() {
  // A function-local static object would be destroyed at program exit; a leaked heap object stays
  // valid for a worker that is still finishing.
  static WorkerCount* workers = new WorkerCount;  // outlives every detached worker
  return *workers;
}

class WorkerScope {
 public:
  WorkerScope() {
    std::lock_guard lock(Workers().lock);
    ++Workers().running;
  }
  // The scope dies with the thread's lambda copy, after the work and its Post. Reaching zero wakes
  // every waiter in WaitForLoginWorkers.
  ~WorkerScope() {
    std::lock_guard lock(Workers().lock);
    if (--Workers().running == 0) Workers().idle.notify_all();
  }
};

void Post(const LoginAttempt& attempt, win::UINT message, win::WPARAM wparam = 0) {
  // A closed window drops the message.
  win::PostMessageW(attempt.window, message, wparam, static_cast<win::LPARAM>(attempt.serial));
}

// After a successful login: the record's extras, then the callback.
void HandOver(LoginAttempt& attempt, const std::string& login_name) {
  // Without a callback neither the login name nor the refreshed user info is written into the
  // record.
  if (!attempt.callback) return;
  attempt.user.loginName = login_name;
  webservices::ClientRequest::RefreshUserInfo(attempt.user);
  attempt.callback(attempt.user);
}

void RunLogin(const std::shared_ptr<LoginAttempt>& attempt) {
  const std::string account = foundation::WideToUtf8(attempt->accountText);
  const std::string digest = LoginDigest(foundation::WideToUtf8(attempt->passwordText));
  const int code = webservices::ClientRequest::Login(account, digest, attempt->user);
  // Login's result: 1 succeeds, 0 is a refusal whose reason is in user.status, and any other value
  // is handled as no reply.
  if (code == 1) {
    HandOver(*attempt, account);
    Post(*attempt, WM_LOGIN_SUCCEEDED);
  } else if (code == 0) {
    LOG(WARNING) << "Login of " << account << " refused, reply code " << attempt->user.status;
    Post(*attempt, WM_LOGIN_REJECTED);
  } else {
    LOG(WARNING) << "Login of " << account << ": no reply from the account service";
    Post(*attempt, WM_LOGIN_NO_RESPONSE);
  }
}

void RunCodeLogin(const std::shared_ptr<LoginAttempt>& attempt) {
  const std::string code = foundation::WideToAnsi(attempt->codeText);
  const std::string password = foundation::WideToAnsi(attempt->passwordText);
  const std::string account = foundation::WideToAnsi(attempt->accountText);
  // Same rule as LoginDigest, but the 32 test is on the wide text's length and the hash is taken
  // of the ANSI text.
  const std::string digest =
      attempt->passwordText.size() == 32 ? password : webservices::Md5Hex(password);
  const int reply =
      webservices::ClientRequest::LoginWithVerifyCode(account, digest, code, attempt->user);
  // Replies other than 1, -1 and 4 to 9 post no message for this attempt.
  if (reply == 1) {
    HandOver(*attempt, account);
    Post(*attempt, WM_LOGIN_SUCCEEDED);
  } else if (reply == -1) {
    LOG(WARNING) << "Login of " << account << " with a code: no reply from the account service";
    Post(*attempt, WM_LOGIN_NO_RESPONSE);
  } else if (reply >= 4 && reply <= 9) {
    LOG(WARNING) << "Login of " << account << " with a code refused, reply code " << reply;
    Post(*attempt, WM_CODE_LOGIN_FAILED, static_cast<win::WPARAM>(reply));
  }
}

template <class Work>
void StartDetached(std::shared_ptr<LoginAttempt> attempt, Work work) {
  // The count is raised here, on the starting thread, so a wait started right after Start already
  // sees this worker.
  auto scope = std::make_shared<WorkerScope>();
  std::thread([attempt = std::move(attempt), scope, work] {
    // A login that throws is reported as one without a reply.
    if (!foundation::RunCaught("login worker", [&] { work(attempt); })) Post(*attempt, WM_LOGIN_NO_RESPONSE);
  }).detach();
}

}  // namespace

// A 32-byte text goes out unchanged; "abc", or any other length, is replaced by Md5Hex of it.
std::string LoginDigest(const std::string& password) {
  return password.size() == 32 ? password : webservices::Md5Hex(password);
}

void StartLoginWorker(std::shared_ptr<LoginAttempt> attempt) {
  StartDetached(std::move(attempt), RunLogin);
}

void StartCodeLoginWorker(std::shared_ptr<LoginAttempt> attempt) {
  StartDetached(std::move(attempt), RunCodeLogin);
}

bool WaitForLoginWorkers(std::chrono::milliseconds timeout) {
  std::unique_lock lock(Workers().lock);
  return Workers().idle.wait_for(lock, timeout, [] { return Workers().running == 0; });
}

// With a 1000 ms timeout this makes up to about 50 waits of 20 ms. Between them PeekMessageW
// dispatches messages sent to this thread, so a worker blocked sending to one of its windows can
// finish.
bool WaitForLoginWorkersServing(std::chrono::milliseconds timeout) {
  constexpr std::chrono::milliseconds kSlice(20);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!WaitForLoginWorkers(kSlice)) {
    // The deadline is checked only after a slice, so the wait can overrun the timeout by up to one
    // slice.
    if (std::chrono::steady_clock::now() >= deadline) {
      LOG(WARNING) << "a login worker is still in its request after " << timeout.count() << " ms";
      return false;
    }
    win::MSG pending;
    win::PeekMessageW(&pending, nullptr, 0, 0, win::PM_NOREMOVE);  // serves sent messages
  }
  return true;
}

}  // namespace client_ui
