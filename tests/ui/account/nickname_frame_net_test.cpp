/*
 * Tests the nickname window against simulated account services: first a pure character check, then
 * a real window created over a recording main window and driven by posted clicks and keystrokes.
 * The fixture registers one simulated account and gives its id and password digest to the window
 * before creating it, so every save is made as that user. Saves run on a worker, so tests wait
 * with Serve on Closed or Busy and then pump pending messages before checking. Results are read
 * from the simulator's stored nickname and received requests, from the main window's recorded
 * messages, and from the window's controls.
 */
#include "ui/account/nickname_frame.h"

#include <gtest/gtest.h>

#include "foundation/detached_thread.h"
#include "foundation/main_window_messages.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "webservices/service_settings.h"
#include "tests/ui/account/window_driver.h"
#include "tools/platform-sim/account_users.h"
#include "webservices/account_requests.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::Serve;
using test_support::WindowDriver;

// The accepted alphabet is ASCII letters and digits plus CJK characters up to 龥 (U+9FA5); the pair
// starting at U+9FA6, one past it, is refused, as are spaces, tabs, punctuation and fullwidth
// letters. The empty string passes here, so the window must refuse emptiness itself.
TEST(NicknameCharacters, OnlyDigitsLettersAndCommonChinese) {
  struct {
    const wchar_t* text;
    bool valid;
  } cases[] = {{L"", true},          {L"小帕2026", true},   {L"Walker", true},
               {L"小 帕", false},    {L"小帕!", false},     {L"a\tb", false},
               {L"ｗａｌｋ", false}, {L"龥一", true},       {L"\x9FA6\x4E00", false},
               {L"'; DROP", false},  {L"{\"a\":1}", false}, {L"\x1F600", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidNickname(c.text), c.valid) << c.text;
}

class NicknameWindow : public testing::Test {
 protected:
  // Services start and timeouts shorten before any request can run, and the account exists before
  // Create, so the window already holds its user when it opens.
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
    platform_sim::SimAccount account;
    account.cellphone = "13800138000";
    account.password_digest = webservices::Md5Hex("secret123");
    userId = sim.Family<platform_sim::AccountFamily>()->AddAccount(account);
    window.user.userId = userId;
    window.user.password = account.password_digest;
    ASSERT_NE(window.Create(main.hwnd), nullptr);
    hwnd = window.GetHWND();
  }
  void TearDown() override { test_support::StopSimulatedServices(sim); }
  bool Closed() { return !win::IsWindow(hwnd); }
  std::string SavedNickname() {
    return sim.Family<platform_sim::AccountFamily>()->FindUser(userId)->nickname;
  }

  // Members are destroyed in reverse order, so the simulator outlives both windows, and the driver
  // binds to the window declared just before it.
  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
  CNickNameFrame window;
  WindowDriver d{window};
  win::HWND hwnd = nullptr;
  std::string userId;
};

// knownAtMessage copies what onSaved reported when WM_NICKNAME_SET reached the main window, so it
// equals the nickname only if the callback ran before the message.
TEST_F(NicknameWindow, AGoodNicknameIsSavedAndAnnounced) {
  EXPECT_EQ(d.Text(L"tipsLabel"), L"由2-8个中文、数字、字母组成，设置后不能修改");
  std::string told;
  std::string knownAtMessage;
  window.onSaved = [&](const std::string& nickname) { told = nickname; };
  main.onMessage = [&](const test_support::Received& got) {
    if (got.message == foundation::WM_NICKNAME_SET) knownAtMessage = told;
  };
  test_support::LogCapture log;
  d.Type(L"inputEdit", L"星海旅人12");
  d.Click(L"okButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_EQ(window.GetNickname(), "星海旅人12");
  EXPECT_EQ(SavedNickname(), "星海旅人12");
  EXPECT_EQ(main.Count(foundation::WM_NICKNAME_SET), 1);
  EXPECT_EQ(knownAtMessage, "星海旅人12");
  EXPECT_EQ(log.Count("nickname saved: user " + userId), 1) << log.Text();
}

// One refused save per case: requested says whether any request reaches the account service, and a
// non-null shown is the error expected in tipsLabel.
struct RefusedCase {
  const char* name;
  std::wstring typed;
  const wchar_t* shown;  // null: the hint stays
  bool requested;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedNickname : public NicknameWindow, public testing::WithParamInterface<RefusedCase> {};

// Three case names script the service before typing; every other case must be refused by the
// window before any request is sent.
TEST_P(RefusedNickname, KeepsTheWindowOpen) {
  const RefusedCase& c = GetParam();
  if (std::string(c.name) == "ServiceRefuses") {
    platform_sim::ScriptedReply refuse;
    refuse.body = R"({"responseCode":12,"message":"含有敏感字符"})";
    sim.Script(webservices::kAccountServiceUrl, refuse);
  } else if (std::string(c.name) == "NoReply") {
    platform_sim::ScriptedReply drop;
    drop.delivery = platform_sim::Delivery::DropConnection;
    drop.use = platform_sim::ScriptUse::Always;
    sim.Script(webservices::kAccountServiceUrl, drop);
  } else if (std::string(c.name) == "ReplyWithoutCode") {
    platform_sim::ScriptedReply odd;
    odd.body = R"({"message":1})";
    sim.Script(webservices::kAccountServiceUrl, odd);
  }
  d.Type(L"inputEdit", c.typed);
  d.Click(L"okButton");
  // Busy clears when the worker ends, but its result arrives as posted messages, so PumpPending
  // runs them before the checks.
  ASSERT_TRUE(Serve([&] { return !window.Busy(); }));  // the request runs on a worker
  test_support::PumpPending();
  EXPECT_FALSE(Closed());
  EXPECT_EQ(main.Count(foundation::WM_NICKNAME_SET), 0);
  EXPECT_EQ(sim.RequestsTo(webservices::kAccountServiceUrl).empty(), !c.requested);
  // An error switches the hint to its error style: icon shown, a fixed colour and position for the
  // label, and the error background on the edit.
  if (c.shown != nullptr) {
    EXPECT_EQ(d.Text(L"tipsLabel"), c.shown);
    EXPECT_TRUE(d.Shown(L"validationIco"));
    EXPECT_EQ(d.As<ui::Label>(L"tipsLabel")->GetTextColor(), 0xFFFF0000u);
    EXPECT_EQ(d.Control(L"tipsLabel")->GetFloatPos(), (ui::Rect{140, 170, 400, 184}));
    EXPECT_EQ(d.As<ui::Edit>(L"inputEdit")->GetNormalImage(),
              L"file = 'editinputmid.png' source='0,80,260,120' corner = '4,4,4,4'");
  } else {
    EXPECT_EQ(d.Text(L"tipsLabel"), L"由2-8个中文、数字、字母组成，设置后不能修改");
    EXPECT_FALSE(d.Shown(L"validationIco"));
  }
  EXPECT_TRUE(window.GetNickname().empty());
}

const wchar_t kLength[] = L"昵称在2至8个字符之间";
const wchar_t kRefused[] = L"昵称已被占用或含有敏感字符";

// The cases show the order of checks: emptiness, then length, then characters. 'a';--' has five
// characters, so its bad ones leave the hint unchanged, while forty '!' fail on length; in
// \x01\x02帕 the control characters are dropped, leaving one character.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNickname,
    testing::Values(RefusedCase{"Empty", L"", L"昵称不能为空", false},
                    RefusedCase{"OneCharacter", L"帕", kLength, false},
                    RefusedCase{"NineCharacters", L"一二三四五六七八九", kLength, false},
                    RefusedCase{"WithASpace", L"星海 旅人", nullptr, false},
                    RefusedCase{"SqlText", L"a';--", nullptr, false},
                    RefusedCase{"ControlCharactersDropped", L"\x01\x02帕", kLength, false},
                    RefusedCase{"OverLongAndOdd", std::wstring(40, L'!'), kLength, false},
                    RefusedCase{"ServiceRefuses", L"星海旅人", kRefused, true},
                    RefusedCase{"NoReply", L"星海旅人", kRefused, true},
                    RefusedCase{"ReplyWithoutCode", L"星海旅人", kRefused, true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A slow service: the window goes on answering while the worker waits; closed meanwhile,
// the reply is dropped and the main window hears nothing.
TEST_F(NicknameWindow, ASlowReplyLeavesTheWindowResponsiveAndClosingDropsIt) {
  // The held reply is released only after the window has closed, so one test covers both a window
  // that answers while a request waits and a reply for a window that is gone.
  platform_sim::ScriptedReply slow;
  slow.body = R"({"responseCode":1,"message":""})";
  // Held until the window is closed; a click that waited for it would wait out the
  // request's total time.
  slow.held = true;
  constexpr auto kTransferTimeout = 20s;
  // With a 20s transfer timeout the held request stays pending throughout; a click returning in
  // under half of it shows the request is not run on the window's thread.
  test_support::UseShortTimeouts(kTransferTimeout);
  slow.use = platform_sim::ScriptUse::Always;
  sim.Script(webservices::kAccountServiceUrl, slow);
  d.Type(L"inputEdit", L"星海旅人");
  const auto clicked = std::chrono::steady_clock::now();
  d.Click(L"okButton");
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, kTransferTimeout / 2);  // the click did not wait
  EXPECT_TRUE(window.Busy());
  d.Retype(L"inputEdit", L"旅人");  // the window still takes input
  EXPECT_EQ(d.Text(L"inputEdit"), L"旅人");
  d.Click(L"okButton");  // a second save waits for the first
  d.Click(L"closeButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  // The reply comes and is dropped: its worker ends and nothing reaches a window.
  sim.ReleaseHeldReplies();
  // Waiting for the detached worker makes the later counts final; otherwise it could still post
  // after the checks.
  ASSERT_TRUE(foundation::WaitForDetachedThreads(30s));
  test_support::PumpPending();
  EXPECT_EQ(sim.RequestsTo(webservices::kAccountServiceUrl).size(), 1u);
  EXPECT_EQ(main.Count(foundation::WM_NICKNAME_SET), 0);
  EXPECT_TRUE(window.GetNickname().empty());
}

TEST_F(NicknameWindow, TheShadowFollowsTheWindowAndEscapeClosesBoth) {
  CShadowWnd* shadow = window.Shadow();
  ASSERT_NE(shadow, nullptr);
  const win::HWND shadowHwnd = shadow->GetHWND();
  EXPECT_EQ(shadow->GetExStyle() & WS_EX_LAYERED, WS_EX_LAYERED);
  window.CenterWindow();
  const ui::Rect r = window.GetWindowRect();
  EXPECT_EQ(shadow->GetWindowRect(), r);
  // The region of the window leaves the shadow's band outside.
  EXPECT_EQ(window.Region().rect, (ui::Rect{30, 30, r.Width() - 29, r.Height() - 29}));
  // It paints once on the first tick after a size change.
  EXPECT_TRUE(shadow->IsDirty());
  // One size change with two ticks gives one paint: the first paints and clears the dirty flag,
  // the second finds nothing to do.
  win::SendMessageW(shadowHwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  win::SendMessageW(shadowHwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  EXPECT_EQ(shadow->PaintCount(), 1);
  EXPECT_TRUE(shadow->HasPicture());
  window.MoveWindow({r.left + 40, r.top + 25, r.right + 40, r.bottom + 25});
  EXPECT_EQ(shadow->GetWindowRect(), (ui::Rect{r.left + 40, r.top + 25, r.right + 40, r.bottom + 25}));
  // Escape destroys both windows and Shadow() then returns null; nothing was saved, so no request
  // was sent.
  d.Key(ui::VK_ESCAPE);
  ASSERT_TRUE(Serve([&] { return Closed() && !win::IsWindow(shadowHwnd); }));
  EXPECT_EQ(window.Shadow(), nullptr);
  EXPECT_TRUE(sim.RequestsTo(webservices::kAccountServiceUrl).empty());
}

// Offsets from the window's top-left: 100,50 is in the caption band, 408,52 over the close button,
// which stays clickable, and 100,130 below the band.
TEST_F(NicknameWindow, TheCaptionDragsExceptOverButtons) {
  const ui::Rect r = window.GetWindowRect();
  auto hit = [&](int x, int y) {
    return win::SendMessageW(hwnd, ui::WM_NCHITTEST, 0, ui::MakePointParam(r.left + x, r.top + y));
  };
  EXPECT_EQ(hit(100, 50), ui::HTCAPTION);   // the title
  EXPECT_EQ(hit(408, 52), ui::HTCLIENT);    // the close button
  EXPECT_EQ(hit(100, 130), ui::HTCLIENT);   // below the caption band
}

// Without a shadow image the window keeps its dirty flag and its paint count stays at zero
// whatever the timer does.
TEST(ShadowWindow, WithoutAnImageItNeverPaints) {
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  auto* shadow = new CShadowWnd;
  const win::HWND hwnd = shadow->Create(nullptr, L"", ui::WS_POPUP | ui::WS_VISIBLE, WS_EX_LAYERED);
  ASSERT_NE(hwnd, nullptr);
  shadow->MoveWindow({0, 0, 100, 100});
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  EXPECT_EQ(shadow->PaintCount(), 0);
  EXPECT_TRUE(shadow->IsDirty());
  win::DestroyWindow(hwnd);  // deletes the object
  EXPECT_EQ(ui::WindowBase::FromHandle(hwnd), nullptr);
}

}  // namespace
}  // namespace client_ui
