/*
 * Tests the registration window against simulated account services: two pure checks on account and
 * password text, then a real window that asks for a verification code and registers through
 * requests run on a worker. The countdown counter is shared by every RegisterFrame, so the fixture
 * resets it before creating each window. Field checks answer at once and send nothing; requests
 * are seen as bodies received at the account service URL. A finished registration leaves
 * registered, the account and the password digest on the window and sends WM_SHOW_LOGIN to the
 * main window.
 */
#include "ui/account/register_frame.h"

#include <gtest/gtest.h>

#include "foundation/detached_thread.h"
#include "foundation/main_window_messages.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "webservices/service_settings.h"
#include "tests/ui/account/window_driver.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_window.h"
#include "webservices/account_requests.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::Serve;
using test_support::WindowDriver;

// Kind 2 is an 11-digit number with an accepted prefix, 1 an email with a dotted domain, 0
// anything else. 179 is refused while 170 and 178 pass; ten or twelve digits, a trailing newline,
// a localhost domain, an empty local part and non-ASCII text all give 0.
TEST(RegisterChecks, AccountKind) {
  struct {
    const wchar_t* text;
    int kind;
  } cases[] = {
      {L"13812345678", 2}, {L"17912345678", 0}, {L"17012345678", 2}, {L"17812345678", 2},
      {L"17|12345678", 2}, {L"1381234567", 0},  {L"138123456789", 0}, {L"player@parvolo.test", 1},
      {L"first.last@mail.example.cn", 1}, {L"player@localhost", 0}, {L"@parvolo.test", 0},
      {L"", 0}, {L"玩家@例子.中国", 0}, {L"a\"}@x.cn", 0}, {L"13812345678\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisterFrame::AccountKind(c.text), c.kind) << c.text;
}

// Returns 1 only for 8 to 20 characters with at least one letter and one digit; printable ASCII
// symbols pass, but a space, tab or non-ASCII character refuses it all. 20 characters pass, 21
// fail.
TEST(RegisterChecks, CheckPassword) {
  struct {
    const wchar_t* text;
    int result;
  } cases[] = {
      {L"abcdefgh", 0},  {L"12345678", 0}, {L"abcd1234", 1}, {L"ab1", 0},
      {L"a1!@#$%^&*()_+-=", 1}, {L"abcdefghij1234567890", 1}, {L"abcdefghij12345678901", 0},
      {L"abcd 1234", 0}, {L"密码abcd1234", 0}, {L"abcd1234\t", 0}, {L"", 0},
      {L"A1`~[]{}:;\"',.<>/?\\|", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisterFrame::CheckPassword(c.text), c.result) << c.text;
}

class RegisterWindow : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
    // CountdownCounter returns a reference to the shared count, so without this reset a countdown
    // from an earlier test would carry over.
    RegisterFrame::CountdownCounter() = 59;
    ASSERT_NE(window.Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
    hwnd = window.GetHWND();
  }
  void TearDown() override { test_support::StopSimulatedServices(sim); }
  bool Closed() { return !win::IsWindow(hwnd); }
  // Collects, in order, the body of each request the simulator received at the account service;
  // tests count them to see whether the window sent anything.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const auto& r : sim.RequestsTo(webservices::kAccountServiceUrl)) bodies.push_back(r.body);
    return bodies;
  }

  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
  RegisterFrame window;
  WindowDriver d{window};
  win::HWND hwnd = nullptr;
};

// SetNextCode fixes the code the simulator issues, so typing 424242 completes the registration.
TEST_F(RegisterWindow, APhoneRegistrationWithItsCodeSucceedsAndGoesToTheLogin) {
  EXPECT_EQ(d.As<ui::Edit>(L"username")->GetTipValue(), L"手机号或邮箱");
  auto* accounts = sim.Family<platform_sim::AccountFamily>();
  accounts->SetNextCode("424242");
  d.Type(L"username", L"13912345678");
  d.Type(L"password", L"newpass99");
  d.Click(L"getcode");
  // The code request runs on a worker, so the test waits for the simulator to receive its body
  // before checking the disabled button and the phone notice.
  ASSERT_TRUE(Serve([&] { return Bodies().size() == 1u; }));  // sent by a worker
  EXPECT_FALSE(d.Control(L"getcode")->IsEnabled());
  EXPECT_TRUE(d.Shown(L"codeIcon"));
  EXPECT_EQ(d.Text(L"codePlace"), L"手机");
  EXPECT_EQ(d.Text(L"gotoCheck"), L"注意查收");
  EXPECT_FALSE(d.Control(L"gotoCheck")->IsEnabled());
  ASSERT_EQ(Bodies().size(), 1u);
  EXPECT_NE(Bodies()[0].find("13912345678"), std::string::npos);
  d.Type(L"verificationcode", L"424242");
  d.Click(L"registerButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_TRUE(window.registered);
  EXPECT_EQ(window.registeredAccount, "13912345678");
  // registeredPassword is the MD5 hex of the typed password, and the Login below proves the
  // account was created with that digest.
  EXPECT_EQ(window.registeredPassword, webservices::Md5Hex("newpass99"));
  ASSERT_TRUE(main.PumpUntilMessage(foundation::WM_SHOW_LOGIN));
  EXPECT_EQ(main.Find(foundation::WM_SHOW_LOGIN)->wparam, 0u);
  // The new account signs in with the digest the window handed back.
  webservices::ClientRequest::UserBasicDataResponse user;
  EXPECT_EQ(webservices::ClientRequest::Login("13912345678", window.registeredPassword, user), 1);
}

TEST_F(RegisterWindow, AnEmailCodeOffersTheMailbox) {
  test_support::ScopedRecordingShell shell;
  d.Type(L"username", L"new@mail.example.cn");
  d.Type(L"password", L"newpass99");
  d.Click(L"getcode");
  EXPECT_EQ(d.Text(L"codePlace"), L"邮箱");
  EXPECT_EQ(d.Text(L"gotoCheck"), L"去查收");
  ASSERT_TRUE(d.Control(L"gotoCheck")->IsEnabled());
  EXPECT_EQ(d.As<ui::Label>(L"gotoCheck")->GetTextColor(), 0xFF1D8DBAu);
  d.Click(L"gotoCheck");
  ASSERT_EQ(shell->Opened().size(), 1u);
  EXPECT_EQ(shell->Opened()[0], L"http://mail.mail.example.cn");
}

struct CodeCase {
  const char* name;
  const wchar_t* account;
  const wchar_t* password;
  const wchar_t* accountError;   // null: none shown
  const wchar_t* passwordError;  // null: none shown
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class AskingForACode : public RegisterWindow, public testing::WithParamInterface<CodeCase> {};

// Each case is refused by the checks run when getcode is clicked: no request, getcode still
// enabled, and only the expected tips shown.
TEST_P(AskingForACode, IsRefusedBesideTheFieldWithoutARequest) {
  const CodeCase& c = GetParam();
  // Skipping empty texts avoids the click that Type makes, so that field is never focused.
  if (*c.account) d.Type(L"username", c.account);
  if (*c.password) d.Type(L"password", c.password);
  d.Click(L"getcode");
  EXPECT_TRUE(Bodies().empty());
  EXPECT_TRUE(d.Control(L"getcode")->IsEnabled());
  EXPECT_EQ(d.Shown(L"accountTip"), c.accountError != nullptr);
  if (c.accountError) {
    EXPECT_EQ(d.Text(L"accountTip"), c.accountError);
    EXPECT_EQ(d.As<ui::Edit>(L"username")->GetNormalImage(), L"file='LoginFrame/erroredit.png'");
  }
  EXPECT_EQ(d.Shown(L"passwordTip"), c.passwordError != nullptr);
  if (c.passwordError) {
    EXPECT_EQ(d.Text(L"passwordTip"), c.passwordError);
  }
}

const wchar_t kEmptyName[] = L"用户名不能为空";
const wchar_t kBadPassword[] = L"密码由8~20位数字及字母组成";

INSTANTIATE_TEST_SUITE_P(
    Fields, AskingForACode,
    testing::Values(CodeCase{"EmptyAccount", L"", L"newpass99", kEmptyName, nullptr},
                    CodeCase{"EmptyPassword", L"13912345678", L"", nullptr, kBadPassword},
                    CodeCase{"LettersOnly", L"13912345678", L"abcdefgh", nullptr, kBadPassword},
                    CodeCase{"DigitsOnly", L"13912345678", L"12345678", nullptr, kBadPassword},
                    CodeCase{"SqlInPassword", L"13912345678", L"x' OR '1'='1", nullptr, kBadPassword}),
    [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// Each check runs when its edit loses focus, here by clicking the next field; typing clears the
// tip, and a valid account restores the normal edit image.
TEST_F(RegisterWindow, LeavingTheFieldsChecksThem) {
  d.Click(L"username");
  d.Click(L"password");  // leaves the empty account
  EXPECT_EQ(d.Text(L"accountTip"), kEmptyName);
  EXPECT_FALSE(d.Shown(L"passwordTip"));  // no password check without an account
  d.Type(L"username", L"not-an-account");
  EXPECT_FALSE(d.Shown(L"accountTip"));  // focus clears it
  d.Click(L"password");
  EXPECT_EQ(d.Text(L"accountTip"), L"邮箱或手机号格式错误");
  d.Retype(L"username", L"13912345678");
  d.Click(L"password");
  EXPECT_FALSE(d.Shown(L"accountTip"));
  EXPECT_EQ(d.As<ui::Edit>(L"username")->GetNormalImage(), L"file='LoginFrame/normaledit.png'");
  d.Type(L"password", L"short1");
  d.Click(L"verificationcode");
  EXPECT_EQ(d.Text(L"passwordTip"), kBadPassword);
}

// An account already in the simulator makes the service refuse, and its message fills errorTip
// while the code notice is hidden.
TEST_F(RegisterWindow, ARejectionShowsTheServiceMessageOrTheFieldErrors) {
  auto* accounts = sim.Family<platform_sim::AccountFamily>();
  platform_sim::SimAccount taken;
  taken.cellphone = "13912345678";
  taken.password_digest = webservices::Md5Hex("other999");
  accounts->AddAccount(taken);
  d.Type(L"username", L"13912345678");
  d.Type(L"password", L"newpass99");
  d.Type(L"verificationcode", L"123456");
  d.Click(L"registerButton");
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }));
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(d.Shown(L"errorTip"));
  EXPECT_EQ(d.Text(L"errorTip"), L"账号已存在");
  EXPECT_FALSE(d.Shown(L"codeIcon"));
  EXPECT_FALSE(window.registered);

  // Empty fields are not checked by the window; their rejection marks the fields.
  d.Retype(L"username", L"");
  d.Retype(L"password", L"");
  d.Click(L"registerButton");
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }));
  EXPECT_EQ(Bodies().size(), 1u);  // the request layer refuses an empty account itself
  EXPECT_EQ(d.Text(L"accountTip"), kEmptyName);
  // These field errors come from the refusal, not from the window's own checks, and this password
  // wording differs from kBadPassword.
  EXPECT_EQ(d.Text(L"passwordTip"), L"密码由8~20位英文、数字、符号组成");
}

// A dropped connection ends the request without any message, so no error shows and the window
// stays open.
TEST_F(RegisterWindow, NoReplyShowsNothingAndKeepsTheWindow) {
  platform_sim::ScriptedReply drop;
  drop.delivery = platform_sim::Delivery::DropConnection;
  drop.use = platform_sim::ScriptUse::Always;
  sim.Script(webservices::kAccountServiceUrl, drop);
  d.Type(L"username", L"13912345678");
  d.Type(L"password", L"newpass99");
  d.Type(L"verificationcode", L"123456");
  d.Click(L"registerButton");
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }));
  EXPECT_FALSE(Closed());
  EXPECT_FALSE(d.Shown(L"errorTip"));
  EXPECT_FALSE(window.registered);
}

// Each tick shows the current count on getcode, then decrements it: ten ticks from 59 show 59 down
// to 50 and leave 49. A tick at 0 restores the text, enables the button and resets the count to
// 59.
TEST_F(RegisterWindow, TheCountdownIsSharedAndEndsEnabled) {
  for (int second = 59; second >= 50; --second) {
    win::SendMessageW(hwnd, win::WM_TIMER, TIMER_REGISTER_COUNTDOWN, 0);
    ASSERT_EQ(d.Text(L"getcode"), std::to_wstring(second) + L"秒后重新获取");
  }
  EXPECT_EQ(RegisterFrame::CountdownCounter(), 49);
  RegisterFrame::CountdownCounter() = 0;
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_REGISTER_COUNTDOWN, 0);
  EXPECT_EQ(d.Text(L"getcode"), L"获取验证码");
  EXPECT_TRUE(d.Control(L"getcode")->IsEnabled());
  EXPECT_EQ(RegisterFrame::CountdownCounter(), 59);
}

TEST_F(RegisterWindow, TheLoginLinkClosesAndAsksForTheLoginWindow) {
  d.Click(L"login");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_FALSE(window.registered);
  EXPECT_TRUE(main.PumpUntilMessage(foundation::WM_SHOW_LOGIN));
}

// The edits cap input at 64, 20 and 8 characters, and the truncated text does not register or
// close the window.
TEST_F(RegisterWindow, HostileInputStaysInsideTheEditLimits) {
  d.Type(L"username", std::wstring(300, L'1') + L"\x01\x7f");
  EXPECT_EQ(d.Text(L"username").size(), 64u);
  d.Type(L"password", std::wstring(40, L'a'));
  EXPECT_EQ(d.Text(L"password").size(), 20u);
  d.Type(L"verificationcode", L"{\"a\":1}&requestCode=001030");
  EXPECT_EQ(d.Text(L"verificationcode").size(), 8u);
  d.Click(L"registerButton");
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }));
  EXPECT_FALSE(window.registered);
  EXPECT_FALSE(Closed());
}

// The request runs on a worker: a slow service leaves the window answering its input, and
// the reply, once there, is shown.
TEST_F(RegisterWindow, ASlowReplyLeavesTheWindowResponsive) {
  platform_sim::ScriptedReply slow;
  slow.body = R"({"responseCode":0,"message":"验证码错误"})";
  // Held until released; a click that waited for it would wait out the request's total time.
  slow.held = true;
  constexpr auto kTransferTimeout = 20s;
  test_support::UseShortTimeouts(kTransferTimeout);
  sim.Script(webservices::kAccountServiceUrl, slow);
  d.Type(L"username", L"13912345678");
  d.Type(L"password", L"newpass99");
  d.Type(L"verificationcode", L"123456");
  const auto clicked = std::chrono::steady_clock::now();
  d.Click(L"registerButton");
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, kTransferTimeout / 2);  // the click did not wait
  EXPECT_TRUE(window.Busy());
  // registerButton stays disabled until the worker's result has been handled.
  EXPECT_FALSE(d.Control(L"registerButton")->IsEnabled());
  d.Retype(L"verificationcode", L"654321");  // typing goes on meanwhile
  EXPECT_EQ(d.Text(L"verificationcode"), L"654321");
  // The reply is released while the window is open, so its message must reach errorTip and the
  // button must be enabled again once Busy clears.
  sim.ReleaseHeldReplies();
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }, 30s));
  EXPECT_TRUE(d.Control(L"registerButton")->IsEnabled());
  EXPECT_EQ(d.Text(L"errorTip"), L"验证码错误");
  EXPECT_FALSE(Closed());
}

// Closed while its request runs: the worker's reply to the gone window is dropped, and
// nothing of the window is touched by it.
TEST_F(RegisterWindow, ClosingWhileTheRequestRunsDropsTheReply) {
  platform_sim::ScriptedReply slow;
  slow.body = R"({"responseCode":0,"message":"验证码错误"})";
  slow.held = true;  // until the window is closed
  test_support::UseShortTimeouts(20s);
  sim.Script(webservices::kAccountServiceUrl, slow);
  d.Type(L"username", L"13912345678");
  d.Type(L"password", L"newpass99");
  d.Type(L"verificationcode", L"123456");
  d.Click(L"registerButton");
  ASSERT_TRUE(window.Busy());
  d.Click(L"closeButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  // Waiting for the body makes sure the request is held in the simulator before the release, so
  // the release answers this request.
  ASSERT_TRUE(Serve([&] { return Bodies().size() == 1u; }));
  // The reply comes and is dropped: its worker ends and nothing reaches a window.
  sim.ReleaseHeldReplies();
  // Once the worker has ended nothing more can be posted, so the checks on registered and
  // WM_SHOW_LOGIN are final.
  ASSERT_TRUE(foundation::WaitForDetachedThreads(30s));
  test_support::PumpPending();
  EXPECT_FALSE(window.registered);
  EXPECT_EQ(main.Count(foundation::WM_SHOW_LOGIN), 0);
}

}  // namespace
}  // namespace client_ui
