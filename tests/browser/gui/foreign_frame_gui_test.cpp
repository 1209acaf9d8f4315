// A frame of another origin inside a platform page, against the real engine: what it tries
// through popups, the top frame, closing and attachments, with and without a click of the
// person's, reaches nothing. The platform page's own popups open on a click only, a few at
// once, each under a line with its address, and one sent to a hook closes.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "foundation/program_paths.h"
#include "platform/web/page_view.h"
#include "platform/win/paths.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/page_view_fixture.h"
#include "tests/browser/gui/placed_view.h"
#include "tests/browser/gui/skinned_main_window.h"
#include "tests/support/box_answers.h"
#include "tests/support/gui_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"

// After the page server: the X headers' macros would change its names.
#include <gdk/gdkx.h>

namespace browser {
namespace {

using namespace browser_test;
using namespace std::chrono_literals;

// This program's copy of the shared-pointer release code, built without the type check.
const auto kSharedCode = std::make_shared<int>(0);

// The frame of another origin (the platform's address after "#"). Without a click it opens
// popups and sends them to hooks, sends the top frame to a hook, closes the window and frames
// four of the platform's attachments, then says "ready". Its link takes the top frame to a hook
// ("linked"); a click on its right half opens a popup and closes the window ("clicked").
constexpr char kForeignFrame[] = R"(<html><head><meta name="referrer" content="no-referrer"></head>
<body style="margin:0">
<a id="top" target="_top" href="client://install?type=game&id=10001"
   style="position:absolute;left:0;top:0;width:300px;height:300px;background:#A04040">sign in</a>
<div id="tries" style="position:absolute;left:300px;top:0;width:300px;height:300px;background:#4040A0"></div>
<script>
  var platform = location.hash.substring(1);
  function attempt(f) { try { f(); } catch (e) {} }
  function popupToHook(address) {
    var w = window.open(platform + '/popup.html');
    if (w) setTimeout(function() { attempt(function() { w.location = address; }); }, 0);
  }
  for (var i = 0; i < 5; ++i) attempt(function() { popupToHook('client://copy_to_clipboard?byB'); });
  attempt(function() { top.location = 'client://gotologin/'; });
  attempt(function() { top.close(); });
  for (var n = 0; n < 4; ++n) {
    var attachment = document.createElement('iframe');
    attachment.style.display = 'none';
    attachment.src = platform + '/byB.html?' + n;
    document.body.appendChild(attachment);
  }
  document.getElementById('top').addEventListener('click', function() { parent.postMessage('linked', '*'); });
  document.getElementById('tries').addEventListener('click', function() {
    attempt(function() { window.open(platform + '/popup.html'); });
    attempt(function() { top.close(); });
    setTimeout(function() { parent.postMessage('clicked', '*'); }, 0);
  });
  parent.postMessage('ready', '*');
</script></body></html>)";

// The same tries from a frame the engine cannot sandbox (an object element): it is not shown.
constexpr char kObjectFrame[] = R"(<html><body style="margin:0">
<a target="_top" href="client://gotologin/"
   style="position:absolute;left:0;top:0;width:300px;height:300px;background:#40A040">sign in</a>
<div id="tries" style="position:absolute;left:300px;top:0;width:300px;height:300px;background:#A0A040"></div>
<script>
  document.getElementById('tries').addEventListener('click', function() {
    window.open(location.hash.substring(1) + '/popup.html');
  });
</script></body></html>)";

// The top-level windows of popups (an address line over a web view) on show.
std::vector<GtkWidget*> Popups() {
  std::vector<GtkWidget*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (!child || !GTK_IS_BOX(child) || !gtk_widget_get_visible(window)) continue;
    GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
    if (g_list_length(parts) == 2 && GTK_IS_LABEL(parts->data) && WEBKIT_IS_WEB_VIEW(parts->next->data))
      found.push_back(window);
    g_list_free(parts);
  }
  g_list_free(windows);
  return found;
}

std::string AddressLine(GtkWidget* popup) {
  GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(popup))));
  std::string text = gtk_label_get_text(GTK_LABEL(parts->data));
  g_list_free(parts);
  return text;
}

unsigned long XidOf(GtkWidget* window) {
  GdkWindow* native = gtk_widget_get_window(window);
  return native ? gdk_x11_window_get_xid(native) : 0;
}

class ForeignFrameGuiTest : public PlacedViewTest {
 protected:
  void SetUp() override {
    PlacedViewTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_.game_names = {{10001, L"星海远航"}, {10002, L"雾港谜案"}};
    main_window_.game_installed[10002] = true;
    platform_.Serve("/popup.html", "<html><head><title>登录</title></head><body style='margin:0;background:#20A040'>"
                                   "</body></html>");
  }

  void TearDown() override {
    for (GtkWidget* popup : Popups()) gtk_widget_destroy(popup);
  }

  // The host page's own hook, asked after all of the frames' tries, is the one that arrives:
  // no question, sign-in, close or popup came, the page stays, and Documents holds no file of
  // the other origin's.
  void ExpectOnlyThePagesOwnHook(PlacedMainFrameBrowser& view, const std::filesystem::path& documents,
                                 const test_support::BoxAnswers& answers) {
    Evaluate(view, "location.href = 'client://rungame?id=10002'; 1");
    ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) == 1; }));
    EXPECT_EQ(main_window_.Last(foundation::WM_RUN_OR_INSTALL_GAME)->wparam, 10002u);
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
    EXPECT_EQ(main_window_.Count(win::WM_CLOSE), 0);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(Evaluate(view, "location.pathname"), "\"/host.html\"");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(documents, error))
      EXPECT_EQ(entry.path().filename().string().rfind("byB", 0), std::string::npos) << entry.path();
  }

  // The page's record of the frame's words holds `mark`.
  bool Marked(PlacedMainFrameBrowser& view, const std::string& mark) {
    return Evaluate(view, "window.marks.indexOf('" + mark + "') >= 0") == "true";
  }

  test_support::LogCapture log_;
  PageServer foreign_{"127.0.0.2"};
};

TEST_F(ForeignFrameGuiTest, AFrameOfAnotherOriginReachesNoHookPopupCloseOrAttachmentWithOrWithoutAClick) {
  // The person would refuse any question; none may come.
  test_support::BoxAnswers answers("cancleButton");
  platform_.Serve("/byB.html", "<html>byB</html>", "application/octet-stream");
  foreign_.Serve("/frame.html", kForeignFrame);
  foreign_.Serve("/object.html", kObjectFrame);
  // A frame of the platform's address that the platform sends on to the other origin.
  foreign_.Serve("/moved.html", "<html><body>moved</body></html>");
  platform_.Redirect("/moving.html", foreign_.Url("/moved.html"));
  platform_.Serve("/host.html",
                  "<html><head><title>host</title></head><body style='margin:0'><script>"
                  "window.marks = []; addEventListener('message', function(e) { marks.push(e.data); });</script>"
                  "<iframe style='position:absolute;left:0;top:0;border:0;width:600px;height:300px' src='" +
                      foreign_.Url("/frame.html#") + platform_.Url("") +
                      "'></iframe><object type='text/html' style='position:absolute;left:0;top:300px;width:600px;"
                      "height:300px' data='" +
                      foreign_.Url("/object.html#") + platform_.Url("") +
                      "'></object><iframe id='moved' style='display:none' src='/moving.html'></iframe></body></html>");
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/host.html"));
  ASSERT_TRUE(PumpUntil([&] { return Marked(view, "ready") && platform_.Requests("/byB.html") == 4; }));
  PumpFor(300ms);
  // The sandboxed frame's link and its popup, with the person's click.
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 100, kViewTop + 100));
  ASSERT_TRUE(PumpUntil([&] { return Marked(view, "linked"); }));
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 400, kViewTop + 100));
  ASSERT_TRUE(PumpUntil([&] { return Marked(view, "clicked"); }));
  // Where the object's link and popup would be.
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 100, kViewTop + 400));
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 400, kViewTop + 400));
  ExpectOnlyThePagesOwnHook(view, *documents, answers);
  if (HasFatalFailure()) return;
  EXPECT_EQ(foreign_.Requests("/object.html"), 0);
  // The engine refused them all before the program was asked.
  EXPECT_EQ(log_.Count("refused, not on a click or key of the person's"), 0) << log_.Text();
  EXPECT_EQ(log_.Count("page view: a download refused"), 0);
  // The frame that went on to the other origin was loaded again, sandboxed.
  EXPECT_TRUE(PumpUntil([&] { return foreign_.Requests("/moved.html") == 2; }));
  EXPECT_EQ(Evaluate(view, "document.getElementById('moved').getAttribute('sandbox')"),
            "\"allow-scripts allow-same-origin allow-forms allow-modals\"");
}

// A platform address that the platform sends on to a page of another origin, framed in a
// platform page by one element; `runs`: the other origin's page runs there (sandboxed), else
// the element is emptied.
struct SentOnFrame {
  const char* name;
  const char* element;  // the host page's markup, "%s" for the platform address
  bool held;            // the other origin's page never ends its load
  bool later;           // the platform's page goes on itself, else the platform redirects
  bool runs;
};

const SentOnFrame kSentOnFrames[] = {
    {"iframe", "<iframe id='guarded' style='position:absolute;left:0;top:0;border:0;width:600px;height:300px' "
               "src='%s'></iframe>", false, false, true},
    {"heldIframe", "<iframe id='guarded' style='position:absolute;left:0;top:0;border:0;width:600px;height:300px' "
                   "src='%s'></iframe>", true, false, true},
    {"laterIframe", "<iframe id='guarded' style='position:absolute;left:0;top:0;border:0;width:600px;height:300px' "
                    "src='%s'></iframe>", false, true, true},
    {"embed", "<embed id='guarded' type='text/html' style='position:absolute;left:0;top:0;width:600px;"
              "height:300px' src='%s'>", false, false, false},
    {"object", "<object id='guarded' type='text/html' style='position:absolute;left:0;top:0;width:600px;"
               "height:300px' data='%s'></object>", false, false, false},
    {"frame", "<frameset rows='300,*' border='0'><frame id='guarded' src='%s'><frame src='about:blank'></frameset>",
     false, false, false},
    {"laterFrame", "<frameset rows='300,*' border='0'><frame id='guarded' src='%s'><frame src='about:blank'></frameset>",
     false, true, false},
};

void PrintTo(const SentOnFrame& c, std::ostream* os) { *os << c.name; }

class SentOnFrameGuiTest : public ForeignFrameGuiTest, public testing::WithParamInterface<SentOnFrame> {};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST_P(SentOnFrameGuiTest, APageOfAnotherOriginSentOnInAFrameReachesNoHookPopupOrDownload) {
  const SentOnFrame& test_case = GetParam();
  test_support::BoxAnswers answers("cancleButton");
  platform_.Serve("/byB.html", "<html>byB</html>", "application/octet-stream");
  platform_.Serve("/own.bin", "own", "application/octet-stream");
  foreign_.Serve("/frame.html", test_case.held ? Replace(kForeignFrame, "</body>", "<img src='/held.png'></body>")
                                               : std::string(kForeignFrame));
  foreign_.Hold("/held.png");
  const std::string other = foreign_.Url("/frame.html#") + platform_.Url("");
  if (test_case.later)
    platform_.Serve("/moving.html", "<html><body><script>location.replace('" + other + "');</script></body></html>");
  else
    platform_.Redirect("/moving.html", other);
  const std::string element = Replace(test_case.element, "%s", "/moving.html");
  const bool frameset = element.rfind("<frameset", 0) == 0;
  platform_.Serve("/host.html",
                  std::string("<html><head><title>host</title><script>window.marks = [];"
                              "addEventListener('message', function(e) { marks.push(e.data); });</script></head>") +
                      (frameset ? element : "<body style='margin:0'>" + element + "</body>") + "</html>");
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  PlacedMainFrameBrowser view;
  view.SetStartupURL(platform_.Url("/host.html").c_str());
  view.Create(main_window_.hwnd);
  ASSERT_TRUE(view.holder->IsCreated());
  ASSERT_TRUE(PumpUntil([&] { return foreign_.Requests("/frame.html") >= 1; }));
  if (test_case.runs) {
    // Loaded again, sandboxed: its tries without a click come to nothing.
    ASSERT_TRUE(PumpUntil([&] { return Marked(view, "ready") && platform_.Requests("/byB.html") == 4; }));
    EXPECT_EQ(Evaluate(view, "document.getElementById('guarded').getAttribute('sandbox')"),
              "\"allow-scripts allow-same-origin allow-forms allow-modals\"");
    // Its link to a hook in the top frame and its popup, on the person's click.
    ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 100, kViewTop + 100));
    ASSERT_TRUE(PumpUntil([&] { return Marked(view, "linked"); }));
    ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 400, kViewTop + 100));
    ASSERT_TRUE(PumpUntil([&] { return Marked(view, "clicked"); }));
  } else {
    ASSERT_TRUE(PumpUntil([&] {
      return Evaluate(view, "var e = document.getElementById('guarded'); e.getAttribute(e.tagName === 'OBJECT' ? "
                            "'data' : 'src')") == "\"about:blank\"";
    }));
    EXPECT_EQ(platform_.Requests("/byB.html"), 0);
  }
  // The platform page's own download and hook, asked after all of the frame's tries, are the
  // ones that arrive.
  Evaluate(view, "var own = document.createElement('iframe'); own.src = '/own.bin';"
                 "(document.body || document.documentElement).appendChild(own); 1");
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(*documents / "own.bin"); }));
  ExpectOnlyThePagesOwnHook(view, *documents, answers);
  if (HasFatalFailure()) return;
  EXPECT_EQ(log_.Count("page view: a download refused"), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, SentOnFrameGuiTest, testing::ValuesIn(kSentOnFrames),
                         [](const testing::TestParamInfo<SentOnFrame>& info) { return std::string(info.param.name); });

TEST_F(ForeignFrameGuiTest, APopupSentOnToAnotherOriginCannotNavigateThePageThatOpenedIt) {
  foreign_.Serve("/opener.html", R"(<html><body><script>
  try { opener.location = 'client://gotologin/'; } catch (e) {}
  new Image().src = '/tried.png';
</script></body></html>)");
  platform_.Redirect("/moving.html", foreign_.Url("/opener.html"));
  platform_.Serve("/host.html", "<html><head><title>host</title></head><body></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/host.html"));
  // Run by the program, as a click runs it.
  Evaluate(view, "window.open('/moving.html'); 1");
  ASSERT_TRUE(PumpUntil([&] { return foreign_.Requests("/tried.png") == 1; }));
  Evaluate(view, "location.href = 'client://rungame?id=10002'; 1");
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) == 1; }));
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
  EXPECT_EQ(Evaluate(view, "location.pathname"), "\"/host.html\"");
}

TEST_F(ForeignFrameGuiTest, APageOfAnotherOriginInTheTopFrameStartsNoDownloadThePlatformsPageDoes) {
  platform_.Serve("/att.bin", "att", "application/octet-stream");
  foreign_.Serve("/page.html", "<html><head><title>foreign</title></head><body></body></html>");
  platform_.Serve("/page.html", "<html><head><title>platform</title></head><body></body></html>");
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  PlacedMainFrameBrowser view;
  Open(view, foreign_.Url("/page.html"));
  Evaluate(view, "location.href = '" + platform_.Url("/att.bin") + "'; 1");
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("is none of the platform's") == 1; })) << log_.Text();
  view.holder->LoadURL(platform_.Url("/page.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return Evaluate(view, "document.title") == "\"platform\""; }));
  Evaluate(view, "location.href = '/att.bin'; 1");
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(*documents / "att.bin"); }));
  EXPECT_EQ(log_.Count("is none of the platform's"), 1);
  EXPECT_EQ(platform_.Requests("/att.bin"), 2);
}

TEST_F(ForeignFrameGuiTest, AFrameOfThePlatformsOwnOriginKeepsItsRightsAfterARedirection) {
  platform_.Serve("/own.bin", "own", "application/octet-stream");
  platform_.Serve("/own.html", R"(<html><body style="margin:0">
<div id="tries" style="position:absolute;left:0;top:0;width:600px;height:300px;background:#40A0A0"></div>
<script>
  addEventListener('message', function() { top.location = 'client://gotologin/'; });
  document.getElementById('tries').addEventListener('click', function() {
    window.open('/popup.html');
    var own = document.createElement('iframe');
    own.src = '/own.bin';
    document.body.appendChild(own);
  });
  parent.postMessage('ready', '*');
</script></body></html>)");
  platform_.Redirect("/moving.html", platform_.Url("/own.html"));
  platform_.Serve("/host.html",
                  "<html><head><title>host</title><script>window.marks = [];"
                  "addEventListener('message', function(e) { marks.push(e.data); });</script></head>"
                  "<body style='margin:0'><iframe style='position:absolute;left:0;top:0;border:0;width:600px;"
                  "height:300px' src='/moving.html'></iframe></body></html>");
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/host.html"));
  ASSERT_TRUE(PumpUntil([&] { return Marked(view, "ready"); }));
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 300, kViewTop + 100));
  EXPECT_TRUE(PumpUntil([&] { return Popups().size() == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(*documents / "own.bin"); }));
  // Asked by its page, the frame sends the top frame to a hook.
  Evaluate(view, "frames[0].postMessage('go', '*'); 1");
  EXPECT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_SHOW_LOGIN) == 1; }));
  EXPECT_EQ(platform_.Requests("/own.html"), 1);
}

TEST_F(ForeignFrameGuiTest, APageViewStartsAtMostThreeDownloadsWhateverItsPagesReloads) {
  // Each showing of the page tries four attachments.
  platform_.Serve("/att.bin", "att", "application/octet-stream");
  platform_.Serve("/many.html", "<html><head><title>many</title></head><body><script>"
                                "for (var i = 0; i < 4; ++i) { var f = document.createElement('iframe');"
                                "f.src = '/att.bin?' + i; document.body.appendChild(f); }</script></body></html>");
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  auto attachments = [&] {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*documents, error))
      if (entry.path().filename().string().rfind("att", 0) == 0) ++count;
    return count;
  };
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/many.html"));
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("page view: a download refused") == 1; })) << log_.Text();
  // The page loads itself again, then the view is sent to it again (as a tab switch does).
  Evaluate(view, "location.reload(); 1");
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("page view: a download refused") == 5; })) << log_.Text();
  view.holder->LoadURL(platform_.Url("/many.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("page view: a download refused") == 9; })) << log_.Text();
  EXPECT_EQ(platform_.Requests("/att.bin"), 12);
  EXPECT_TRUE(PumpUntil([&] { return attachments() == 3; }));
}

TEST_F(ForeignFrameGuiTest, APlatformPageOpensAFewPopupsOnAClickEachShowingItsAddressAndClosesOnlyThem) {
  // Opened as the page loads: no click of the person's.
  platform_.Serve("/opens.html", "<html><head><title>opens</title></head><body>"
                                 "<script>window.open('/popup.html');</script></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/opens.html"));
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("refused, not on a click or key of the person's") == 1; }));
  // Run by the program, as a click runs it: three open, the fourth is refused.
  Evaluate(view, "for (var i = 0; i < 4; ++i) window.open('/popup.html?' + i); 1");
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("refused, too many popups are open") == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return Popups().size() == 3; }));
  // The one left on show is painted: the page under its address line.
  for (std::size_t i = 1; i < 3; ++i) gtk_widget_destroy(Popups()[1]);
  ASSERT_TRUE(PumpUntil([&] { return Popups().size() == 1; }));
  GtkWidget* popup = Popups().front();
  EXPECT_EQ(AddressLine(popup).rfind(platform_.Url("/popup.html"), 0), 0u) << AddressLine(popup);
  const auto png = std::filesystem::path(testing::TempDir()) / "foreign_frame_popup.png";
  EXPECT_TRUE(PumpUntil([&] {
    return test_support::ScreenshotWindow(XidOf(popup), png) && test_support::PngPixel(png, 200, 200) == 0xFF20A040u;
  }, 10s));
  gtk_widget_destroy(popup);

  // A popup's page that goes to a hook reaches it and stays; a popup with no page yet closes.
  Evaluate(view, "window.shown = window.open('/popup.html'); 1");
  ASSERT_TRUE(PumpUntil([&] {
    return Evaluate(view, "window.shown.location.pathname + window.shown.document.readyState") == "\"/popup.htmlcomplete\"";
  }));
  Evaluate(view, "window.shown.location = 'client://gotologin/'; 1");
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_SHOW_LOGIN) == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("a popup's page stays") == 1; }));
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Evaluate(view, "window.shown.location.pathname"), "\"/popup.html\"");
  Evaluate(view, "window.open('').location = 'client://gotologin/'; 1");
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("a popup that went to the program's scheme closed") == 1; }));
  EXPECT_TRUE(PumpUntil([&] { return Popups().size() == 1; }));

  // A popup closes; the main view's page does not close the main window.
  Evaluate(view, "window.shown.close(); window.close(); 1");
  EXPECT_TRUE(PumpUntil([&] { return Popups().empty(); }));
  ASSERT_TRUE(PumpUntil([&] { return log_.Count("a page's request to close the window ignored") == 1; }));
  EXPECT_EQ(main_window_.Count(win::WM_CLOSE), 0);
}

}  // namespace
}  // namespace browser
