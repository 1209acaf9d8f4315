// Page views against the real engine in a skinned window on a display: pages are painted,
// load and name their window, hooks and script calls reach the program from the platform's
// pages only, failed loads show the error page, downloads land in the documents folder and
// cookies outlive the engine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <webkit2/webkit2.h>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "browser/page_trust.h"
#include "foundation/program_paths.h"
#include "platform/web/page_view.h"
#include "platform/win/paths.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/engine_processes.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/page_view_fixture.h"
#include "tests/browser/gui/placed_view.h"
#include "tests/browser/gui/skinned_main_window.h"
#include "tests/support/box_answers.h"
#include "tests/support/gui_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"

namespace browser {
namespace {

using namespace browser_test;
using namespace std::chrono_literals;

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

// A picture of the window in the test's temporary folder (kept for a look at it).
std::filesystem::path Screenshot(const SkinnedMainWindow& window, const std::string& name) {
  const auto png = std::filesystem::path(testing::TempDir()) / ("page_view_" + name + ".png");
  EXPECT_TRUE(test_support::ScreenshotWindow(window.Xid(), png));
  return png;
}

// The main page view below the caption band of the skinned stand-in.
class PageViewGuiTest : public PlacedViewTest {
 protected:
  void SetUp() override {
    PlacedViewTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_.game_status = 3;
    main_window_.installed = {10001, 10002};
    main_window_.is_login = true;
    main_window_.this_user = "{\"name\":\"帕沃洛\"}";
    main_window_.game_names = {{10001, L"星海远航"}, {10002, L"雾港谜案"}};
  }

  // A game a page asks for is installed or started once the person says yes.
  test_support::BoxAnswers answers_{"okButton"};
};

TEST_F(PageViewGuiTest, TheSimulatorsHomePageLoadsNamesItsWindowAndAsksTheProgram) {
  platform_sim::Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  for (int id : {10001, 10002})
    simulator.Family<platform_sim::CatalogueFamily>()->AddGame(platform_sim::CatalogueFamily::SampleGame(id));
  const auto settings = simulator.Settings();
  ASSERT_TRUE(TrustOrigins({settings.at("GameCatalogueSiteUrl")}));
  const std::string home = settings.at("GameCatalogueSiteUrl") + "/Html/HomePage/HomePageHtml/homepage.html";
  PlacedMainFrameBrowser view;
  Open(view, home);
  EXPECT_TRUE(PumpUntil([&] {
    auto title = main_window_.Last(win::WM_SETTEXT);
    return title && title->text_l == "帕沃洛游戏盒子 首页";
  }));
  auto loading = main_window_.Messages(foundation::WM_BROWSER_LOADING);
  ASSERT_GE(loading.size(), 2u);
  EXPECT_EQ(loading.front().lparam, 1);
  EXPECT_EQ(loading.back().lparam, 0);
  EXPECT_EQ(loading.back().text_w, home);
  EXPECT_EQ(view.loadedUrl, home);
  EXPECT_NE(view.GetBrowserHwnd(), nullptr);
  EXPECT_EQ(Evaluate(view, "document.getElementById('signin').textContent + '|' + "
                           "document.getElementById('installed').textContent"),
            "\"已登录|10001, 10002\"");
  // Its install button reaches the program.
  Evaluate(view, "document.querySelector('#game10002 a').click(); 1");
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) == 1; }));
  EXPECT_EQ(main_window_.Last(foundation::WM_RUN_OR_INSTALL_GAME)->wparam, 10002u);
  EXPECT_EQ(answers_.texts, std::vector<std::wstring>{L"是否下载并安装雾港谜案？"});
  // Each game's state in words, from the state the program answers (3: downloading).
  EXPECT_EQ(Evaluate(view, "document.querySelector('#game10001 .state').textContent"), "\"正在下载\"");
  // A running game counts as installed, though the client names only the games at rest.
  main_window_.game_status = 5;
  main_window_.installed = {10002};
  EXPECT_EQ(Evaluate(view, "installedGames(); document.getElementById('installed').textContent"),
            "\"10001, 10002\"");
  simulator.Stop();
}

// The box tells a page no name of its user (this_user stays empty): the simulator's account
// pages say the user is signed in rather than asking for a sign-in.
TEST_F(PageViewGuiTest, TheSimulatorsAccountPagesOfASignedInUserWithoutANameSaySignedIn) {
  platform_sim::Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  const auto settings = simulator.Settings();
  ASSERT_TRUE(TrustOrigins({settings.at("GameCatalogueSiteUrl")}));
  main_window_.this_user = "";
  for (const bool signed_in : {true, false}) {
    main_window_.is_login = signed_in;
    for (const char* page : {"account/MyBox/index.aspx", "points/MyBox/integal.aspx"}) {
      PlacedMainFrameBrowser view;
      Open(view, settings.at("GameCatalogueSiteUrl") + page);
      EXPECT_EQ(Evaluate(view, "document.getElementById('user').textContent"),
                signed_in ? "\"已登录\"" : "\"（请先登录）\"")
          << page << (signed_in ? " signed in" : " signed out");
    }
  }
  simulator.Stop();
}

// ARGB of a point of the window's picture, in client coordinates.
std::uint32_t Pixel(const std::filesystem::path& png, int x, int y) { return test_support::PngPixel(png, x, y); }

TEST_F(PageViewGuiTest, ThePageIsPaintedIntoTheSkinnedWindowAtTheBrowserRectangle) {
  platform_sim::Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  const auto settings = simulator.Settings();
  ASSERT_TRUE(TrustOrigins({settings.at("GameCatalogueSiteUrl")}));
  PlacedMainFrameBrowser view;
  Open(view, settings.at("GameCatalogueSiteUrl") + "/Html/HomePage/HomePageHtml/homepage.html");
  // The page's header band and body, not an empty area; the skin's caption and margin around.
  bool painted = PumpUntil([&] {
    const auto png = Screenshot(main_window_, "home");
    return Pixel(png, kViewLeft + 400, kViewTop + 15) == 0xFF2D5D9Fu &&
           Pixel(png, kViewLeft + 400, kViewTop + kViewHeight - 20) == 0xFFF3F5F8u;
  }, 10s);
  const auto png = Screenshot(main_window_, "home");
  EXPECT_TRUE(painted) << std::hex << Pixel(png, kViewLeft + 400, kViewTop + 15) << " "
                       << Pixel(png, kViewLeft + 400, kViewTop + kViewHeight - 20);
  EXPECT_EQ(Pixel(png, 450, 10), 0xFF102040u);
  EXPECT_EQ(Pixel(png, 4, 300), 0xFF404850u);
  EXPECT_EQ(Pixel(png, kViewLeft - 1, kViewTop + 15), 0xFF404850u);
  EXPECT_EQ(Pixel(png, kViewLeft, kViewTop + 15), 0xFF2D5D9Fu);
  simulator.Stop();
}

// The main window makes its page views while it is being created, before it is shown.
TEST_F(PageViewGuiTest, APageViewMadeBeforeItsWindowIsShownIsPaintedOnceShown) {
  platform_.Serve("/green.html", "<html><body style='margin:0;background:#20A040'>green</body></html>");
  SkinnedMainWindow hidden(L"ParvoloHiddenFirstWindow", false);
  PlacedMainFrameBrowser view;
  view.SetStartupURL(platform_.Url("/green.html").c_str());
  view.Create(hidden.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return view.loaded; }));
  hidden.ShowWindow(true, true);
  ASSERT_TRUE(PumpUntil([&] { return hidden.Xid() != 0; }));
  bool painted = PumpUntil([&] {
    const auto png = Screenshot(hidden, "shown_later");
    return Pixel(png, kViewLeft + 400, kViewTop + 300) == 0xFF20A040u;
  }, 10s);
  EXPECT_TRUE(painted) << std::hex << Pixel(Screenshot(hidden, "shown_later"), kViewLeft + 400, kViewTop + 300);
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
  EXPECT_EQ(answers_.texts, std::vector<std::wstring>{L"是否下载并安装星海远航？"});

  // The link, clicked with the real pointer, reaches the sign-in hook and the page stays.
  PumpFor(300ms);
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 60, kViewTop + 40));
  EXPECT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_SHOW_LOGIN) == 1; }));
  PumpFor(200ms);
  EXPECT_EQ(Evaluate(view, "location.href"), "\"" + platform_.Url("/library.html") + "\"");
}

// A page taller than the view, with a text field, that records the keys its scripts see.
constexpr char kKeysPage[] = R"(<html><head><title>keys</title></head>
<body style="height:5000px;margin:0"><input id="field" style="margin:300px 0 0 100px;width:200px">
<script>window.seen = []; document.addEventListener('keydown', function(e) { seen.push(e.keyCode); });</script>
</body></html>)";

// Records the page's alerts and closes them at once.
struct AlertRecorder {
  explicit AlertRecorder(WebKitWebView* view) : view(view) {
    id = g_signal_connect(view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog,
                                                                gpointer data) -> gboolean {
      static_cast<AlertRecorder*>(data)->alerts.push_back(webkit_script_dialog_get_message(dialog));
      return TRUE;
    }), this);
  }
  ~AlertRecorder() { g_signal_handler_disconnect(view, id); }
  WebKitWebView* view;
  gulong id;
  std::vector<std::string> alerts;
};

// Runs real X input on a thread of its own while this thread serves the page view.
void WithInput(const std::function<void()>& input) {
  std::atomic<bool> done{false};
  std::thread person([&] {
    input();
    std::this_thread::sleep_for(300ms);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30s);
  person.join();
  PumpFor(200ms);
}

TEST_F(PageViewGuiTest, SpaceOutsideAFormFieldShowsTheAlertAndDoesNotScroll) {
  platform_.Serve("/keys.html", kKeysPage);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/keys.html"));
  AlertRecorder recorder(view.holder->Handler()->View()->View());
  const auto window = main_window_.Xid();
  WithInput([&] {
    test_support::ClickAt(window, kViewLeft + 600, kViewTop + 100);
    test_support::PressKeys(window, "space");
  });
  EXPECT_EQ(recorder.alerts, std::vector<std::string>{"You pressed the space bar!"});
  // The page's scripts saw the key; the page stayed where it was.
  EXPECT_EQ(Evaluate(view, "seen.join(',') + '|' + window.scrollY"), "\"32|0\"");

  // Other keys are the page's: Page_Down scrolls.
  WithInput([&] { test_support::PressKeys(window, "Next"); });
  EXPECT_NE(Evaluate(view, "window.scrollY"), "0");
  EXPECT_EQ(recorder.alerts.size(), 1u);
}

TEST_F(PageViewGuiTest, SpaceInAFormFieldReachesThePage) {
  platform_.Serve("/keys.html", kKeysPage);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/keys.html"));
  AlertRecorder recorder(view.holder->Handler()->View()->View());
  const auto window = main_window_.Xid();
  WithInput([&] {
    test_support::ClickAt(window, kViewLeft + 150, kViewTop + 310);
    for (const char* key : {"a", "space", "b"}) test_support::PressKeys(window, key);
  });
  EXPECT_TRUE(recorder.alerts.empty());
  EXPECT_EQ(Evaluate(view, "document.getElementById('field').value"), "\"a b\"");
}

// Links, text fragments and pictures of the three kinds are not dragged; other drags are.
constexpr char kDragsPage[] = R"(<html><head><title>drags</title></head><body style="margin:0">
<a id="link" href="/elsewhere.html" style="display:block;width:300px;height:80px;background:#48c">a link</a>
<div id="box" draggable="true" style="width:300px;height:80px;background:#c84">box</div>
<p id="text">some words to select</p>
<img id="png" src="/pictures/game.png"><img id="jpg" src="/p.jpg?size=2"><img id="gif" src="a.gif">
<img id="bmp" src="/pictures/game.bmp"><img id="upper" src="/pictures/GAME.PNG">
<script>
  window.drags = [];
  document.addEventListener('dragstart', function(e) {
    drags.push((e.target.id || 'text') + ':' + (e.defaultPrevented ? 'refused' : 'allowed'));
    if (e.dataTransfer) e.dataTransfer.setData('text/plain', 'x');
  });
  // The outcome of a drag started at `node`: refused when something cancelled it.
  function drag(node) {
    return node.dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true })) ? 'allowed' : 'refused';
  }
</script></body></html>)";

TEST_F(PageViewGuiTest, DragsOfLinksTextAndPicturesAreRefused) {
  platform_.Serve("/drags.html", kDragsPage);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/drags.html"));
  struct Case {
    const char* node;
    const char* outcome;
  };
  const Case cases[] = {
      {"document.getElementById('link')", "refused"},
      {"document.getElementById('link').firstChild", "refused"},
      {"document.getElementById('text').firstChild", "refused"},
      {"document.getElementById('png')", "refused"},
      {"document.getElementById('jpg')", "refused"},
      {"document.getElementById('gif')", "refused"},
      {"document.getElementById('bmp')", "allowed"},
      {"document.getElementById('upper')", "allowed"},
      {"document.getElementById('box')", "allowed"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Evaluate(view, std::string("drag(") + c.node + ")"), std::string("\"") + c.outcome + "\"") << c.node;

  // A link dragged with the real pointer: the drag is refused, the page stays.
  const auto geometry = test_support::WindowGeometry(main_window_.Xid());
  ASSERT_TRUE(geometry);
  Evaluate(view, "drags = []; 1");
  const int x = geometry->x + kViewLeft + 100, y = geometry->y + kViewTop + 40;
  WithInput([&] { test_support::DragScreen(x, y, x + 150, y + 200); });
  EXPECT_EQ(Evaluate(view, "drags.join(',') + '|' + location.pathname"), "\"link:refused|/drags.html\"");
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
    return title && title->text_l == "页面无法打开";
  }));
  EXPECT_NE(Evaluate(view, "document.body.innerText").find(failed), std::string::npos);
}

// One log line per failed page: its address (without the query) and the cause.
TEST_F(PageViewGuiTest, AFailedLoadIsLoggedWithItsAddressAndCause) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/refused.html";
  const struct {
    std::string url, line;
  } cases[] = {
      {platform_.Url("/missing.html?pwd=secret"), "page load failed: " + platform_.Url("/missing.html") + ": HTTP 404"},
      {refused + "?pwd=secret", "page load failed: " + refused + ": "},
  };
  for (const auto& c : cases) {
    test_support::LogCapture log;
    PlacedMainFrameBrowser view;
    view.SetStartupURL(c.url.c_str());
    view.Create(main_window_.hwnd);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(c.line) > 0; })) << c.url << "\n" << log.Text();
    EXPECT_EQ(log.Count("page load failed"), 1) << log.Text();
    EXPECT_EQ(log.Count("secret"), 0) << log.Text();
  }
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
  ASSERT_TRUE(test_support::StartGuiSession());
  ASSERT_TRUE(StartTestEngine(data));
  PageServer server;
  server.Serve("/set.html",
               "<html><head><title>set</title><script>document.cookie = 'kept=yes; max-age=3600; path=/';"
               "document.title = 'cookie set';</script></head></html>");
  server.Serve("/get.html",
               "<html><head><script>document.title = 'cookies: ' + document.cookie;</script></head></html>");
  ASSERT_TRUE(TrustOrigins({server.Url("/")}));
  SkinnedMainWindow main_window;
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
