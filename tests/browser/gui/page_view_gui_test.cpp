// Page views against the real engine on a display: pages load and name their window, hooks
// and script calls reach the program from the platform's pages only, failed loads show the
// error page, downloads land in the documents folder and cookies outlive the engine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "browser/page_trust.h"
#include "foundation/program_paths.h"
#include "platform/web/page_view.h"
#include "platform/win/paths.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/xvfb_display.h"
#include "tests/browser/main_window_stand_in.h"
#include "tests/support/scoped_root.h"

namespace browser {
namespace {

using namespace browser_test;
using namespace std::chrono_literals;

const auto* const kDisplay = testing::AddGlobalTestEnvironment(new XvfbDisplay());
// This program's copy of the shared-pointer release code, built without the type check.
const auto kSharedCode = std::make_shared<int>(0);

// The page of the platform's tests: a hook by navigation, a hook by sub-resource and script
// calls whose answers stay in the page.
constexpr char kPlatformPage[] = R"(<html><head><title>Game library</title></head><body>
<a id="login" href="client://gotologin/" style="display:block;width:300px;height:200px;background:#4a4">sign in</a>
<script>
  function ask(f) { try { return f(); } catch (e) { return 'refused'; } }
  window.answers = {
    status: ask(function() { return tessel_js.game().status(10001); }),
    statusWithoutArgument: ask(function() { return tessel_js.game().status(); }),
    installed: ask(function() { return tessel_js.game().all_installed(); }),
    login: ask(function() { return tessel_js.this_machine().is_login(); }),
    user: ask(function() { return tessel_js.this_machine().this_user(); }),
    twoArguments: ask(function() { return tessel_js.this_machine().is_environment_installed(1, 2); }),
    testParam: typeof tessel_js.game.test_param,
    call: cef_test.Call(function() { return { add: function(a, b) { return a + b; } }; }, 'add', 1, 2)
  };
  var hook = new Image(); hook.src = 'tesselclient://install?type=game&id=10001';
</script></body></html>)";

const std::string kDownloadBytes = std::string("\x01\x02payload") + '\0' + "end";

// BROWSER_TEST_SCREENSHOT names a PNG file for a picture of the display.
void Screenshot() {
  if (const char* file = std::getenv("BROWSER_TEST_SCREENSHOT"))
    std::system(("import -window root '" + std::string(file) + "'").c_str());
}

// The main page view at a fixed place: the stand-in parent has no client area of its own.
class PlacedMainFrameBrowser : public BoxMainFrameBrowser {
 public:
  void CalcBrowserRect() override { browserRect = {0, 0, 880, 680}; }
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class PageViewGuiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestEngine(root_.path() / "engine"));
    SetTrustedOrigins({platform_.Url("/")});
    host_ = std::make_unique<HostWindow>();
    main_window_.game_status = 3;
    main_window_.installed = {10001, 10002};
    main_window_.is_login = true;
    main_window_.this_user = "{\"name\":\"帕沃洛\"}";
  }

  // Creates the main page view on `url` and waits for its first load end.
  void Open(PlacedMainFrameBrowser& view, const std::string& url) {
    view.SetStartupURL(url.c_str());
    view.Create(main_window_.hwnd);
    ASSERT_TRUE(view.holder->IsCreated());
    ASSERT_TRUE(PumpUntil([&] { return view.loaded; })) << url;
  }

  std::string Evaluate(PlacedMainFrameBrowser& view, const std::string& script) {
    bool done = false;
    std::string value;
    view.holder->Handler()->View()->EvaluateScript(script, [&](bool ok, const std::string& v) {
      value = ok ? v : "error: " + v;
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    return value;
  }

  test_support::ScopedRoot root_;
  PageServer platform_;
  MainWindowStandIn main_window_;
  std::unique_ptr<HostWindow> host_;
};

TEST_F(PageViewGuiTest, APlatformPageLoadsNamesItsWindowAndReportsLoading) {
  platform_.Serve("/home.html", "<html><head><title>帕沃洛 首页</title></head><body>home</body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/home.html"));
  EXPECT_TRUE(PumpUntil([&] {
    auto title = main_window_.Last(win::WM_SETTEXT);
    return title && title->text_l == "帕沃洛 首页";
  }));
  auto loading = main_window_.Messages(foundation::WM_BROWSER_LOADING);
  ASSERT_GE(loading.size(), 2u);
  EXPECT_EQ(loading.front().lparam, 1);
  EXPECT_EQ(loading.back().lparam, 0);
  EXPECT_EQ(loading.back().text_w, platform_.Url("/home.html"));
  EXPECT_EQ(view.loadedUrl, platform_.Url("/home.html"));
  EXPECT_NE(view.GetBrowserHwnd(), nullptr);
}

TEST_F(PageViewGuiTest, HooksAndScriptCallsOfAPlatformPageReachTheProgramAndTheAnswersThePage) {
  platform_.Serve("/library.html", kPlatformPage);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/library.html"));
  EXPECT_EQ(Evaluate(view, "JSON.stringify(window.answers)"),
            "\"{\\\"status\\\":3,\\\"statusWithoutArgument\\\":0,\\\"installed\\\":[10001,10002],\\\"login\\\":true,"
            "\\\"user\\\":\\\"{\\\\\\\"name\\\\\\\":\\\\\\\"帕沃洛\\\\\\\"}\\\",\\\"twoArguments\\\":false,"
            "\\\"testParam\\\":\\\"undefined\\\",\\\"call\\\":3}\"");
  // One status question was sent: the call without an argument asks nothing.
  EXPECT_EQ(main_window_.Count(foundation::WM_QUERY_GAME_STATUS), 1);
  EXPECT_EQ(main_window_.Count(foundation::WM_QUERY_ENVIRONMENT_INSTALLED), 0);
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) == 1; }));
  EXPECT_EQ(main_window_.Last(foundation::WM_RUN_OR_INSTALL_GAME)->wparam, 10001u);

  // The link, clicked with the real pointer, reaches the sign-in hook and the page stays.
  PumpFor(300ms);
  Screenshot();
  ASSERT_EQ(std::system("xdotool mousemove 60 40 click 1"), 0);
  EXPECT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_SHOW_LOGIN) == 1; }));
  PumpFor(200ms);
  EXPECT_EQ(Evaluate(view, "location.href"), "\"" + platform_.Url("/library.html") + "\"");
}

TEST_F(PageViewGuiTest, APageOfAnotherOriginGetsNeitherHooksNorScriptAnswers) {
  PageServer foreign;
  foreign.Serve("/ad.html", kPlatformPage);
  PlacedMainFrameBrowser view;
  Open(view, foreign.Url("/ad.html"));
  EXPECT_EQ(Evaluate(view, "window.answers.status + ',' + window.answers.login"), "\"refused,refused\"");
  EXPECT_EQ(Evaluate(view, "location.href = 'client://gotologin/'; 1"), "1");
  PumpFor(500ms);
  EXPECT_EQ(main_window_.Count(foundation::WM_QUERY_GAME_STATUS), 0);
  EXPECT_EQ(main_window_.Count(foundation::WM_QUERY_IS_LOGIN), 0);
  EXPECT_EQ(main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME), 0);
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
}

TEST_F(PageViewGuiTest, AFailedLoadShowsTheErrorPage) {
  PlacedMainFrameBrowser view;
  const std::string failed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/nothing.html";
  view.SetStartupURL(failed.c_str());
  view.Create(main_window_.hwnd);
  ASSERT_TRUE(PumpUntil([&] {
    auto title = main_window_.Last(win::WM_SETTEXT);
    return title && title->text_l == "Load Failed";
  }));
  EXPECT_NE(Evaluate(view, "document.body.innerText").find("Load of URL " + failed + " failed"),
            std::string::npos);
}

TEST_F(PageViewGuiTest, DownloadsAreWrittenToTheDocumentsFolderUnderAFreeName) {
  platform_.Serve("/home.html", "<html><head><title>home</title></head></html>");
  platform_.Serve("/setup.bin", kDownloadBytes, "application/octet-stream");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/home.html"));
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  std::filesystem::create_directories(*documents);
  std::ofstream(*documents / "setup.bin") << "older file";
  auto* handler = view.holder->Handler();
  view.LoadPage(1, platform_.Url("/setup.bin"));
  ASSERT_TRUE(PumpUntil([&] { return !handler->LastDownloadFile().empty(); }));
  EXPECT_EQ(handler->LastDownloadFile(), (*documents / "setup (1).bin").string());
  std::ifstream file(*documents / "setup (1).bin", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(bytes.str(), kDownloadBytes);
}

// The cookie steps run in two processes one after the other, each its own engine over the
// same data folder.
TEST(CookieSteps, DISABLED_Step) {
  const char* data = std::getenv("BROWSER_TEST_DATA");
  const char* step = std::getenv("BROWSER_TEST_STEP");
  ASSERT_TRUE(data && step);
  ASSERT_TRUE(StartTestEngine(data));
  PageServer server;
  server.Serve("/set.html",
               "<html><head><title>set</title><script>document.cookie = 'kept=yes; max-age=3600; path=/';"
               "document.title = 'cookie set';</script></head></html>");
  server.Serve("/get.html",
               "<html><head><script>document.title = 'cookies: ' + document.cookie;</script></head></html>");
  SetTrustedOrigins({server.Url("/")});
  HostWindow host;
  MainWindowStandIn main_window;
  PlacedMainFrameBrowser view;
  view.SetStartupURL(server.Url(std::string("/") + step + ".html").c_str());
  view.Create(main_window.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return view.loaded; }));
  PumpFor(1500ms);  // the network process stores the cookie
  std::ofstream(std::filesystem::path(data) / (std::string(step) + ".title")) << view.holder->Handler()->View()->Title();
}

std::string RunCookieStep(const std::filesystem::path& data, const char* step) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("BROWSER_TEST_DATA", data.c_str(), 1);
    setenv("BROWSER_TEST_STEP", step, 1);
    execl("/proc/self/exe", "page_view_gui_test", "--gtest_also_run_disabled_tests",
          "--gtest_filter=CookieSteps.DISABLED_Step", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream file(data / (std::string(step) + ".title"));
  std::string title;
  std::getline(file, title);
  return title;
}

TEST(CookieTest, CookiesSurviveARestartOfTheEngine) {
  test_support::ScopedRoot root;
  const auto data = root.path() / "engine";
  std::filesystem::create_directories(data);
  ASSERT_EQ(RunCookieStep(data, "set"), "cookie set");
  EXPECT_EQ(RunCookieStep(data, "get"), "cookies: kept=yes");
  EXPECT_TRUE(std::filesystem::exists(data / "cookies.sqlite"));
}

}  // namespace
}  // namespace browser
