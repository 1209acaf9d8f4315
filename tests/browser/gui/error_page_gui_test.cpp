// The local error page against the real engine in a skinned window on a display: shown in
// Chinese for a page whose server is gone, its button loads the page again once the server is
// back, the goto_404 hook shows it, it gets no hook or script rights and shows the failed
// address as text only; a page whose web process dies is loaded again once, and the error
// page shows when it dies again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <glib.h>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "browser/local_error_page.h"
#include "browser/page_trust.h"
#include "foundation/main_window_messages.h"
#include "platform/web/page_view.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/engine_processes.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/page_view_fixture.h"
#include "tests/browser/gui/placed_view.h"
#include "tests/browser/gui/skinned_main_window.h"
#include "tests/support/gui_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"

namespace browser {
namespace {

using namespace browser_test;
using namespace std::chrono_literals;

// This program's copy of the shared-pointer release code, built without the type check.
const auto kSharedCode = std::make_shared<int>(0);

constexpr char kErrorTitle[] = "页面无法打开";

// The engine's web processes below this one.
std::vector<pid_t> WebProcesses() {
  std::vector<pid_t> found;
  for (const auto& [pid, name] : ProcessesBelowThis("WebKitWebProces")) found.push_back(pid);
  return found;
}

// Kills the web processes of this test (it has one page view) as a fault would.
bool KillWebProcesses() {
  const auto pids = WebProcesses();
  for (pid_t pid : pids) kill(pid, SIGKILL);
  return !pids.empty();
}

class ErrorPageGuiTest : public PlacedViewTest {
 protected:
  void SetUp() override {
    PlacedViewTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_.is_login = true;
  }

  std::string Uri(PlacedMainFrameBrowser& view) { return view.holder->Handler()->View()->Uri(); }
  bool ShowsErrorPage(PlacedMainFrameBrowser& view) {
    return view.loaded && IsLocalErrorPage(Uri(view)) && view.holder->Handler()->View()->Title() == kErrorTitle;
  }
  // The main window's last loading state: 1 while a page loads (its spinner), 0 when done.
  long LastLoadingState() {
    auto last = main_window_.Last(foundation::WM_BROWSER_LOADING);
    return last ? static_cast<long>(last->lparam) : -1;
  }

  // Clicks the error page's button with the real pointer.
  void ClickRetry(PlacedMainFrameBrowser& view) {
    const std::string centre =
        Evaluate(view, "var r = document.getElementById('retry').getBoundingClientRect();"
                       "Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2)");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(centre.c_str(), "\"%d,%d\"", &x, &y), 2) << centre;
    PumpFor(200ms);
    ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + x, kViewTop + y));
  }
};

TEST_F(ErrorPageGuiTest, APageWhoseServerIsGoneShowsTheLocalErrorPageAndItsButtonLoadsThePageOnceTheServerIsBack) {
  const int port = ClosedPort();
  const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/home.html";
  test_support::LogCapture log;
  PlacedMainFrameBrowser view;
  view.SetStartupURL((page + "?pwd=secret").c_str());
  view.Create(main_window_.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); })) << Uri(view) << "\n" << log.Text();
  EXPECT_EQ(Evaluate(view, "document.querySelector('h1').textContent + '|' + "
                           "document.getElementById('retry').textContent + '|' + "
                           "document.getElementById('address').textContent"),
            "\"页面无法打开|重新加载|" + page + "\"");
  // The window's text is the page's title, and no spinner is left; the main window is told of
  // the address that failed, not of the error page.
  ASSERT_TRUE(PumpUntil([&] { return LastLoadingState() == 0; }));
  EXPECT_EQ(main_window_.Last(foundation::WM_BROWSER_LOADING)->text_w, page + "?pwd=secret");
  for (const auto& loading : main_window_.Messages(foundation::WM_BROWSER_LOADING))
    EXPECT_NE(loading.text_w.rfind("file:", 0), 0u) << loading.text_w;
  EXPECT_EQ(main_window_.Last(win::WM_SETTEXT)->text_l, kErrorTitle);
  // One line says what failed and why; nothing says it loaded.
  EXPECT_EQ(log.Count("page load failed: " + page + ": "), 1) << log.Text();
  EXPECT_EQ(log.Count("page loaded"), 0) << log.Text();
  EXPECT_EQ(log.Count("secret"), 0) << log.Text();

  // The skin's dark background around the page's card and its blue button.
  const auto png = std::filesystem::path(testing::TempDir()) / "error_page.png";
  ASSERT_TRUE(PumpUntil([&] {
    return test_support::ScreenshotWindow(main_window_.Xid(), png) &&
           test_support::PngPixel(png, kViewLeft + 20, kViewTop + 20) == 0xFF161D2Au;
  }, 10s)) << std::hex << test_support::PngPixel(png, kViewLeft + 20, kViewTop + 20);

  // The server is back: the button loads the address that failed, query and all.
  PageServer back("127.0.0.1", port);
  ASSERT_TRUE(back.Listening());
  back.Serve("/home.html", "<html><head><title>home</title></head><body>back again</body></html>");
  view.loaded = false;
  ClickRetry(view);
  ASSERT_TRUE(PumpUntil([&] { return view.loaded && back.Requests("/home.html") == 1; })) << log.Text();
  EXPECT_EQ(Evaluate(view, "location.href + '|' + document.body.textContent"),
            "\"" + page + "?pwd=secret|back again\"");
  EXPECT_EQ(log.Count("page loaded: " + page), 1) << log.Text();
  EXPECT_EQ(LastLoadingState(), 0);
}

TEST_F(ErrorPageGuiTest, TheErrorPageHasNoHookOrScriptRights) {
  // The page lies among the program's trusted local pages.
  gchar* file = g_filename_from_uri(LocalErrorPageAddress("").c_str(), nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  SetLocalPagesFolder(std::filesystem::path(file).parent_path().parent_path().string());
  g_free(file);
  ASSERT_TRUE(PumpUntil([] { return web::SchemeFramesReady(); }));
  PlacedMainFrameBrowser view;
  view.SetStartupURL(("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gone.html").c_str());
  view.Create(main_window_.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); }));
  EXPECT_EQ(Evaluate(view, "(function() { try { return String(tessel_js.this_machine().is_login()); }"
                           " catch (e) { return 'refused'; } })()"),
            "\"refused\"");
  Evaluate(view, "new Image().src = 'client://gotologin/'; location.href = 'tesselclient://open_dlg?id=3'; 1");
  PumpFor(500ms);
  EXPECT_EQ(main_window_.Count(foundation::WM_QUERY_IS_LOGIN), 0);
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_MESSAGE_CENTRE), 0);
}

// Whatever the address it is given, the page shows it as text and offers only a web address.
TEST_F(ErrorPageGuiTest, TheFailedAddressIsShownAsTextAndOnlyAWebAddressIsOffered) {
  const struct {
    std::string failed;
    std::string shown;  // the address line; the button shows when it is not empty
  } cases[] = {
      {"http://127.0.0.1:1/a.html?q=<script>window.injected=1</script>", "http://127.0.0.1:1/a.html"},
      {"http://127.0.0.1:1/<img/src=x/onerror=\"window.injected=1\">'</p>",
       "http://127.0.0.1:1/<img/src=x/onerror=\"window.injected=1\">'</p>"},
      {"javascript:window.injected=1", ""},
      {"file:///etc/passwd", ""},
      {"http://127.0.0.1:1/a b.html", ""},  // no address the engine hands on
  };
  PlacedMainFrameBrowser view;
  view.SetStartupURL(LocalErrorPageAddress("http://127.0.0.1:1/first.html").c_str());
  view.Create(main_window_.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); }));
  for (const auto& c : cases) {
    view.loaded = false;
    view.LoadPage(1, LocalErrorPageAddress(c.failed));
    ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); })) << c.failed;
    std::string shown = c.shown;
    for (std::size_t at = 0; (at = shown.find('"', at)) != std::string::npos; at += 2) shown.insert(at, "\\");
    EXPECT_EQ(Evaluate(view, "document.getElementById('address').textContent + '|' + "
                             "document.getElementById('retry').hidden + '|' + typeof window.injected + '|' + "
                             "document.querySelectorAll('script, img').length"),
              "\"" + shown + "|" + (c.shown.empty() ? "true" : "false") + "|undefined|1\"")
        << c.failed;
  }
}

TEST_F(ErrorPageGuiTest, TheGoto404HookShowsTheErrorPageForTheAskingPage) {
  platform_.Serve("/topic.html",
                  "<html><head><title>topic</title></head><body>"
                  "<a id='missing' href='#' onclick=\"new Image().src = 'client://goto_404?'; return false;\">x</a>"
                  "</body></html>");
  const std::string topic = platform_.Url("/topic.html");
  test_support::LogCapture log;
  PlacedMainFrameBrowser view;
  OpenPlacedView(view, main_window_.hwnd, topic);
  view.loaded = false;
  Evaluate(view, "document.getElementById('missing').click(); 1");
  ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); })) << log.Text();
  EXPECT_EQ(Evaluate(view, "document.getElementById('address').textContent"), "\"" + topic + "\"");
  EXPECT_EQ(log.Count("page hook goto_404: the local error page shown for " + topic), 1) << log.Text();
  EXPECT_EQ(log.Count("page loaded: file:"), 0) << log.Text();
  // Its button goes back to the asking page.
  view.loaded = false;
  ClickRetry(view);
  ASSERT_TRUE(PumpUntil([&] { return view.loaded && Uri(view) == topic; }));
  EXPECT_EQ(platform_.Requests("/topic.html"), 2);
}

TEST_F(ErrorPageGuiTest, APageWhoseWebProcessDiesIsLoadedAgainOnceAndTheErrorPageShowsWhenItDiesAgain) {
  platform_.Serve("/library.html", "<html><head><title>library</title></head><body>games</body></html>");
  const std::string library = platform_.Url("/library.html");
  test_support::LogCapture log;
  PlacedMainFrameBrowser view;
  OpenPlacedView(view, main_window_.hwnd, library);
  ASSERT_EQ(platform_.Requests("/library.html"), 1);

  // The first death: the page comes back by itself.
  view.loaded = false;
  ASSERT_TRUE(KillWebProcesses());
  ASSERT_TRUE(PumpUntil([&] { return view.loaded && platform_.Requests("/library.html") == 2; })) << log.Text();
  EXPECT_EQ(Evaluate(view, "document.body.textContent"), "\"games\"");
  EXPECT_EQ(log.Count("its web process ended (crashed) on " + library + "; the page is loaded again"), 1)
      << log.Text();
  EXPECT_EQ(LastLoadingState(), 0);

  // The second: the error page, which loads the page again when asked.
  view.loaded = false;
  ASSERT_TRUE(KillWebProcesses());
  ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(view); })) << log.Text();
  EXPECT_EQ(platform_.Requests("/library.html"), 2);
  EXPECT_EQ(Evaluate(view, "document.getElementById('address').textContent"), "\"" + library + "\"");
  ASSERT_TRUE(PumpUntil([&] { return LastLoadingState() == 0; }));
  view.loaded = false;
  ClickRetry(view);
  ASSERT_TRUE(PumpUntil([&] { return view.loaded && platform_.Requests("/library.html") == 3; }));

  // That load of the page's own starts the count again: a death brings the page back.
  view.loaded = false;
  ASSERT_TRUE(KillWebProcesses());
  ASSERT_TRUE(PumpUntil([&] { return view.loaded && platform_.Requests("/library.html") == 4; })) << log.Text();
  EXPECT_EQ(Uri(view), library);
}

}  // namespace
}  // namespace browser
