// The account windows on a real display (Xvfb) with real X input against the simulator: a
// sign-in typed into the login window that the main window opened reaches its header; a
// wrong password shows the error; a registration; the message centre lists, marks read and
// deletes. Each window is photographed on screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/string_libraries.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_dialogs.h"
#include "ui/account/login_worker.h"
#include "webservices/account_requests.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::XWindowId;

constexpr char kDemoPhone[] = "13800138000";
constexpr char kDemoPassword[] = "parvolo123";

std::filesystem::path Shots() {
  const std::filesystem::path folder = std::filesystem::path(PARVOLO_SCREENSHOT_DIR) / "account";
  std::filesystem::create_directories(folder);
  return folder;
}

// What the UI thread sees of the window in its modal run, read by the person's thread: the
// named controls' places, visibility and texts, refreshed by a thread timer.
class Probe {
 public:
  struct Seen {
    bool shown = false;
    int x = 0;  // the middle, client coordinates
    int y = 0;
    std::wstring text;
  };
  explicit Probe(std::vector<std::wstring> names) : names_(std::move(names)) {
    current_ = this;
    ui::SetModalHook([](ui::WindowBase& box) {
      if (auto* window = dynamic_cast<ui::WindowImplBase*>(&box)) current_->Watch(window);
    });
  }
  ~Probe() {
    ui::SetModalHook(nullptr);
    current_ = nullptr;
  }
  std::optional<Seen> Get(const std::wstring& name) {
    std::lock_guard guard(lock_);
    auto found = seen_.find(name);
    if (found == seen_.end()) return std::nullopt;
    return found->second;
  }
  // Waits (on the person's thread) until the control is shown.
  std::optional<Seen> WaitShown(const std::wstring& name, std::chrono::milliseconds timeout = 10s) {
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
      if (auto seen = Get(name); seen && seen->shown) return seen;
    return std::nullopt;
  }
  // Ends the modal run of the watched window (when the person's part went wrong).
  void EndRun() { endRun_ = true; }
  bool ClickOn(XWindowId window, const std::wstring& name) {
    const auto seen = WaitShown(name);
    return seen && test_support::ClickAt(window, seen->x, seen->y);
  }

 private:
  void Watch(ui::WindowImplBase* window) {
    window_ = window;
    hwnd_ = window->GetHWND();
    win::SetTimer(hwnd_, kTimer, 40, &Probe::Tick);  // a timer of the window wakes its loop
    Refresh();
  }
  void Refresh() {
    std::map<std::wstring, Seen> seen;
    if (window_ != nullptr && win::IsWindow(hwnd_)) {
      ui::PaintManager& pm = window_->GetPaintManager();
      pm.UpdateLayout();
      for (const std::wstring& name : names_) {
        ui::Control* control = pm.FindControl(name);
        if (control == nullptr) continue;
        const ui::Rect& r = control->GetPos();
        bool shown = control->IsShown();
        for (ui::Control* up = control->GetParent(); up != nullptr && shown; up = up->GetParent())
          shown = up->IsShown();
        seen[name] = {shown, (r.left + r.right) / 2, (r.top + r.bottom) / 2, control->GetText()};
      }
    } else {
      window_ = nullptr;
    }
    std::lock_guard guard(lock_);
    seen_ = std::move(seen);
  }
  static void Tick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    if (current_ == nullptr) return;
    current_->Refresh();
    if (current_->endRun_ && current_->window_ != nullptr) win::EndModalLoop(current_->hwnd_, 0);
  }

  static constexpr win::UINT_PTR kTimer = 0x7E57;
  static inline Probe* current_ = nullptr;
  std::atomic<bool> endRun_{false};
  std::vector<std::wstring> names_;
  ui::WindowImplBase* window_ = nullptr;
  win::HWND hwnd_ = nullptr;
  std::mutex lock_;
  std::map<std::wstring, Seen> seen_;
};

// Serves the UI thread (the display included) until `done` or the time-out.
bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
  const win::UINT_PTR wake = win::SetTimer(nullptr, 0, 20, nullptr);
  const auto end = std::chrono::steady_clock::now() + timeout;
  bool ok = done();
  while (!ok && std::chrono::steady_clock::now() < end) {
    win::MSG msg;
    if (win::GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    win::DispatchMessageW(&msg);
    ok = done();
  }
  win::KillTimer(nullptr, wake);
  return ok;
}

class AccountWindowsOnScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test_support::StartGuiSession()); }
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
    platform_sim::PublishDemoAccounts(sim);
    test_support::PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
    test_support::PlaceStringLibrary(PARVOLO_TEST_MORVANE, "Morvane.so");
  }
  void TearDown() override {
    EXPECT_TRUE(WaitForLoginWorkersServing(10s));
    window.reset();
    test_support::PumpPending();  // the main window's end posted WM_QUIT: not for the next test
    core.reset();
    registry.reset();
    test_support::StopSimulatedServices(sim);
    webservices::SetTransferSettings({});
  }
  // The real main window over a core, on screen.
  CBoxMainWindow& OpenMainWindow() {
    games::ClientCoreSetup setup;
    setup.registry = registry.get();
    setup.engine.setDownloadSpeedLimit = [](std::int64_t) {};
    setup.engine.shutdown = [] {};
    setup.processNames = [] { return std::vector<std::wstring>(); };
    core = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), setup);
    window = std::make_unique<CBoxMainWindow>(core.get(), std::make_unique<RecordingPages>(pages),
                                              RecordingServices(services));
    window->SetWindowClassName(L"ParvoloTestMainWindow");
    EXPECT_NE(window->CreateMainWindow(), nullptr);
    win::ShowWindow(window->GetHWND(), win::SW_SHOW);
    return *window;
  }
  std::wstring HeaderName() {
    ui::Control* name = window->Find(L"LoginUserNameButton");
    return name != nullptr && name->IsVisible() ? name->GetText() : L"";
  }
  // Types the account and the password into the login window with real keys; Enter moves
  // from the account to the password and then signs in.
  static void TypeSignIn(Probe& probe, XWindowId login, const std::string& account, const std::string& password) {
    ASSERT_TRUE(probe.ClickOn(login, L"nameEdit"));
    ASSERT_TRUE(test_support::TypeText(login, account));
    ASSERT_TRUE(test_support::PressKeys(login, "Return"));
    ASSERT_TRUE(test_support::TypeText(login, password));
    test_support::ScreenshotWindow(login, Shots() / "login-filled.png");
    ASSERT_TRUE(test_support::PressKeys(login, "Return"));
  }

  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  std::unique_ptr<games::GameRegistry> registry = std::make_unique<games::GameRegistry>();
  std::unique_ptr<games::ClientCore> core;
  std::shared_ptr<RecordingPages::Record> pages = std::make_shared<RecordingPages::Record>();
  std::shared_ptr<ServiceRecord> services = std::make_shared<ServiceRecord>();
  std::unique_ptr<CBoxMainWindow> window;
};

TEST_F(AccountWindowsOnScreen, ASignInTypedIntoTheLoginWindowReachesTheMainWindowsHeader) {
  CBoxMainWindow& main = OpenMainWindow();
  Probe probe({L"nameEdit", L"passwordEdit", L"loginButton"});
  std::thread person([&] {
    const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
    if (login) {
      probe.WaitShown(L"loginButton");
      std::this_thread::sleep_for(300ms);  // mapped; let it paint
      test_support::ScreenshotWindow(*login, Shots() / "login-empty.png");
      TypeSignIn(probe, *login, kDemoPhone, kDemoPassword);
      EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
    }
    probe.EndRun();  // ends the run when the window is still open
    EXPECT_TRUE(login);
  });
  win::SendMessageW(main.GetHWND(), foundation::WM_SHOW_LOGIN, 0, 0);  // modal until it closes
  person.join();

  ASSERT_TRUE(ServeUntil([&] { return !HeaderName().empty(); })) << "the header shows no user";
  EXPECT_EQ(core->User().status, 1);
  EXPECT_EQ(core->User().loginName, kDemoPhone);
  EXPECT_EQ(HeaderName(), DisplayName(core->User()));
  std::thread camera([&] {
    std::this_thread::sleep_for(600ms);
    if (const auto shown = test_support::FindWindowByClass(L"ParvoloTestMainWindow"))
      test_support::ScreenshotWindow(*shown, Shots() / "main-header-signed-in.png");
  });
  const auto end = std::chrono::steady_clock::now() + 1500ms;
  ServeUntil([&] { return std::chrono::steady_clock::now() > end; });
  camera.join();
}

TEST_F(AccountWindowsOnScreen, AWrongPasswordShowsTheError) {
  CBoxMainWindow& main = OpenMainWindow();
  Probe probe({L"nameEdit", L"passwordEdit", L"loginButton", L"errorTipLabel"});
  std::wstring errorSeen;
  std::thread person([&] {
    const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
    if (login) {
      TypeSignIn(probe, *login, kDemoPhone, "wrong-password");
      if (const auto error = probe.WaitShown(L"errorTipLabel")) errorSeen = error->text;
      std::this_thread::sleep_for(300ms);
      test_support::ScreenshotWindow(*login, Shots() / "login-wrong-password.png");

    }
    probe.EndRun();  // ends the run when the window is still open
  });
  win::SendMessageW(main.GetHWND(), foundation::WM_SHOW_LOGIN, 0, 0);
  person.join();
  EXPECT_EQ(errorSeen, L"输入的账号或密码有误");
  EXPECT_NE(core->User().status, 1);
  EXPECT_EQ(HeaderName(), L"");
}

TEST_F(AccountWindowsOnScreen, ARegistrationOfANewAccount) {
  test_support::RecordingWindow owner{foundation::kMainWindowClassName};
  Probe probe({L"username", L"password", L"verificationcode", L"getcode", L"registerButton"});
  constexpr char kNewPhone[] = "13912345678";
  Registration result;
  std::thread person([&] {
    const auto form = test_support::FindWindowByClass(L"RegisterFrame");
    if (form) {
      probe.WaitShown(L"registerButton");
      std::this_thread::sleep_for(300ms);
      test_support::ScreenshotWindow(*form, Shots() / "register-empty.png");
      EXPECT_TRUE(probe.ClickOn(*form, L"username"));
      test_support::TypeText(*form, kNewPhone);
      EXPECT_TRUE(probe.ClickOn(*form, L"password"));
      test_support::TypeText(*form, "newpass99");
      EXPECT_TRUE(probe.ClickOn(*form, L"getcode"));
      std::string code;
      for (int i = 0; i < 200 && code.empty(); ++i) {
        code = sim.Family<platform_sim::AccountFamily>()->PendingCode(kNewPhone);
        std::this_thread::sleep_for(50ms);
      }
      EXPECT_FALSE(code.empty());
      EXPECT_TRUE(probe.ClickOn(*form, L"verificationcode"));
      test_support::TypeText(*form, code);
      std::this_thread::sleep_for(200ms);
      test_support::ScreenshotWindow(*form, Shots() / "register-filled.png");
      EXPECT_TRUE(probe.ClickOn(*form, L"registerButton"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"RegisterFrame"));
    }
    probe.EndRun();  // ends the run when the window is still open
    EXPECT_TRUE(form);
  });
  result = RunRegisterWindow(owner.hwnd);
  person.join();
  EXPECT_TRUE(result.registered);
  EXPECT_EQ(result.account, kNewPhone);
  EXPECT_EQ(result.passwordDigest, webservices::Md5Hex("newpass99"));
  // The new account signs in.
  UserRecord user;
  EXPECT_EQ(webservices::ClientRequest::Login(kNewPhone, webservices::Md5Hex("newpass99"), user), 1);
}

TEST_F(AccountWindowsOnScreen, TheMessageCentreListsMarksReadAndDeletesOne) {
  test_support::RecordingWindow owner{foundation::kMainWindowClassName};
  const std::string id = sim.Family<platform_sim::AccountFamily>()->FindAccount(kDemoPhone)->user_id;
  const auto before = sim.Family<platform_sim::UserCentreFamily>()->User(id);
  ASSERT_TRUE(before);
  const size_t count = before->messages.size();
  ASSERT_GE(count, 2u);
  Probe probe({L"messageType0", L"messageText0", L"deleteMessage0", L"messageText1", L"closeButton"});
  std::wstring firstText, secondText;
  bool secondMovedUp = false;
  std::thread person([&] {
    const auto centre = test_support::FindWindowByClass(L"MessageFrame");
    if (centre) {
      const auto first = probe.WaitShown(L"messageText0");
      const auto second = probe.WaitShown(L"messageText1");
      if (first) firstText = first->text;
      if (second) secondText = second->text;
      std::this_thread::sleep_for(300ms);
      test_support::ScreenshotWindow(*centre, Shots() / "message-centre-list.png");
      if (first) test_support::MoveMouseTo(*centre, first->x, first->y);
      EXPECT_TRUE(probe.ClickOn(*centre, L"deleteMessage0"));
      // The first row goes; the second takes its place.
      for (int i = 0; i < 200 && !secondMovedUp; ++i) {
        const auto moved = probe.Get(L"messageText1");
        secondMovedUp = first && !probe.Get(L"messageText0") && moved && moved->y == first->y;
        std::this_thread::sleep_for(25ms);
      }
      std::this_thread::sleep_for(300ms);
      test_support::ScreenshotWindow(*centre, Shots() / "message-centre-one-deleted.png");
      EXPECT_TRUE(probe.ClickOn(*centre, L"closeButton"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"MessageFrame"));
    }
    probe.EndRun();  // ends the run when the window is still open
    EXPECT_TRUE(centre);
  });
  RunMessageCentre(owner.hwnd, id);
  person.join();
  EXPECT_FALSE(firstText.empty());
  EXPECT_TRUE(secondMovedUp);
  const auto after = sim.Family<platform_sim::UserCentreFamily>()->User(id);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->messages.size(), count - 1);
  bool secondRead = false;
  for (const auto& message : after->messages) {
    EXPECT_NE(ui::FromUtf8(message.content), firstText);  // deleted at the service
    if (ui::FromUtf8(message.content) == secondText) secondRead = message.is_read;
  }
  EXPECT_TRUE(secondRead);  // the shown new messages were marked read on closing
}

}  // namespace
}  // namespace client_ui
