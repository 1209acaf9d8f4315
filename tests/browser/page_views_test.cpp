// Page views, the browser manager and the main page view's hooks without an on-screen host:
// no engine runs, so creation is refused and the holders keep a record of what they were
// asked to load.
#include <gtest/gtest.h>

#include <memory>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/browser_manager.h"
#include "browser/my_game_info_browser.h"
#include "browser/page_trust.h"
#include "platform/ui/native_host.h"
#include "tests/browser/main_window_stand_in.h"
#include "tests/support/box_answers.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_shell.h"
#include "tests/support/recording_window.h"

namespace browser {
namespace {

using browser_test::MainWindowStandIn;

TEST(BrowserManagerTest, TheFirstRegistrationOfANameStaysAndIsNotPutBackAfterItsRemoval) {
  std::vector<std::string> calls;
  {
    BoxMainFrameBrowser first;
    BoxMainFrameBrowser second;
    first.AddSchemeCallBakcHandler("twice", [&](const char* p) { calls.push_back(std::string("first ") + p); });
    second.AddSchemeCallBakcHandler("twice", [&](const char* p) { calls.push_back(std::string("second ") + p); });
    GetBrowserManager()->FindSchemeCallback("twice")("x");
    first.Destroy();
    EXPECT_FALSE(GetBrowserManager()->HasSchemeCallback("twice"));
  }
  EXPECT_EQ(calls, std::vector<std::string>{"first x"});
}

TEST(BrowserManagerTest, DeleteThenDestroyRemovesTheNameTwiceWithoutHarm) {
  BoxMainFrameBrowser view;
  view.AddSchemeCallBakcHandler("once", [](const char*) {});
  view.DeleteSchemeCallBakcHandler("once");
  EXPECT_FALSE(GetBrowserManager()->HasSchemeCallback("once"));
  view.Destroy();
  view.Destroy();  // nothing left to release
  EXPECT_EQ(view.GetStartupURL(), std::string());
}

TEST(PageViewTest, WithoutAnEngineCreationIsRefusedAndTheLoadsAreRecorded) {
  MainWindowStandIn main_window;
  const auto holders_before = GetBrowserManager()->Holders().size();
  {
    BoxMainFrameBrowser view;
    view.SetStartupURL("http://127.0.0.1:1/home.html");
    view.Create(main_window.hwnd);
    ASSERT_NE(view.holder, nullptr);
    EXPECT_FALSE(view.holder->IsCreated());
    EXPECT_EQ(view.GetBrowserHwnd(), nullptr);
    EXPECT_EQ(GetBrowserManager()->Holders().size(), holders_before + 1);
    EXPECT_EQ(view.holder->Headless().startup_url, "http://127.0.0.1:1/home.html");

    view.LoadPage(3, "http://127.0.0.1:1/shop.html");
    EXPECT_EQ(view.tab, 3);
    EXPECT_TRUE(view.loadRequested);
    view.LoadPage(2, "");  // nothing loads, the tab stays
    EXPECT_EQ(view.tab, 3);
    EXPECT_EQ(view.holder->Headless().LastUrl(), "http://127.0.0.1:1/shop.html");
    view.LoadUrlFromString("<p>x</p>", "http://127.0.0.1:1/x");
    EXPECT_EQ(view.holder->Headless().last_html, "<p>x</p>");
    // Showing, hiding and redirecting a view without a browser do nothing.
    view.ShowWindow(win::SW_HIDE);
    view.RedirecStart();
    view.RedirecEnd(0);
    view.FitToParent();
  }
  EXPECT_EQ(GetBrowserManager()->Holders().size(), holders_before);
  for (const char* name : kBoxMainFrameHookNames) EXPECT_FALSE(GetBrowserManager()->HasSchemeCallback(name)) << name;
}

TEST(PageViewTest, TheLauncherViewRecordsItsPageAndRegistersNoHook) {
  MainWindowStandIn main_window;
  MyGameInfoBrowser view;
  view.SetStartupURL("http://127.0.0.1:1/launcher_10001.html");
  view.Create(main_window.hwnd);
  EXPECT_TRUE(view.created);
  view.LoadUrl("http://127.0.0.1:1/launcher_10002.html");
  EXPECT_FALSE(view.loaded);
  EXPECT_EQ(view.currentUrl, "http://127.0.0.1:1/launcher_10002.html");
  EXPECT_EQ(view.holder->Headless().LastUrl(), "http://127.0.0.1:1/launcher_10002.html");
}

// The hooks of the main page view, run as a hook request runs them.
struct HookEffect {
  const char* hook;
  const char* payload;
  win::UINT message;  // 0: nothing reaches the main window
  win::WPARAM wparam;
  win::LPARAM lparam;  // compared unless a text is expected
  const char* text_w;
  const char* text_l;
};

void PrintTo(const HookEffect& e, std::ostream* os) { *os << e.hook << "?" << e.payload; }

class MainFrameHookTest : public testing::TestWithParam<HookEffect> {};

TEST_P(MainFrameHookTest, ReachesTheMainWindow) {
  const HookEffect& e = GetParam();
  MainWindowStandIn main_window;
  main_window.game_names = {{10000, L"星海远航"}, {10001, L"雾港谜案"}};
  BoxMainFrameBrowser view;
  view.Create(main_window.hwnd);
  test_support::BoxAnswers answers("okButton");
  SetTrustedOrigins({"http://h/"});
  auto hook = GetBrowserManager()->FindSchemeCallback(e.hook);
  ASSERT_TRUE(hook) << e.hook;
  hook(e.payload);
  test_support::PumpPending();
  // A game to install or start is asked about first, by its name; nothing else is.
  const bool asks = e.message == foundation::WM_RUN_OR_INSTALL_GAME && !e.text_l;
  const std::wstring question = std::wstring(L"是否下载并安装") + main_window.game_names[static_cast<int>(e.wparam)] + L"？";
  EXPECT_EQ(answers.texts, asks ? std::vector<std::wstring>{question} : std::vector<std::wstring>{});
  for (win::UINT number : {foundation::WM_WEB_LOGIN_FINISHED, foundation::WM_SHOW_LOGIN,
                           foundation::WM_RUN_OR_INSTALL_GAME, foundation::WM_PAGE_CHANGE_TAB,
                           foundation::WM_OPEN_IN_MAIN_BROWSER, foundation::WM_SHOW_MESSAGE_CENTRE}) {
    EXPECT_EQ(main_window.Count(number), number == e.message ? 1 : 0) << e.hook << " " << e.payload << " " << number;
  }
  if (e.message == 0) return;
  auto got = main_window.Last(e.message);
  ASSERT_TRUE(got);
  if (e.text_w)
    EXPECT_EQ(got->text_w, e.text_w);
  else
    EXPECT_EQ(got->wparam, e.wparam);
  if (e.text_l)
    EXPECT_EQ(got->text_l, e.text_l);
  else
    EXPECT_EQ(got->lparam, e.lparam);
}

// A page's install request whose question cannot be shown (no skin to build it from) does
// nothing, and the log says so rather than that the person said no.
TEST(MainFrameHookQuestionTest, AQuestionThatCannotBeShownIsNotTakenForAnAnswer) {
  MainWindowStandIn main_window;
  main_window.game_names = {{10000, L"星海远航"}};
  BoxMainFrameBrowser view;
  view.Create(main_window.hwnd);
  ui::PaintManager::SetResourcePath(L"/nonexistent-skin-folder");
  test_support::LogCapture log;
  auto hook = GetBrowserManager()->FindSchemeCallback("install");
  ASSERT_TRUE(hook);
  hook("type=game&id=10000");
  test_support::PumpPending();
  EXPECT_EQ(main_window.Count(foundation::WM_RUN_OR_INSTALL_GAME), 0);
  EXPECT_EQ(log.Count("page hook: game 10000 not installed or started: the question could not be shown"), 1)
      << log.Text();
  EXPECT_EQ(log.Count("said no"), 0) << log.Text();
}

using namespace foundation;
INSTANTIATE_TEST_SUITE_P(
    Hooks, MainFrameHookTest,
    testing::Values(HookEffect{"login_finish", "succeed=1", WM_WEB_LOGIN_FINISHED, 0, 1, nullptr, nullptr},
                    HookEffect{"login_finish", "error", WM_SHOW_LOGIN, 0, 0, nullptr, nullptr},
                    HookEffect{"gotologin", "", WM_SHOW_LOGIN, 0, 0, nullptr, nullptr},
                    HookEffect{"install", "type=game&id=9999", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"install", "type=game&id=10000", WM_RUN_OR_INSTALL_GAME, 10000, 0, nullptr, nullptr},
                    HookEffect{"install", "id=10001", 0, 0, 0, nullptr, nullptr},
                    // A game the catalogue does not hold is neither asked about nor handed on.
                    HookEffect{"install", "type=game&id=10003", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"rungame", "id=10003", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"rungame", "id=10001", WM_RUN_OR_INSTALL_GAME, 10001, 0, nullptr, nullptr},
                    HookEffect{"rungame", "id=10001&url=http://h/p?a=1&b=2", WM_RUN_OR_INSTALL_GAME, 10001, 0,
                               nullptr, "http://h/p?a=1&b=2"},
                    HookEffect{"rungame", "id=abc&url=x", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"change_tab", "tab=lib&url=http://h/p?a=1&b=2", WM_PAGE_CHANGE_TAB, 0, 0, "lib",
                               "http://h/p?a=1&b=2"},
                    HookEffect{"change_tab", "tab=lib", 0, 0, 0, nullptr, nullptr},
                    // Hooks load only the platform's pages: no local file, no other origin.
                    HookEffect{"change_tab", "tab=lib&url=file:///etc/passwd", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"change_tab", "tab=lib&url=http://other/p", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"goto_user_centre", "url=file:///etc/passwd", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"goto_user_centre", "url=https://h/u", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"goto_user_centre", "url=http://h/u?x=1&y=2", WM_OPEN_IN_MAIN_BROWSER, 1, 0, nullptr,
                               "http://h/u?x=1&y=2"},
                    HookEffect{"open_dlg", "id=7", WM_SHOW_MESSAGE_CENTRE, 7, 0, nullptr, nullptr},
                    HookEffect{"open_dlg", "x=7", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"box_logout", "anything", 0, 0, 0, nullptr, nullptr},
                    HookEffect{"goto_404", "", 0, 0, 0, nullptr, nullptr}));

TEST(OpenInDefaultBrowserTest, OnlyWebAddressesOpen) {
  test_support::ScopedRecordingShell shell;
  for (const char* text : {"", "C:\\games\\a.exe", "ftp://h/x", "javascript:alert(1)", "file:///etc/passwd", "http:/x"})
    IBrowser::OnOpenUrlInDefaultBrowser(text);
  IBrowser::OnOpenUrlInDefaultBrowser(nullptr);
  EXPECT_TRUE(shell->Opened().empty());
  IBrowser::OnOpenUrlInDefaultBrowser("HTTPS://h.example/a?b=1");
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"HTTPS://h.example/a?b=1"});
}

}  // namespace
}  // namespace browser

namespace browser {
namespace {

TEST(CopyToClipboardHookTest, AnEmptyPayloadLeavesAnEmptyText) {
  MainWindowStandIn main_window;
  BoxMainFrameBrowser view;
  view.Create(main_window.hwnd);
  ui::SetClipboardText(L"older");
  GetBrowserManager()->FindSchemeCallback("copy_to_clipboard")("");
  EXPECT_EQ(ui::GetClipboardText(), L"");
  GetBrowserManager()->FindSchemeCallback("copy_to_clipboard")("code 42");
  EXPECT_EQ(ui::GetClipboardText(), L"code 42");
}

}  // namespace
}  // namespace browser

namespace browser {
namespace {

using browser_test::MainWindowStandIn;

// The rungame hook's heap copy of the address reaches the receiver, which frees it, or is
// freed on the way: when the main window is gone before the message is served, when it is
// gone at the post, and when the page view goes while the message still waits. The leak
// check at the end of the program and the double-free check of the sanitizer build watch
// the copies.
enum class RunGamePath { kServed, kWindowGoneBeforeServed, kWindowGoneAtPost, kViewGoneBeforeServed };

class RunGameAddressTest : public testing::TestWithParam<RunGamePath> {};

TEST_P(RunGameAddressTest, TheCopyIsFreedOnEveryPath) {
  const RunGamePath path = GetParam();
  MainWindowStandIn main_window;
  auto view = std::make_unique<BoxMainFrameBrowser>();
  view->Create(main_window.hwnd);
  auto hook = GetBrowserManager()->FindSchemeCallback("rungame");
  ASSERT_TRUE(hook);
  if (path == RunGamePath::kWindowGoneAtPost) win::DestroyWindow(main_window.hwnd);
  hook("id=10001&url=http://127.0.0.1:1/game?a=1");
  if (path == RunGamePath::kWindowGoneBeforeServed) win::DestroyWindow(main_window.hwnd);
  if (path == RunGamePath::kViewGoneBeforeServed) view.reset();
  test_support::PumpPending();
  const int served = path == RunGamePath::kServed ? 1 : 0;
  EXPECT_EQ(main_window.Count(foundation::WM_RUN_OR_INSTALL_GAME), served);
  if (served) {
    EXPECT_EQ(main_window.Last(foundation::WM_RUN_OR_INSTALL_GAME)->text_l, "http://127.0.0.1:1/game?a=1");
  }
  // Nothing is left waiting for a window.
  win::MSG msg;
  EXPECT_FALSE(win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_NOREMOVE));
}

INSTANTIATE_TEST_SUITE_P(Paths, RunGameAddressTest,
                         testing::Values(RunGamePath::kServed, RunGamePath::kWindowGoneBeforeServed,
                                         RunGamePath::kWindowGoneAtPost, RunGamePath::kViewGoneBeforeServed));

}  // namespace
}  // namespace browser
