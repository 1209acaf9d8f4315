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
#include <sstream>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/recording_window.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/string_libraries.h"
#include "tests/support/wait_until.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/account_users.h"
#include "language/lingotta.h"
#include "ui/account/account_dialogs.h"
#include "ui/account/personal_info_wnd.h"
#include "ui/hot_button.h"
#include "ui/main_window_dialogs.h"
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
  // Waits until the named control has the window's keyboard focus.
  bool WaitFocus(const std::wstring& name, std::chrono::milliseconds timeout = 10s) {
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
      if (auto seen = Get(kFocus); seen && seen->text == name) return true;
    return false;
  }
  bool WaitText(const std::wstring& name, const std::wstring& text, std::chrono::milliseconds timeout = 10s) {
    for (auto end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
      if (auto seen = Get(name); seen && seen->text == text) return true;
    return false;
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
      if (const ui::Control* focus = pm.GetFocus()) seen[kFocus] = {true, 0, 0, focus->GetName()};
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
  static constexpr wchar_t kFocus[] = L"<focus>";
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
  // The real main window over a core, on screen. The windows that find the main window by
  // its class (the register window, the user card) need the program's own class name.
  CBoxMainWindow& OpenMainWindow(const wchar_t* className = L"ParvoloTestMainWindow") {
    // No account of an earlier test signs in by itself.
    foundation::SettingStore::Instance().SaveAccount(foundation::AccountSetting{});
    // The class of an earlier test's stand-in main window is not this window's.
    win::UnregisterClassW(className);
    games::ClientCoreSetup setup;
    setup.registry = registry.get();
    setup.engine.setDownloadSpeedLimit = [](std::int64_t) {};
    setup.engine.shutdown = [] {};
    setup.processNames = [] { return std::vector<std::wstring>(); };
    core = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), setup);
    window = std::make_unique<CBoxMainWindow>(core.get(), std::make_unique<RecordingPages>(pages),
                                              RecordingServices(services));
    window->SetWindowClassName(className);
    EXPECT_NE(window->CreateMainWindow(), nullptr);
    win::ShowWindow(window->GetHWND(), win::SW_SHOW);
    // Shown here: the delayed first show would bring the window forward again seconds later,
    // in the middle of the person's steps, taking the focus from an open menu (which closes).
    win::KillTimer(window->GetHWND(), TIMER_FIRST_SHOW);
    return *window;
  }
  std::wstring HeaderName() {
    ui::Control* name = window->Find(L"LoginUserNameButton");
    return name != nullptr && name->IsVisible() ? name->GetText() : L"";
  }
  // Types the account and the password into the login window with real keys; Enter moves
  // from the account to the password and then signs in.
  // Types the phone and a password, asks for a code and types the one the simulator sent
  // (empty when none came).
  std::string FillRegisterForm(Probe& probe, XWindowId form, const char* phone) {
    EXPECT_TRUE(probe.ClickOn(form, L"username"));
    test_support::TypeText(form, phone);
    EXPECT_TRUE(probe.ClickOn(form, L"password"));
    test_support::TypeText(form, "newpass99");
    EXPECT_TRUE(probe.ClickOn(form, L"getcode"));
    std::string code;
    for (int i = 0; i < 200 && code.empty(); ++i) {
      code = sim.Family<platform_sim::AccountFamily>()->PendingCode(phone);
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(probe.ClickOn(form, L"verificationcode"));
    test_support::TypeText(form, code);
    return code;
  }
  static void TypeSignIn(Probe& probe, XWindowId login, const std::string& account, const std::string& password) {
    ASSERT_TRUE(probe.ClickOn(login, L"nameEdit"));
    ASSERT_TRUE(test_support::TypeText(login, account));
    ASSERT_TRUE(test_support::PressKeys(login, "Return"));
    ASSERT_TRUE(test_support::TypeText(login, password));
    test_support::ScreenshotWindow(login, Shots() / "login-filled.png");
    ASSERT_TRUE(test_support::PressKeys(login, "Return"));
  }

  // Signs in through the login window that WM_SHOW_LOGIN opens; true once the header shows
  // the user.
  // `region`: the region option the person picks first (the account's region), or none.
  bool SignIn(const std::string& account, const std::string& password, const wchar_t* region = nullptr) {
    // No account kept from an earlier sign-in fills the form.
    foundation::SettingStore::Instance().SaveAccount(foundation::AccountSetting{});
    Probe probe({L"nameEdit", L"passwordEdit", L"loginButton", L"mainlandOp", L"hkOp"});
    std::thread person([&] {
      const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
      if (login) {
        if (region != nullptr) {
          EXPECT_TRUE(probe.ClickOn(*login, region));
        }
        TypeSignIn(probe, *login, account, password);
        EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
      }
      probe.EndRun();
    });
    win::SendMessageW(window->GetHWND(), foundation::WM_SHOW_LOGIN, 0, 0);
    person.join();
    return ServeUntil([&] { return !HeaderName().empty(); });
  }
  // Serves the UI thread while `person` acts, until it is done.
  static void ServeWhile(std::thread& person, std::atomic<bool>& done, std::chrono::milliseconds timeout = 60s) {
    ServeUntil([&] { return done.load(); }, timeout);
    person.join();
  }
  // Photographs the main window while the UI thread serves it.
  void ShootMainWindow(const wchar_t* className, const std::string& file) {
    std::atomic<bool> done{false};
    std::thread camera([&] {
      std::this_thread::sleep_for(500ms);
      if (const auto shown = test_support::FindWindowByClass(className))
        test_support::ScreenshotWindow(*shown, Shots() / file);
      done = true;
    });
    ServeWhile(camera, done);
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

TEST_F(AccountWindowsOnScreen, TheLoginWindowIsUsedWithTheKeyboardAlone) {
  CBoxMainWindow& main = OpenMainWindow();
  Probe probe({L"nameEdit", L"passwordEdit", L"loginButton"});
  std::thread person([&] {
    const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
    if (login) {
      probe.WaitShown(L"loginButton");
      // No click: the account box has the keyboard from the start.
      EXPECT_TRUE(probe.WaitFocus(L"nameEdit"));
      EXPECT_TRUE(test_support::TypeText(*login, kDemoPhone));
      EXPECT_TRUE(probe.WaitText(L"nameEdit", ui::FromUtf8(kDemoPhone)));
      EXPECT_TRUE(test_support::PressKeys(*login, "Tab"));
      EXPECT_TRUE(probe.WaitFocus(L"passwordEdit"));
      EXPECT_TRUE(test_support::TypeText(*login, kDemoPassword));
      EXPECT_TRUE(probe.WaitText(L"passwordEdit", ui::FromUtf8(kDemoPassword)));
      EXPECT_TRUE(probe.WaitText(L"nameEdit", ui::FromUtf8(kDemoPhone)));  // nothing typed into it
      EXPECT_TRUE(test_support::PressKeys(*login, "shift+Tab"));
      EXPECT_TRUE(probe.WaitFocus(L"nameEdit"));
      // On to the check box behind the password: a ring shows where the keyboard is.
      EXPECT_TRUE(test_support::PressKeys(*login, "Tab"));
      EXPECT_TRUE(probe.WaitFocus(L"passwordEdit"));
      EXPECT_TRUE(test_support::PressKeys(*login, "Tab"));
      EXPECT_TRUE(probe.WaitFocus(L"isSaveUsername"));
      std::this_thread::sleep_for(300ms);  // painted
      test_support::ScreenshotWindow(*login, Shots() / "login-keyboard-focus-ring.png");
      // Enter there presses the window's default button: 登录.
      EXPECT_TRUE(test_support::PressKeys(*login, "Return"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
    }
    probe.EndRun();  // ends the run when the window is still open
    EXPECT_TRUE(login);
  });
  win::SendMessageW(main.GetHWND(), foundation::WM_SHOW_LOGIN, 0, 0);
  person.join();
  ASSERT_TRUE(ServeUntil([&] { return !HeaderName().empty(); })) << "the header shows no user";
  EXPECT_EQ(core->User().loginName, kDemoPhone);
}

TEST_F(AccountWindowsOnScreen, ALongAccountStaysOnOneLineInsideItsBoxWithItsEndShown) {
  CBoxMainWindow& main = OpenMainWindow();
  Probe probe({L"nameEdit", L"passwordEdit", L"loginButton"});
  const std::string account = "player.with.a.very.long.name@example-mail-service.com";
  std::filesystem::path shot = Shots() / "login-long-account.png";
  std::thread person([&] {
    const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
    if (login) {
      probe.WaitShown(L"loginButton");
      EXPECT_TRUE(probe.WaitFocus(L"nameEdit"));
      EXPECT_TRUE(test_support::TypeText(*login, account));
      EXPECT_TRUE(probe.WaitText(L"nameEdit", ui::FromUtf8(account)));
      std::this_thread::sleep_for(300ms);  // painted
      EXPECT_TRUE(test_support::ScreenshotWindow(*login, shot));
      EXPECT_TRUE(test_support::PressKeys(*login, "Escape"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
    }
    probe.EndRun();
    EXPECT_TRUE(login);
  });
  win::SendMessageW(main.GetHWND(), foundation::WM_SHOW_LOGIN, 0, 0);
  person.join();
  // The box is 70,92 to 330,128 with its text between x 104 and 322 (the skin). Its black text
  // is nowhere below it nor in its right padding; the last characters (and the caret) stand
  // at the right end of the text area.
  constexpr std::uint32_t kWhite = 0xFFFFFFFF;
  EXPECT_EQ(test_support::CountPixelsUnlike(shot, 104, 130, 226, 10, kWhite, 96), 0) << "a second line";
  EXPECT_EQ(test_support::CountPixelsUnlike(shot, 104, 90, 226, 2, kWhite, 96), 0);
  const int right_end = test_support::CountPixelsUnlike(shot, 310, 96, 12, 28, kWhite, 96);
  EXPECT_GT(right_end, 10) << "the end of the text is not shown";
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
      const std::string code = FillRegisterForm(probe, *form, kNewPhone);
      EXPECT_FALSE(code.empty());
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

// How many windows of the class are on screen.
int WindowsOnScreen(const std::wstring& className) {
  std::string out;
  if (test_support::RunX({"xdotool", "search", "--onlyvisible", "--classname", "^" + ui::ToUtf8(className) + "$"}, &out) != 0)
    return 0;
  std::istringstream lines(out);
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ++count;
  return count;
}

TEST_F(AccountWindowsOnScreen, RegisteringFromTheHeaderThenSigningInShowsOneLoginWindowAtATime) {
  CBoxMainWindow& main = OpenMainWindow(foundation::kMainWindowClassName);
  Probe probe({L"username", L"password", L"verificationcode", L"getcode", L"registerButton", L"nameEdit",
               L"loginButton"});
  constexpr char kNewPhone[] = "13912345670";
  std::atomic<bool> done{false};
  int mostLoginWindows = 0;
  int loginWindowsOpened = 0;
  std::thread person([&] {
    const auto header = test_support::FindWindowByClass(foundation::kMainWindowClassName);
    std::optional<XWindowId> form;
    if (header) {
      std::this_thread::sleep_for(300ms);
      EXPECT_TRUE(test_support::ClickAt(*header, 840, 22));  // 注册
      form = test_support::FindWindowByClass(L"RegisterFrame");
    }
    if (form) {
      probe.WaitShown(L"registerButton");
      FillRegisterForm(probe, *form, kNewPhone);
      EXPECT_TRUE(probe.ClickOn(*form, L"registerButton"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"RegisterFrame"));
      // The login window that follows offers the new account; the register window's own
      // login request must not open a second one beside it.
      const auto login = test_support::FindWindowByClass(L"LoginFrameWnd");
      if (login) {
        ++loginWindowsOpened;
        probe.WaitShown(L"nameEdit");
        for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(100ms))
          mostLoginWindows = std::max(mostLoginWindows, WindowsOnScreen(L"LoginFrameWnd"));
        test_support::ScreenshotScreen(Shots() / "register-then-login.png");
        EXPECT_TRUE(probe.ClickOn(*login, L"loginButton"));
        EXPECT_TRUE(test_support::WaitWindowGone(L"LoginFrameWnd"));
        // Signed in: no login window comes back.
        for (auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(100ms))
          if (WindowsOnScreen(L"LoginFrameWnd") > 0) ++loginWindowsOpened;
      }
    }
    probe.EndRun();
    EXPECT_TRUE(form);
    done = true;
  });
  ServeWhile(person, done);
  ServeUntil([&] { return !HeaderName().empty(); });
  EXPECT_EQ(mostLoginWindows, 1);
  EXPECT_EQ(loginWindowsOpened, 1);
  EXPECT_EQ(core->User().status, 1);
  EXPECT_EQ(core->User().loginName, kNewPhone);
  EXPECT_EQ(HeaderName(), DisplayName(core->User()));
  // The pages are signed in as after any other sign-in: the web sign-in ran for the new user.
  EXPECT_FALSE(core->User().userId.empty());
  EXPECT_EQ(pages->webLoginUser, core->User().userId);
  EXPECT_EQ(&main, window.get());
}

TEST_F(AccountWindowsOnScreen, TheUserCardOpensFromTheFaceAndItsMenuFromItsButton) {
  OpenMainWindow(foundation::kMainWindowClassName);
  ASSERT_TRUE(SignIn(kDemoPhone, kDemoPassword)) << "the header shows no user";
  ui::Control* face = window->Find(L"LoginUserfaceBackButton");
  ASSERT_NE(dynamic_cast<CHotButton*>(face), nullptr) << "the face rests on a hot button";
  window->GetPaintManager().UpdateLayout();
  const ui::Rect facePlace = face->GetPos();
  ASSERT_FALSE(facePlace.IsEmpty());
  std::atomic<bool> done{false};
  std::optional<test_support::XGeometry> mainPlace, cardPlace, menuPlace;
  bool cardTopmost = false, closedByClickElsewhere = false, closedByEscape = false;
  std::atomic<bool> checkTopmost{false}, topmostChecked{false};
  std::thread person([&] {
    const auto header = test_support::FindWindowByClass(foundation::kMainWindowClassName);
    if (header) {
      mainPlace = test_support::WindowGeometry(*header);
      // The pointer rests on the face.
      test_support::MoveMouseTo(*header, (facePlace.left + facePlace.right) / 2 - 2, (facePlace.top + facePlace.bottom) / 2);
      std::this_thread::sleep_for(100ms);
      test_support::MoveMouseTo(*header, (facePlace.left + facePlace.right) / 2, (facePlace.top + facePlace.bottom) / 2);
    }
    const auto card = test_support::FindWindowByClass(L"PersonalWnd");
    if (card) {
      cardPlace = test_support::WindowGeometry(*card);
      // The main thread looks at the card while the pointer still holds it open.
      checkTopmost = true;
      test_support::WaitUntil([&] { return topmostChecked.load(); }, 10s, 20ms);
      std::this_thread::sleep_for(400ms);
      test_support::ScreenshotScreen(Shots() / "user-card.png");
      EXPECT_TRUE(test_support::ClickAt(*card, 270, 22));  // personButton
      if (auto menu = test_support::FindWindowByClass(L"UIMenuWnd", 10s)) {
        // The menu takes its size once it is open.
        test_support::WaitUntil([&] {
          menuPlace = test_support::WindowGeometry(*menu);
          return menuPlace && menuPlace->height == 75;
        }, 5s, 100ms);
        std::this_thread::sleep_for(400ms);
        test_support::ScreenshotScreen(Shots() / "user-card-menu.png");
        // A click elsewhere (on the card) closes the menu; the card stays under the pointer.
        EXPECT_TRUE(test_support::ClickAt(*card, 150, 165));
        closedByClickElsewhere = test_support::WaitWindowGone(L"UIMenuWnd", 10s);
        // Opened again, Escape closes it (the keyboard focus on the card).
        EXPECT_TRUE(test_support::ClickAt(*card, 270, 22));
        if (test_support::FindWindowByClass(L"UIMenuWnd", 10s)) {
          EXPECT_TRUE(test_support::PressKeys(*card, "Escape"));
          closedByEscape = test_support::WaitWindowGone(L"UIMenuWnd", 10s);
        }
        EXPECT_TRUE(test_support::ClickAt(*card, 270, 22));
        menu = test_support::FindWindowByClass(L"UIMenuWnd", 10s);
        EXPECT_TRUE(menu) << "the menu did not open again";
        // A press that comes before the menu takes input is lost: the person clicks again.
        bool gone = false;
        for (int attempt = 0; menu && attempt < 3 && !gone; ++attempt) {
          EXPECT_TRUE(test_support::ClickAt(*menu, 45, 12));  // 个人中心
          gone = test_support::WaitWindowGone(L"UIMenuWnd", 5s);
        }
        EXPECT_TRUE(gone);
      }
      EXPECT_TRUE(test_support::WaitWindowGone(L"PersonalWnd"));
    }
    done = true;
  });
  ServeUntil([&] {
    if (checkTopmost && !topmostChecked) {
      const PersonalInfoWnd* shown = dynamic_cast<CHotButton*>(face)->Card();
      cardTopmost = shown != nullptr && shown->IsTopmost();
      topmostChecked = true;
    }
    return done.load();
  }, 60s);
  person.join();
  ASSERT_TRUE(mainPlace);
  ASSERT_TRUE(cardPlace) << "no card from the face";
  // Right under the face, starting at its left edge (the face is far from the window's right edge).
  EXPECT_EQ(cardPlace->x, mainPlace->x + facePlace.left);
  EXPECT_EQ(cardPlace->y, mainPlace->y + facePlace.bottom);
  EXPECT_LE(cardPlace->x + cardPlace->width, mainPlace->x + mainPlace->width);
  EXPECT_EQ(cardPlace->width, 300);
  EXPECT_EQ(cardPlace->height, 180);
  EXPECT_TRUE(cardTopmost);
  ASSERT_TRUE(menuPlace) << "no personal menu from the card";
  EXPECT_EQ(menuPlace->width, 90);
  EXPECT_EQ(menuPlace->height, 75);
  EXPECT_TRUE(closedByClickElsewhere);
  EXPECT_TRUE(closedByEscape);
  // 个人中心 opened the user centre in the main page view.
  ServeUntil([&] { return !pages->mainLoads.empty() && pages->mainLoads.back().url.find("MyBox/index.aspx") != std::string::npos; }, 5s);
  ASSERT_FALSE(pages->mainLoads.empty());
  EXPECT_EQ(pages->mainLoads.back().tab, kTabGameLibrary);
  EXPECT_NE(pages->mainLoads.back().url.find("MyBox/index.aspx"), std::string::npos) << pages->mainLoads.back().url;
}

TEST_F(AccountWindowsOnScreen, AUserWithoutANicknameSetsOneFromTheHeadersButton) {
  OpenMainWindow(foundation::kMainWindowClassName);
  ASSERT_TRUE(SignIn(kDemoPhone, kDemoPassword)) << "the header shows no user";
  ui::Control* setName = window->Find(L"SetNameButton");
  ASSERT_NE(setName, nullptr);
  ASSERT_TRUE(setName->IsVisible()) << "13800138000 has no nickname: the header offers to set one";
  window->GetPaintManager().UpdateLayout();
  const ui::Rect place = setName->GetPos();
  ASSERT_FALSE(place.IsEmpty());
  ShootMainWindow(foundation::kMainWindowClassName, "header-set-nickname.png");
  Probe probe({L"inputEdit", L"okButton", L"tipsLabel"});
  std::atomic<bool> done{false};
  std::optional<test_support::XGeometry> nicknamePlace;
  std::uint32_t cornerPixel = 0, panelPixel = 0, outsidePixel = 0;
  std::thread person([&] {
    const auto header = test_support::FindWindowByClass(foundation::kMainWindowClassName);
    if (header) {
      EXPECT_TRUE(test_support::ClickAt(*header, (place.left + place.right) / 2, (place.top + place.bottom) / 2));
    }
    const auto form = test_support::FindWindowByClass(L"NickNameFrame");
    if (form) {
      nicknamePlace = test_support::WindowGeometry(*form);
      probe.WaitShown(L"okButton");
      std::this_thread::sleep_for(400ms);
      // The window is cut to its round panel: what lies outside is the screen behind it.
      const std::filesystem::path screen = Shots() / "nickname-on-screen.png";
      test_support::ScreenshotScreen(screen);
      if (nicknamePlace) {
        const int x = nicknamePlace->x, y = nicknamePlace->y;
        panelPixel = test_support::PngPixel(screen, x + 230, y + 80);
        cornerPixel = test_support::PngPixel(screen, x + 30, y + 30);
        outsidePixel = test_support::PngPixel(screen, x + 10, y + 10);
      }
      EXPECT_TRUE(probe.ClickOn(*form, L"inputEdit"));
      test_support::TypeText(*form, "帕沃洛01");
      std::this_thread::sleep_for(200ms);
      test_support::ScreenshotWindow(*form, Shots() / "nickname-typed.png");
      EXPECT_TRUE(probe.ClickOn(*form, L"okButton"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"NickNameFrame"));
    }
    probe.EndRun();
    EXPECT_TRUE(form);
    done = true;
  });
  ServeWhile(person, done);
  ServeUntil([&] { return HeaderName() == L"帕沃洛01"; }, 10s);
  EXPECT_EQ(HeaderName(), L"帕沃洛01");
  EXPECT_FALSE(setName->IsVisible());
  ASSERT_TRUE(nicknamePlace);
  EXPECT_EQ(panelPixel, 0xFFFFFFFFu) << std::hex << panelPixel;  // the white panel
  EXPECT_NE(cornerPixel, 0xFFFFFFFFu) << std::hex << cornerPixel;  // cut at the round corner
  EXPECT_NE(outsidePixel, 0xFFFFFFFFu) << std::hex << outsidePixel;
  const auto account = sim.Family<platform_sim::AccountFamily>()->FindAccount(kDemoPhone);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->nickname, "帕沃洛01");
  ShootMainWindow(foundation::kMainWindowClassName, "header-nickname-set.png");
}

// The nickname window's shadow is on screen only while a compositing manager blends its alpha:
// without one the margin around the panel shows what lies behind (no black frame), with one
// (xcompmgr) the soft shadow darkens it, and the window follows the compositor coming and going.
TEST_F(AccountWindowsOnScreen, TheNicknameWindowsShadowShowsOnlyOnACompositingScreen) {
  CBoxMainWindow& main = OpenMainWindow(foundation::kMainWindowClassName);
  Probe probe({L"inputEdit", L"okButton", L"closeButton"});
  const std::filesystem::path before = Shots() / "nickname-shadow-before.png";
  std::atomic<bool> beforeTaken{false};
  std::atomic<bool> done{false};
  struct Margin {
    bool open = false;
    int shadows = -1;                // shadow windows on screen
    std::vector<std::uint32_t> now;  // the margin's sample pixels
  };
  Margin plain, composited, plainAgain;
  std::vector<std::uint32_t> behind;
  std::optional<test_support::XGeometry> place;
  // Sample points in the 30-pixel margin around the panel (window coordinates).
  auto samples = [](const test_support::XGeometry& g) {
    return std::vector<std::pair<int, int>>{{10, 10}, {g.width / 2, 5}, {5, g.height / 2}, {g.width - 6, g.height / 2},
                                            {g.width / 2, g.height - 6}, {g.width / 2, 27}};
  };
  auto read = [&](const std::filesystem::path& png) {
    std::vector<std::uint32_t> pixels;
    for (const auto& [x, y] : samples(*place)) pixels.push_back(test_support::PngPixel(png, place->x + x, place->y + y));
    return pixels;
  };
  // Until the shadow windows on screen are as wanted and the margin shows what is wanted
  // (painted): the main window behind it, or the shadow darkening it next to the panel.
  auto look = [&](Margin& margin, const std::string& name, int shadowsWanted) {
    const std::filesystem::path png = Shots() / name;
    margin.open = test_support::WaitUntil(
        [&] {
          margin.shadows = WindowsOnScreen(L"UIShadow");
          if (margin.shadows != shadowsWanted || !test_support::ScreenshotScreen(png)) return false;
          margin.now = read(png);
          return shadowsWanted == 0 ? margin.now == behind : margin.now.back() != behind.back();
        },
        30s, 100ms);
  };
  std::thread person([&] {
    const auto header = test_support::FindWindowByClass(foundation::kMainWindowClassName);
    const auto mainPlace = header ? test_support::WindowGeometry(*header) : std::nullopt;
    // The main window painted (its dark body over the white screen).
    if (mainPlace) {
      EXPECT_TRUE(test_support::WaitUntil(
          [&] {
            return test_support::ScreenshotScreen(before) &&
                   (test_support::PngPixel(before, mainPlace->x + mainPlace->width / 2,
                                           mainPlace->y + mainPlace->height / 2) & 0xFFFFFF) < 0x404040;
          },
          30s, 200ms));
    }
    beforeTaken = true;
    const auto form = header ? test_support::FindWindowByClass(L"NickNameFrame") : std::nullopt;
    if (form) {
      place = test_support::WindowGeometry(*form);
      probe.WaitShown(L"okButton");
    }
    if (place) {
      behind = read(before);
      look(plain, "nickname-shadow-no-compositor.png", 0);
      {
        test_support::StartedProgram compositor("/usr/bin/xcompmgr", {}, {}, root.path() / "xcompmgr");
        look(composited, "nickname-shadow-compositor.png", 1);
      }  // the compositor ends
      look(plainAgain, "nickname-shadow-compositor-gone.png", 0);
      EXPECT_TRUE(probe.ClickOn(*form, L"closeButton"));
      EXPECT_TRUE(test_support::WaitWindowGone(L"NickNameFrame"));
    }
    probe.EndRun();
    done = true;
  });
  ServeUntil([&] { return beforeTaken.load(); }, 30s);
  std::string nickname;
  OpenNicknameWindow(main.GetHWND(), UserRecord{}, &nickname);
  ServeWhile(person, done);
  ASSERT_TRUE(place) << "no nickname window";
  ASSERT_EQ(behind.size(), samples(*place).size());
  // Without a compositor: no shadow window, the margin is the main window behind it.
  EXPECT_TRUE(plain.open);
  EXPECT_EQ(plain.shadows, 0);
  EXPECT_EQ(plain.now, behind);
  // With one: the shadow is on screen; the margin is darker next to the panel, never black.
  EXPECT_TRUE(composited.open) << "the shadow did not come with the compositor";
  EXPECT_EQ(composited.shadows, 1);
  ASSERT_EQ(composited.now.size(), behind.size());
  for (std::size_t i = 0; i < behind.size(); ++i) EXPECT_NE(composited.now[i] & 0xFFFFFF, 0u) << i;
  const std::uint32_t nearPanel = composited.now.back();
  EXPECT_NE(nearPanel, behind.back()) << std::hex << nearPanel << " behind " << behind.back();
  // The compositor gone: the shadow goes with it.
  EXPECT_TRUE(plainAgain.open) << "the shadow stayed without the compositor";
  EXPECT_EQ(plainAgain.shadows, 0);
  EXPECT_EQ(plainAgain.now, behind);
}

TEST_F(AccountWindowsOnScreen, ATraditionalAccountsSignInTurnsTheTextsTraditional) {
  test_support::PlaceStringLibrary(PARVOLO_MORVANE, "Morvane.so");
  platform_sim::SimAccount account;
  account.cellphone = "13800138111";
  account.password_digest = webservices::Md5Hex(kDemoPassword);
  account.nickname = "港島玩家";
  account.user_type = 2;
  platform_sim::UserCentreUser centre;
  centre.points = 88;
  ASSERT_FALSE(platform_sim::AddSignInUser(sim, account, centre).empty());
  OpenMainWindow();
  EXPECT_EQ(window->Find(L"boxnametext")->GetText(), L"帕沃洛游戏平台");
  EXPECT_EQ(window->Find(L"languageType")->GetText(), L"简体版");
  ShootMainWindow(L"ParvoloTestMainWindow", "header-simplified.png");
  ASSERT_TRUE(SignIn("13800138111", kDemoPassword, L"hkOp")) << "the header shows no user";
  EXPECT_EQ(window->Find(L"boxnametext")->GetText(), L"帕沃洛遊戲平台");
  EXPECT_EQ(window->Find(L"languageType")->GetText(), L"繁体版");
  ASSERT_FALSE(services->skinFolders.empty());
  EXPECT_EQ(services->skinFolders.back(), L"skin2\\");
  EXPECT_EQ(CLingotta().GetLanguageType(), kLanguageTraditional);
  ShootMainWindow(L"ParvoloTestMainWindow", "header-traditional.png");
  // A mainland account turns it back.
  window->Logout();
  ASSERT_TRUE(SignIn(kDemoPhone, kDemoPassword, L"mainlandOp"));
  EXPECT_EQ(window->Find(L"boxnametext")->GetText(), L"帕沃洛游戏平台");
  EXPECT_EQ(services->skinFolders.back(), L"skin\\");
}

}  // namespace
}  // namespace client_ui
