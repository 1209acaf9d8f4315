/*
 * Drives the login window against simulated account services and checks what it sends, what it
 * shows and what it hands to the login callback. The LoginWindow fixture starts the simulator,
 * seeds a phone account and a mail account that demands a verification code, and opens a settings
 * store. Open then builds the window, wires its callback into Handed and wraps it in a
 * WindowDriver, so Open must run before SignIn, Settled or any driver call. Parameterised suites
 * reuse the fixture for server replies, remembered accounts and languages, and one plain test
 * covers the window's static helpers. TearDown destroys the window, waits for login workers and
 * only then stops the simulator.
 */
#include "ui/account/login_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "foundation/main_window_messages.h"
#include "language/lingotta.h"
#include "platform/win/message_box.h"
#include "tests/support/string_libraries.h"
#include "platform/win/window_manager.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "webservices/service_settings.h"
#include "tests/ui/account/window_driver.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_dialogs.h"
#include "ui/account/account_window.h"
#include "webservices/account_requests.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::Serve;
using test_support::WindowDriver;

// Both seeded accounts share kPassword, but the simulator holds only its Md5Hex digest, so a test
// can check that the raw password never appears in a request.
constexpr char kPhone[] = "13800138000";
constexpr char kMail[] = "player@parvolo.test";
constexpr char kPassword[] = "secret123";

// What the login callback saw, from the worker thread.
struct Handed {
  // Guards records, because the callback appends from a worker thread while the test thread calls
  // Count and First.
  std::mutex lock;
  std::vector<UserRecord> records;
  void Add(const UserRecord& user) {
    std::lock_guard guard(lock);
    records.push_back(user);
  }
  size_t Count() {
    std::lock_guard guard(lock);
    return records.size();
  }
  // Returns a copy so nothing refers into the vector once the lock drops; callers check Count
  // first, because front on an empty vector is undefined.
  UserRecord First() {
    std::lock_guard guard(lock);
    return records.front();
  }
};

class LoginWindow : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    // A fatal failure here makes gtest skip the test body, so no test runs without a started
    // simulator.
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
    // The user-centre values 2680 and 3 reappear as points and level in the handed record, which
    // shows they were fetched before the hand-over.
    platform_sim::SimAccount phone;
    phone.cellphone = kPhone;
    phone.password_digest = webservices::Md5Hex(kPassword);
    phone.nickname = "Walker";
    phone.exp = 120;
    platform_sim::UserCentreUser centre;
    centre.points = 2680;
    centre.level = 3;
    centre.vip_type = 0;
    // Only the phone account's id is kept; tests compare handed records and delayed reply bodies
    // against it.
    userId = platform_sim::AddSignInUser(sim, phone, centre);
    platform_sim::SimAccount mail;
    mail.email = kMail;
    mail.password_digest = webservices::Md5Hex(kPassword);
    // With verify_new_machines set, a mail sign-in stops at the verification-code view instead of
    // closing the window.
    mail.verify_new_machines = true;
    platform_sim::AddSignInUser(sim, mail, {});
    store = std::make_unique<foundation::SettingStore>(L"C:\\setting.ini");
    // The string libraries where the language library looks for them.
    test_support::PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
    // LoginWindowLanguage deletes Morvane.so again in one case to open the window without that
    // library.
    test_support::PlaceStringLibrary(PARVOLO_TEST_MORVANE, "Morvane.so");
  }
  void TearDown() override {
    // The window goes first, then workers still in flight are awaited, and the simulator they talk
    // to is stopped last.
    window.reset();
    EXPECT_TRUE(WaitForLoginWorkers(10s));
    test_support::StopSimulatedServices(sim);
  }

  WindowDriver& Open(bool autoLogin = false) {
    window = std::make_unique<CLoginFrameWnd>(*store);
    // The callback captures this, so the fixture must outlive every login worker; TearDown waits
    // for them for that reason.
    window->SetLoginCallback([this](const UserRecord& user) { handed.Add(user); });
    // The flag is set before Create because, in the SavedAccount cases, an auto sign-in starts
    // with no click at all.
    window->autoLoginRequested = autoLogin;
    EXPECT_NE(window->Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
    // The handle is kept apart from the window object so Closed still answers after the window is
    // destroyed or reset.
    hwnd = window->GetHWND();
    driver = std::make_unique<WindowDriver>(*window);
    return *driver;
  }
  bool Closed() { return !win::IsWindow(hwnd); }
  void SignIn(const std::string& account, const std::string& password) {
    driver->Retype(L"nameEdit", ui::FromUtf8(account));
    driver->Retype(L"passwordEdit", ui::FromUtf8(password));
    driver->Click(L"loginButton");
  }
  // Served until the window left the signing-in view (or closed).
  bool Settled() {
    // Checks the close first, because driver queries on a destroyed window would be meaningless.
    return Serve([&] { return Closed() || !driver->Shown(L"loginingInterfaceLayout"); });
  }

  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
  std::unique_ptr<foundation::SettingStore> store;
  std::unique_ptr<CLoginFrameWnd> window;
  std::unique_ptr<WindowDriver> driver;
  win::HWND hwnd = nullptr;
  Handed handed;
  std::string userId;
};

TEST_F(LoginWindow, ARightPasswordHandsTheFullRecordOverAndCloses) {
  Open();
  SignIn(kPhone, kPassword);
  // The window closing is the sign that the hand-over ran; the record is read only after that.
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  ASSERT_EQ(handed.Count(), 1u);
  const UserRecord user = handed.First();
  EXPECT_EQ(user.status, 1);
  EXPECT_EQ(user.loginName, kPhone);
  EXPECT_EQ(user.userId, userId);
  EXPECT_EQ(user.password, webservices::Md5Hex(kPassword));
  EXPECT_EQ(user.points, 2680);  // fetched before the hand-over
  EXPECT_EQ(user.level, 3);
  EXPECT_EQ(user.vip, 1);
  // The login carried the account and the digest, never the password itself.
  const auto requests = sim.RequestsTo(webservices::kAccountServiceUrl);
  ASSERT_FALSE(requests.empty());
  const std::string login(requests.front().body.begin(), requests.front().body.end());
  // The login body must contain the constant 001030, which the delayed-reply tests also use to
  // match the login request.
  EXPECT_NE(login.find("001030"), std::string::npos);
  EXPECT_NE(login.find(kPhone), std::string::npos);
  EXPECT_NE(login.find(webservices::Md5Hex(kPassword)), std::string::npos);
  // Every request to the account service is checked, not only the login, so a later call carrying
  // the raw password would also fail.
  for (const auto& request : requests) {
    const std::string body(request.body.begin(), request.body.end());
    EXPECT_EQ(body.find(kPassword), std::string::npos);
  }
  // The form's account is kept with the digest, protected in the file.
  EXPECT_EQ(store->Account().userName, ui::FromUtf8(kPhone));
  EXPECT_EQ(store->Account().passWord, ui::FromUtf8(webservices::Md5Hex(kPassword)));
}

struct ReplyCase {
  const char* name;
  const char* account;
  const char* password;
  std::string scriptedBody;  // empty: the simulator's own answer
  // A dropped connection must produce kNetwork, while every bad reply below produces kWrong.
  bool dropConnection;
  const wchar_t* error;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class LoginReplies : public LoginWindow, public testing::WithParamInterface<ReplyCase> {};

TEST_P(LoginReplies, ShowTheFormErrorAndSignNobodyIn) {
  const ReplyCase& c = GetParam();
  // The simulator is scripted only when a case overrides it; ScriptUse::Always makes each request
  // to the URL get the same reply.
  if (!c.scriptedBody.empty() || c.dropConnection) {
    platform_sim::ScriptedReply reply;
    reply.body = c.scriptedBody;
    if (c.dropConnection) reply.delivery = platform_sim::Delivery::DropConnection;
    reply.use = platform_sim::ScriptUse::Always;
    sim.Script(webservices::kAccountServiceUrl, reply);
  }
  WindowDriver& d = Open();
  SignIn(c.account, c.password);
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(d.Shown(L"loginInterfaceLayout"));
  EXPECT_TRUE(d.Shown(L"errorTipLabel"));
  EXPECT_EQ(d.Text(L"errorTipLabel"), c.error);
  // While the error tip shows, both option checkboxes are hidden; clicking an edit brings them
  // back.
  EXPECT_FALSE(d.Shown(L"isSaveUsername"));
  EXPECT_FALSE(d.Shown(L"isAutologin"));
  EXPECT_EQ(handed.Count(), 0u);
  // Status 1 marks a signed-in record, as in the successful test, so the window's own record must
  // not carry it after a failure.
  EXPECT_NE(window->User().status, 1);
  // Focus on an edit takes the error away again.
  d.Click(L"nameEdit");
  EXPECT_FALSE(d.Shown(L"errorTipLabel"));
  EXPECT_TRUE(d.Shown(L"isSaveUsername"));
}

// One message covers wrong passwords, unknown accounts and every malformed reply, so the form
// alone cannot tell these causes apart.
const wchar_t kWrong[] = L"输入的账号或密码有误";
const wchar_t kNetwork[] = L"网络访问失败，请检查网络";

// The lambda turns each case name into the test name, and PrintTo keeps failure output to that
// same name.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginReplies,
    testing::Values(
        ReplyCase{"WrongPassword", kPhone, "wrong999", "", false, kWrong},
        ReplyCase{"UnknownAccount", "13900000000", kPassword, "", false, kWrong},
        ReplyCase{"NeitherPhoneNorMail", "玩家一号", kPassword, "", false, kWrong},
        ReplyCase{"LockedAccount", kPhone, kPassword,
                  R"({"responseCode":12,"message":"账号已锁定"})", false, kWrong},
        ReplyCase{"SignedInWithoutUserRecord", kPhone, kPassword,
                  R"({"responseCode":1,"message":"ok","data":{}})", false, kWrong},
        ReplyCase{"UserRecordOfWrongType", kPhone, kPassword,
                  R"({"responseCode":1,"data":{"user":"张三"}})", false, kWrong},
        ReplyCase{"CodeOfWrongType", kPhone, kPassword, R"({"responseCode":[1],"data":[]})",
                  false, kWrong},
        ReplyCase{"NotJson", kPhone, kPassword, "<html>502</html>", false, kWrong},
        ReplyCase{"NetworkDown", kPhone, kPassword, "", true, kNetwork}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(LoginWindow, EmptyFieldsAreRefusedBeforeAnyRequest) {
  WindowDriver& d = Open();
  // An empty name is refused first; with the name filled, an empty password is refused next, and
  // neither step reaches the simulator.
  d.Click(L"loginButton");
  EXPECT_EQ(d.Text(L"errorTipLabel"), L"用户名不能为空");
  SignIn(kPhone, "");
  EXPECT_EQ(d.Text(L"errorTipLabel"), L"密码不能为空");
  EXPECT_TRUE(d.Shown(L"loginInterfaceLayout"));
  EXPECT_TRUE(sim.RequestsTo(webservices::kAccountServiceUrl).empty());
}

TEST_F(LoginWindow, HostileTextIsCutToTheEditLimitsAndRefused) {
  WindowDriver& d = Open();
  // Control characters never reach the text; the edits stop at their limits.
  d.Type(L"nameEdit", L"1380013\x01\x1b\t8000" + std::wstring(200, L'9'));
  // Trace: the control characters drop out, leaving the 11 characters 13800138000, then 53 of the
  // 200 nines fill the edit to 64.
  EXPECT_EQ(d.Text(L"nameEdit").size(), 64u);
  EXPECT_EQ(d.Text(L"nameEdit").substr(0, 11), L"13800138000");
  // Quotes and SQL-like text must travel as plain data; the test needs only the ordinary rejection
  // and no hand-over.
  d.Retype(L"nameEdit", L"a\"},\"password\":\"x'; DROP TABLE users;--@x.cn");
  d.Retype(L"passwordEdit", std::wstring(100, L'p'));
  // The password edit stops at 32 characters.
  EXPECT_EQ(d.Text(L"passwordEdit").size(), 32u);
  d.Click(L"loginButton");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(d.Text(L"errorTipLabel"), kWrong);
  EXPECT_EQ(handed.Count(), 0u);
}

TEST_F(LoginWindow, InvalidUtf8PastedIntoTheSettingsNeverSignsIn) {
  foundation::AccountSetting saved;
  saved.userName = ui::FromUtf8("\xff\xfe\xc3(13800138000");
  saved.passWord = L"\x7f\x01";
  // Because the account is remembered, the window fills the form from the store, so a click sends
  // these undecodable values unchanged.
  saved.isRemeberMe = true;
  store->SaveAccount(saved);
  WindowDriver& d = Open();
  d.Click(L"loginButton");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(d.Text(L"errorTipLabel"), kWrong);
  EXPECT_EQ(handed.Count(), 0u);
}

TEST_F(LoginWindow, AVerificationCodeDemandOpensTheCodeViewAndTheRightCodeSignsIn) {
  WindowDriver& d = Open();
  SignIn(kMail, kPassword);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(d.Shown(L"verifyCodeLayout"));
  EXPECT_EQ(d.Text(L"passportLabel"), L"pl****@parvolo.test");
  EXPECT_EQ(d.Text(L"codePlace"), L"邮箱");
  EXPECT_EQ(d.Text(L"gotoCheck"), L"去查收");
  // sendCode stays disabled during the resend countdown, which the phone test drives tick by tick.
  EXPECT_FALSE(d.Control(L"sendCode")->IsEnabled());

  auto* accounts = sim.Family<platform_sim::AccountFamily>();
  const std::string first = accounts->PendingCode(kMail);
  // A pending code proves one was issued before the wrong code is typed.
  ASSERT_FALSE(first.empty());
  d.Type(L"codeEdit", L"000000");
  d.Click(L"loginOK");
  ASSERT_TRUE(Serve([&] { return d.Shown(L"errorTip"); }));
  EXPECT_EQ(d.Text(L"errorTip"), L"邮箱验证码不正确");
  // After a wrong code, loginOK shows 确定 again and sendCode is enabled and shows 获取验证码, so the
  // user can ask for a new code at once.
  EXPECT_EQ(d.Text(L"loginOK"), L"确定");
  EXPECT_TRUE(d.Control(L"sendCode")->IsEnabled());
  EXPECT_EQ(d.Text(L"sendCode"), L"获取验证码");
  EXPECT_EQ(handed.Count(), 0u);

  // A new code, then the right one.
  accounts->SetNextCode("135790");
  d.Click(L"sendCode");
  // Sending a new code shows correctIcon and clears the old error before anything is typed.
  EXPECT_TRUE(d.Shown(L"correctIcon"));
  EXPECT_FALSE(d.Shown(L"errorTip"));
  EXPECT_EQ(d.Text(L"loginOK"), L"立即登录");
  d.Retype(L"codeEdit", L"135790");
  d.Click(L"loginOK");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  ASSERT_EQ(handed.Count(), 1u);
  EXPECT_EQ(handed.First().loginName, kMail);
}

TEST_F(LoginWindow, ThePhoneCodeViewMasksTheNumberAndCountsDown) {
  auto* accounts = sim.Family<platform_sim::AccountFamily>();
  platform_sim::SimAccount phone = *accounts->FindAccount(kPhone);
  phone.verify_new_machines = true;
  // The copy is re-added with verify_new_machines set, so the phone sign-in also stops at the code
  // view.
  accounts->AddAccount(phone);
  WindowDriver& d = Open();
  SignIn(kPhone, kPassword);
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(d.Shown(L"verifyCodeLayout"));
  // Worked: the 11-digit number keeps 138 and 000, with six stars in between.
  EXPECT_EQ(d.Text(L"passportLabel"), L"138******000");
  EXPECT_EQ(d.Text(L"codePlace"), L"手机");
  EXPECT_EQ(d.Text(L"gotoCheck"), L"注意查收");
  EXPECT_FALSE(d.Control(L"gotoCheck")->IsEnabled());
  // Each WM_TIMER is sent straight to the window, so no real timer runs; the ticks count from 59
  // down to 1, and the 60th tick restores the button.
  for (int second = 59; second >= 1; --second) {
    win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CODE_COUNTDOWN, 0);
    ASSERT_EQ(d.Text(L"sendCode"), std::to_wstring(second) + L"秒后重新获取");
    ASSERT_FALSE(d.Control(L"sendCode")->IsEnabled());
  }
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CODE_COUNTDOWN, 0);
  EXPECT_EQ(d.Text(L"sendCode"), L"获取验证码");
  EXPECT_TRUE(d.Control(L"sendCode")->IsEnabled());
  // After the last tick the count is 59 again, the value the first tick displayed.
  EXPECT_EQ(window->Countdown(), 59);
}

TEST_F(LoginWindow, ASlowReplyAfterTheWindowClosedStillReachesTheCallback) {
  WindowDriver& d = Open();
  platform_sim::ScriptedReply delayed;
  delayed.held = true;  // until the window is gone
  test_support::UseShortTimeouts(20s);
  delayed.content_type = "application/json; charset=utf-8";
  delayed.body = R"({"responseCode":1,"data":{"user":{"Userid":")" + userId +
                 R"(","Usernickname":"Walker","Uesrtype":1}}})";
  // body_contains matches only requests that carry the login constant checked in the first test.
  delayed.body_contains = "001030";
  sim.Script(webservices::kAccountServiceUrl, delayed);
  SignIn(kPhone, kPassword);
  EXPECT_TRUE(d.Shown(L"loginingInterfaceLayout"));
  // Cancel returns the form to view, but the held request stays open.
  d.Click(L"loginCancle");
  EXPECT_TRUE(d.Shown(L"loginInterfaceLayout"));
  d.Click(L"closeButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  // The window object is destroyed before the reply is released, so the hand-over must reach the
  // callback with no window left.
  window.reset();
  sim.ReleaseHeldReplies();
  ASSERT_TRUE(WaitForLoginWorkers(20s));
  ASSERT_EQ(handed.Count(), 1u);
  EXPECT_EQ(handed.First().userId, userId);
  EXPECT_EQ(handed.First().status, 1);
}

TEST_F(LoginWindow, ARejectionAfterTheWindowClosedIsDropped) {
  platform_sim::ScriptedReply delayed;
  delayed.held = true;  // until the window is gone
  test_support::UseShortTimeouts(20s);
  delayed.body = R"({"responseCode":3,"message":"密码错误"})";
  sim.Script(webservices::kAccountServiceUrl, delayed);
  Open();
  SignIn(kPhone, "wrong999");
  // The handle is destroyed directly, without going through the close button, while the rejection
  // is still held.
  win::DestroyWindow(hwnd);
  window.reset();
  // Waiting for the request proves the login was really sent; without it the test could pass with
  // no request made at all.
  ASSERT_TRUE(sim.WaitForRequests(1, 20s));
  sim.ReleaseHeldReplies();
  ASSERT_TRUE(WaitForLoginWorkers(20s));
  // Pending messages are pumped so any late notice has had its chance to reach the callback before
  // the count is checked.
  test_support::PumpPending();
  EXPECT_EQ(handed.Count(), 0u);
}

struct RememberCase {
  const char* name;
  bool storedRemember;
  bool storedAuto;
  bool openerAsks;
  bool editsFilled;
  // This is true only in the case where the account is remembered, auto login is stored and the
  // opener asks for it.
  bool signsInBySelf;
};

void PrintTo(const RememberCase& c, std::ostream* os) { *os << c.name; }

class SavedAccount : public LoginWindow, public testing::WithParamInterface<RememberCase> {};

TEST_P(SavedAccount, FillsTheFormAndSignsInBySelfOnlyWhenBothAsk) {
  const RememberCase& c = GetParam();
  foundation::AccountSetting saved;
  saved.userName = ui::FromUtf8(kPhone);
  saved.passWord = ui::FromUtf8(webservices::Md5Hex(kPassword));
  saved.isRemeberMe = c.storedRemember;
  saved.isAutoLogin = c.storedAuto;
  store->SaveAccount(saved);
  WindowDriver& d = Open(c.openerAsks);
  // The edits are filled exactly when the stored account is remembered.
  EXPECT_EQ(d.Text(L"nameEdit").empty(), !c.editsFilled);
  EXPECT_EQ(d.Selected(L"isSaveUsername"), c.storedRemember);
  // Auto login is shown selected only when remember is selected as well.
  EXPECT_EQ(d.Selected(L"isAutologin"), c.storedRemember && c.storedAuto);
  if (c.signsInBySelf) {
    // The stored digest is sent unchanged.
    ASSERT_TRUE(Serve([&] { return Closed(); }));
    EXPECT_EQ(handed.Count(), 1u);
  } else {
    test_support::PumpPending();
    EXPECT_TRUE(d.Shown(L"loginInterfaceLayout"));
    // No request at all proves that no auto sign-in started behind the form.
    EXPECT_TRUE(sim.RequestsTo(webservices::kAccountServiceUrl).empty());
    if (c.editsFilled) {
      // A remembered form still signs in with one click when auto login does not apply.
      d.Click(L"loginButton");
      ASSERT_TRUE(Serve([&] { return Closed(); }));
      EXPECT_EQ(handed.Count(), 1u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Remembered, SavedAccount,
    testing::Values(RememberCase{"RememberedAndAutoAsked", true, true, true, true, true},
                    RememberCase{"RememberedAutoNotAsked", true, true, false, true, false},
                    RememberCase{"RememberedNoAuto", true, false, true, true, false},
                    RememberCase{"NotRemembered", false, false, true, false, false}),
    [](const testing::TestParamInfo<RememberCase>& info) { return std::string(info.param.name); });

TEST_F(LoginWindow, TheTwoOptionsFollowEachOtherAndAreSavedAtLogin) {
  WindowDriver& d = Open();
  ASSERT_FALSE(d.Selected(L"isSaveUsername"));
  d.Click(L"isAutologin");  // checks both
  EXPECT_TRUE(d.Selected(L"isSaveUsername"));
  EXPECT_TRUE(d.Selected(L"isAutologin"));
  EXPECT_TRUE(window->Account().isRemeberMe);
  EXPECT_TRUE(window->Account().isAutoLogin);
  // Unchecking remember also clears auto login, on screen and in the window's account.
  d.Click(L"isSaveUsername");  // unchecks both
  EXPECT_FALSE(d.Selected(L"isSaveUsername"));
  EXPECT_FALSE(d.Selected(L"isAutologin"));
  EXPECT_FALSE(window->Account().isAutoLogin);
  // Checking auto again checks both, and a successful login writes both flags to the store.
  d.Click(L"isAutologin");
  SignIn(kPhone, kPassword);
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_TRUE(store->Account().isRemeberMe);
  EXPECT_TRUE(store->Account().isAutoLogin);
}

TEST_F(LoginWindow, EnterMovesToThePasswordAndSignsIn) {
  WindowDriver& d = Open();
  d.Type(L"nameEdit", ui::FromUtf8(kPhone));
  d.Key(ui::VK_RETURN);
  // The first Enter only moves focus; it must not submit the half-filled form.
  EXPECT_TRUE(d.Control(L"passwordEdit")->IsFocused());
  for (wchar_t ch : std::wstring(L"secret123"))
    win::PostMessageW(hwnd, ui::WM_CHAR, static_cast<ui::WPARAM>(ch), 0);
  d.Key(ui::VK_RETURN);
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_EQ(handed.Count(), 1u);
}

TEST_F(LoginWindow, AnAccountOfTheOtherRegionSignsInAndShowsTheNotice) {
  auto* accounts = sim.Family<platform_sim::AccountFamily>();
  platform_sim::SimAccount phone = *accounts->FindAccount(kPhone);
  // User type 2 is set while the language is Simplified and mainlandOp is selected; CheckRegion(2,
  // true, false) gives 2 in the static test.
  phone.user_type = 2;
  accounts->AddAccount(phone);
  CLingotta().ChangeLanguage(kLanguageSimplified);
  WindowDriver& d = Open(false);
  EXPECT_TRUE(d.Selected(L"mainlandOp"));
  EXPECT_EQ(d.Text(L"loginButton"), L"立即登录");
  SignIn(kPhone, kPassword);
  ASSERT_TRUE(Serve([&] { return d.Shown(L"shiftAccountVerLayout"); }));
  EXPECT_EQ(d.Text(L"registerPlace"), L"香港");
  // With the close button hidden, the notice can only be left through shiftAccountOk.
  EXPECT_FALSE(d.Shown(L"closeButton"));
  EXPECT_FALSE(d.Shown(L"loginInterfaceLayout"));
  // The account's language is stored and the texts follow it.
  EXPECT_EQ(CLingotta().GetLanguageType(), kLanguageTraditional);
  EXPECT_EQ(d.Text(L"loginButton"), L"立即登錄");
  EXPECT_EQ(handed.Count(), 1u);  // signed in already
  d.Click(L"shiftAccountOk");
  EXPECT_TRUE(Serve([&] { return Closed(); }));
}

TEST_F(LoginWindow, RegisterAsksTheOpenerAndCloses) {
  WindowDriver& d = Open();
  d.Click(L"registerName");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_TRUE(window->registerRequested);
}

TEST_F(LoginWindow, TheHandOverSendsTheRecordToTheMainWindowBeforeTheWindowHearsOfIt) {
  // A message number chosen by the test; the handler reads wparam as a pointer to the UserRecord
  // and copies the userId out during the call.
  constexpr win::UINT kTakeRecord = win::WM_USER + 77;
  std::vector<std::string> taken;
  main.onMessage = [&](const test_support::Received& got) {
    if (got.message == kTakeRecord)
      taken.push_back(reinterpret_cast<const UserRecord*>(got.wparam)->userId);
  };
  // Built by hand instead of Open, so SendRecordTo takes the callback's place.
  window = std::make_unique<CLoginFrameWnd>(*store);
  window->SetLoginCallback(SendRecordTo(main.hwnd, kTakeRecord));
  ASSERT_NE(window->Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
  hwnd = window->GetHWND();
  driver = std::make_unique<WindowDriver>(*window);
  SignIn(kPhone, kPassword);
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0], userId);
}

struct LanguageCase {
  const char* name;
  LanguageType language;
  bool simplifiedLibraryThere;
  const wchar_t* remember;  // 1000
  const wchar_t* login;     // 1002
  const wchar_t* signUp;    // 1005
  const wchar_t* regionOption;
  // The number of message boxes expected while the window opens: 6 when the simplified library is
  // missing, otherwise none.
  int failureBoxes;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LoginWindowLanguage : public LoginWindow, public testing::WithParamInterface<LanguageCase> {};

TEST_P(LoginWindowLanguage, TheTextsAndTheRegionComeFromTheLanguageLibrary) {
  const LanguageCase& c = GetParam();
  // Removing the library for the Simplified language makes each text lookup fail.
  if (!c.simplifiedLibraryThere) std::filesystem::remove(test_support::StringLibraryFolder() / "Morvane.so");
  CLingotta().ChangeLanguage(c.language);
  std::vector<std::wstring> boxes;
  // The presenter is replaced only around Open: it answers IDOK, records each text, and is
  // restored so that later code shows real boxes.
  const auto old = win::SetMessageBoxPresenter(
      [&](win::HWND, const std::wstring& text, const std::wstring&, win::UINT) {
        boxes.push_back(text);
        return win::IDOK;
      });
  WindowDriver& d = Open();
  win::SetMessageBoxPresenter(old);
  EXPECT_EQ(d.Text(L"accounttext"), c.remember);
  EXPECT_EQ(d.Text(L"loginButton"), c.login);
  EXPECT_EQ(d.Text(L"registerName"), c.signUp);
  EXPECT_TRUE(d.Selected(c.regionOption));
  ASSERT_EQ(static_cast<int>(boxes.size()), c.failureBoxes);
  // Each recorded box must carry the same resource-load failure text.
  for (const std::wstring& text : boxes) EXPECT_EQ(text, L"加载资源文件失败！");
}

INSTANTIATE_TEST_SUITE_P(
    , LoginWindowLanguage,
    testing::Values(
        LanguageCase{"Traditional", kLanguageTraditional, true, L"記住賬號", L"立即登錄", L"註冊通行證", L"hkOp", 0},
        LanguageCase{"Simplified", kLanguageSimplified, true, L"记住账号", L"立即登录", L"注册通行证", L"mainlandOp", 0},
        // Without its string library each text asks in a box and the skin's texts stay.
        LanguageCase{"SimplifiedWithoutItsLibrary", kLanguageSimplified, false, L"记住账号", L"登 录",
                     L"立即注册", L"mainlandOp", 6}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST(LoginWindowTexts, ShortVersionAndRegionAndMask) {
  // These exact outputs, including the trailing dot for two-digit parts, pin the cutting rule;
  // inputs with fewer parts come back unchanged.
  EXPECT_EQ(CLoginFrameWnd::ShortVersion(L"2.1.0.5"), L"2.1.0");
  EXPECT_EQ(CLoginFrameWnd::ShortVersion(L"12.34.56.78"), L"12.34.");
  EXPECT_EQ(CLoginFrameWnd::ShortVersion(L"7"), L"7");
  EXPECT_EQ(CLoginFrameWnd::ShortVersion(L"1.2"), L"1.2");
  struct {
    int type;
    bool mainland, hk;
    int want;
  } regions[] = {{1, true, false, 0}, {1, false, true, 1}, {0, false, true, 1},
                 {2, true, false, 2}, {2, false, true, 0}, {5, true, false, 0}};
  for (const auto& r : regions)
    EXPECT_EQ(CLoginFrameWnd::CheckRegion(r.type, r.mainland, r.hk), r.want) << r.type;
  EXPECT_EQ(CLoginFrameWnd::MaskedAccount(L"13800138000", L""), L"138******000");
  EXPECT_EQ(CLoginFrameWnd::MaskedAccount(L"ab@x.cn", L""), L"ab****@x.cn");
  // A two-character account still gets six stars after it.
  EXPECT_EQ(CLoginFrameWnd::MaskedAccount(L"12", L""), L"12******");
  // A 32-character input passes through unchanged and any other input is hashed, which is why a
  // stored digest can be sent as it is.
  EXPECT_EQ(LoginDigest(std::string(32, 'a')), std::string(32, 'a'));
  EXPECT_EQ(LoginDigest("abc"), webservices::Md5Hex("abc"));
}

}  // namespace
}  // namespace client_ui
