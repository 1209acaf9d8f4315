// The login worker's hand-over to the real main window against the simulator: the record
// reaches the client core only when the main thread serves it, and the exit waits for a
// login worker still in its request.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/login_worker.h"
#include "webservices/account_requests.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;

constexpr char kHandOverPhone[] = "13800138000";
constexpr char kHandOverPassword[] = "secret123";

// Stands in for the login window: calls `onSuccess` when the worker's success arrives.
class LoginWindowStandIn {
 public:
  LoginWindowStandIn() {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = L"LoginHandOverTestLoginWindow";
    window_class.lpfnWndProc = [](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam) -> win::LRESULT {
      auto* self = reinterpret_cast<LoginWindowStandIn*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
      if (self != nullptr && message == WM_LOGIN_SUCCEEDED && self->onSuccess) self->onSuccess();
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
    };
    win::RegisterClassW(window_class);
    hwnd = win::CreateWindowExW(0, window_class.lpszClassName, L"login", 0);
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  }
  ~LoginWindowStandIn() { win::DestroyWindow(hwnd); }
  win::HWND hwnd = nullptr;
  std::function<void()> onSuccess;
};

class LoginHandOverTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim_));
    test_support::UseShortTimeouts();
    platform_sim::SimAccount account;
    account.cellphone = kHandOverPhone;
    account.password_digest = webservices::Md5Hex(kHandOverPassword);
    account.nickname = "Walker";
    userId_ = platform_sim::AddSignInUser(sim_, account, {});

    games::ClientCoreSetup setup;
    setup.registry = registry_.get();
    setup.engine.setDownloadSpeedLimit = [](std::int64_t) {};
    setup.engine.shutdown = [] {};
    setup.processNames = [] { return std::vector<std::wstring>(); };
    core_ = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), setup);
    window_ = std::make_unique<CBoxMainWindow>(core_.get(), std::make_unique<RecordingPages>(pages_),
                                               RecordingServices(services_));
    ASSERT_NE(window_->CreateMainWindow(), nullptr);
  }
  void TearDown() override {
    // Whatever the outcome, no worker outlives the test's services.
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      if (WaitForLoginWorkers(10ms)) break;
      test_support::PumpPending();
    }
    window_.reset();
    core_.reset();
    registry_.reset();
    test_support::StopSimulatedServices(sim_);
    webservices::SetTransferSettings({});
  }
  void StartSignIn() {
    auto attempt = std::make_shared<LoginAttempt>();
    attempt->window = loginWindow_.hwnd;
    attempt->serial = 1;
    attempt->accountText = L"13800138000";
    attempt->passwordText = L"secret123";
    attempt->callback = LoginHandOver(window_->GetHWND());
    StartLoginWorker(std::move(attempt));
  }
  // Until the worker asked its last question (the level's experience range), unserved.
  bool WorkerAskedItsLastQuestion() {
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
      for (const auto& request : sim_.RequestsTo(webservices::kAccountServiceUrl))
        if (request.body.find("001039") != std::string::npos) return true;
    return false;
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator sim_;
  std::string userId_;
  LoginWindowStandIn loginWindow_;
  std::unique_ptr<games::GameRegistry> registry_ = std::make_unique<games::GameRegistry>();
  std::unique_ptr<games::ClientCore> core_;
  std::shared_ptr<RecordingPages::Record> pages_ = std::make_shared<RecordingPages::Record>();
  std::shared_ptr<ServiceRecord> services_ = std::make_shared<ServiceRecord>();
  std::unique_ptr<CBoxMainWindow> window_;
};

// At any sign-in (after a registration too) the main window's own sign-in steps run, the
// pages' web sign-in among them.
TEST_F(LoginHandOverTest, TheCoreTakesTheRecordOnlyWhenTheMainThreadServesIt) {
  int statusAtSuccess = -1;
  loginWindow_.onSuccess = [&] { statusAtSuccess = core_->User().status; };
  StartSignIn();
  ASSERT_TRUE(WorkerAskedItsLastQuestion());
  std::this_thread::sleep_for(300ms);
  // The worker waits in its send: nothing of the record is in the core yet.
  EXPECT_EQ(core_->User().status, 0);
  EXPECT_TRUE(core_->User().userId.empty());

  ASSERT_TRUE(test_support::PumpUntil([&] { return WaitForLoginWorkers(0ms); }, 10s));
  test_support::PumpPending();
  EXPECT_EQ(core_->User().status, 1);
  EXPECT_EQ(core_->User().userId, userId_);
  EXPECT_EQ(core_->User().loginName, kHandOverPhone);
  EXPECT_EQ(pages_->webLoginUser, userId_);
  // The login window hears of the success after the core took the record.
  EXPECT_EQ(statusAtSuccess, 1);
}

TEST_F(LoginHandOverTest, TheExitWaitsForALoginWorkerAndDropsItsRecord) {
  platform_sim::ScriptedReply slow;
  // Held until the exit is under way: the worker is still in its request when the exit starts.
  slow.held = true;
  test_support::UseShortTimeouts(20s);
  slow.content_type = "application/json; charset=utf-8";
  slow.body = R"({"responseCode":1,"data":{"user":{"Userid":")" + userId_ +
              R"(","Usernickname":"Walker","Uesrtype":1}}})";
  slow.body_contains = "001030";
  sim_.Script(webservices::kAccountServiceUrl, slow);
  StartSignIn();
  services_->probe = [] { return WaitForLoginWorkers(0ms) ? " (no login worker)" : " (a login worker runs)"; };
  const win::HWND hwnd = window_->GetHWND();
  std::thread releaser([&] {
    EXPECT_TRUE(sim_.WaitForRequests(1, 20s));
    // The window thread takes this send only once it waits inside the exit.
    win::LRESULT ignored = 0;
    EXPECT_NE(win::SendMessageTimeoutW(hwnd, win::WM_NULL, 0, 0, win::SMTO_NORMAL, 60000, &ignored), 0);
    sim_.ReleaseHeldReplies();
  });

  win::SendMessageW(hwnd, foundation::WM_EXIT, 0, 0);
  releaser.join();
  // The exit waited for the worker and served its send meanwhile: a worker still blocked in
  // its send when the exit's wait ran out would show in the probe.
  ASSERT_FALSE(services_->steps.empty());
  EXPECT_EQ(services_->steps.front(), "tray removed (no login worker)");
  EXPECT_EQ(services_->terminateCode, 0);
  // The exiting window does not take the record.
  EXPECT_EQ(core_->User().status, 0);
}

}  // namespace
}  // namespace client_ui
