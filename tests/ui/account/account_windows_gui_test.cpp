// The account windows on a real display (Xvfb): a sign-in typed with real keys (a Chinese
// name through the input method first, then the account, the password and Enter), a
// registration, and the message centre paged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "foundation/main_window_messages.h"
#include "platform/ui/edit.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_dialogs.h"
#include "ui/account/account_window.h"
#include "ui/account/message_frame.h"
#include "ui/account/register_frame.h"
#include "webservices/account_requests.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::XWindowId;

std::filesystem::path Shots() {
  const std::filesystem::path folder = std::filesystem::path(PARVOLO_SCREENSHOT_DIR) / "account";
  std::filesystem::create_directories(folder);
  return folder;
}

class AccountWindowsOnScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test_support::StartGuiSession()); }
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
    platform_sim::PublishDemoAccounts(sim);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForLoginWorkers(10s));
    test_support::StopSimulatedServices(sim);
  }
  // Runs `person` on a thread of its own while the UI thread serves `run`.
  template <class Run, class Person>
  void Together(Run run, Person person) {
    std::thread acting(person);
    run();
    acting.join();
  }

  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
};

void Erase(XWindowId window, int count) {
  for (int i = 0; i < count; ++i) test_support::PressKeys(window, "BackSpace");
}

TEST_F(AccountWindowsOnScreen, ASignInTypedWithRealKeys) {
  std::mutex lock;
  std::vector<UserRecord> handed;
  std::atomic<bool> sawChineseRefused{false};
  LoginWindowOptions options;
  options.callback = [&](const UserRecord& user) {
    std::lock_guard guard(lock);
    handed.push_back(user);
  };
  Together([&] { RunLoginWindow(main.hwnd, options); },
           [&] {
             const auto window = test_support::FindWindowByClass(L"LoginFrameWnd");
             ASSERT_TRUE(window);
             test_support::ScreenshotWindow(*window, Shots() / "login-on-screen.png");
             // A Chinese name arrives through the input method; it is no account.
             test_support::ClickAt(*window, 200, 110);
             test_support::TypeText(*window, "玩家一号");
             test_support::ClickAt(*window, 200, 158);
             test_support::TypeText(*window, "parvolo123");
             test_support::PressKeys(*window, "Return");
             std::this_thread::sleep_for(1500ms);
             test_support::ScreenshotWindow(*window, Shots() / "login-chinese-name-refused.png");
             {
               // Refused by the window itself: nothing went to the service, nobody signed in.
               std::lock_guard guard(lock);
               sawChineseRefused = handed.empty() &&
                                   sim.RequestsTo(webservices::kAccountServiceUrl).empty() &&
                                   test_support::WindowGeometry(*window).has_value();
             }
             // The real account, the password, Enter.
             test_support::ClickAt(*window, 200, 110);
             test_support::PressKeys(*window, "End");
             Erase(*window, 8);
             test_support::TypeText(*window, "13800138000");
             test_support::PressKeys(*window, "Return");  // on to the password
             test_support::PressKeys(*window, "End");
             Erase(*window, 12);
             test_support::TypeText(*window, "parvolo123");
             test_support::PressKeys(*window, "Return");
             EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
           });
  EXPECT_TRUE(sawChineseRefused);
  std::lock_guard guard(lock);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].loginName, "13800138000");
  EXPECT_EQ(handed[0].status, 1);
  EXPECT_EQ(handed[0].vip, 1);
}

TEST_F(AccountWindowsOnScreen, ARegistration) {
  Registration result;
  Together([&] { result = RunRegisterWindow(main.hwnd); },
           [&] {
             const auto window = test_support::FindWindowByClass(L"RegisterFrame");
             ASSERT_TRUE(window);
             test_support::ClickAt(*window, 190, 114);
             test_support::TypeText(*window, "13912345678");
             test_support::ClickAt(*window, 190, 180);
             test_support::TypeText(*window, "newpass99");
             test_support::ClickAt(*window, 270, 246);  // get the code
             std::string code;
             for (int i = 0; i < 100 && code.empty(); ++i) {
               code = sim.Family<platform_sim::AccountFamily>()->PendingCode("13912345678");
               std::this_thread::sleep_for(50ms);
             }
             test_support::ClickAt(*window, 135, 246);
             test_support::TypeText(*window, code);
             test_support::ScreenshotWindow(*window, Shots() / "register-on-screen.png");
             test_support::ClickAt(*window, 190, 322);
             EXPECT_TRUE(test_support::WaitWindowGone(L"RegisterFrame"));
           });
  EXPECT_TRUE(result.registered);
  EXPECT_EQ(result.account, "13912345678");
  EXPECT_EQ(result.passwordDigest, webservices::Md5Hex("newpass99"));
  EXPECT_TRUE(main.PumpUntilMessage(foundation::WM_SHOW_LOGIN));
}

TEST_F(AccountWindowsOnScreen, TheMessageCentrePagesAndCloses) {
  const std::string id = sim.Family<platform_sim::AccountFamily>()->FindAccount("13800138000")->user_id;
  Together([&] { RunMessageCentre(main.hwnd, id); },
           [&] {
             const auto window = test_support::FindWindowByClass(L"MessageFrame");
             ASSERT_TRUE(window);
             test_support::ScreenshotWindow(*window, Shots() / "message-centre-on-screen.png");
             test_support::ClickAt(*window, 400, 491);  // see more
             std::this_thread::sleep_for(800ms);
             test_support::ScreenshotWindow(*window, Shots() / "message-centre-more-on-screen.png");
             test_support::ClickAt(*window, 776, 20);  // close
             EXPECT_TRUE(test_support::WaitWindowGone(L"MessageFrame"));
           });
  // The shown new messages were marked read.
  const auto user = sim.Family<platform_sim::UserCentreFamily>()->User(id);
  ASSERT_TRUE(user);
  int read = 0;
  for (const auto& m : user->messages) read += m.is_read ? 1 : 0;
  EXPECT_EQ(read, 5);
}

}  // namespace
}  // namespace client_ui
