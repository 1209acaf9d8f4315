// What a page may do, against the real engine: a frame of another origin inside a platform page
// reaches no hook, a game a page asks for waits for the person's yes, a local page reads no
// other file, hooks load only the platform's pages, downloads come only from the platform and
// popups open in windows of their own.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "foundation/program_paths.h"
#include "platform/web/engine.h"
#include "platform/web/page_view.h"
#include "platform/win/paths.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/page_view_fixture.h"
#include "tests/browser/gui/placed_view.h"
#include "tests/browser/gui/skinned_main_window.h"
#include "tests/support/box_answers.h"
#include "tests/support/gui_session.h"
#include "tests/support/scoped_root.h"

// After the page server: the X headers' macros would change its names.
#include <gdk/gdkx.h>

namespace browser {
namespace {

using namespace browser_test;
using namespace std::chrono_literals;

// This program's copy of the shared-pointer release code, built without the type check.
const auto kSharedCode = std::make_shared<int>(0);

// The questions about the games of the catalogue, by name.
constexpr wchar_t kQuestion[] = L"是否下载并安装星海远航？";
constexpr wchar_t kSecondQuestion[] = L"是否下载并安装雾港谜案？";

// The frame of another origin: every way of asking for a hook, then "sent" to its parent.
constexpr char kForeignFrame[] = R"(<html><body>
<a id="plain" href="client://install?type=game&id=20005">install</a>
<a id="hidden" rel="noreferrer" href="client://install?type=game&id=20006">install</a>
<script>
  function image(id, policy) {
    var i = new Image(); if (policy) i.referrerPolicy = policy;
    i.src = 'client://install?type=game&id=' + id;
  }
  image(20001); image(20002, 'no-referrer'); image(20003, 'unsafe-url');
  new Image().src = 'tesselclient://rungame?id=20004';
  new Image().src = 'client://gotologin/';
  document.getElementById('plain').click();
  document.getElementById('hidden').click();
  var inner = document.createElement('iframe'); inner.src = 'client://install?type=game&id=20007';
  document.body.appendChild(inner);
  parent.postMessage('sent', '*');
  location.href = 'client://install?type=game&id=20008';
</script></body></html>)";

class PageRightsGuiTest : public PlacedViewTest {
 protected:
  void SetUp() override {
    PlacedViewTest::SetUp();
    if (HasFatalFailure()) return;
    main_window_.game_names = {{10001, L"星海远航"}, {10002, L"雾港谜案"}};
  }

  PageServer foreign_{"127.0.0.2"};
};

// The foreign frame makes every kind of hook request it can, and the host page records when it has
// run. Then the host page itself asks for game 10001, and that must be the only request that
// arrives, shown with exactly one question.
TEST_F(PageRightsGuiTest, AFrameOfAnotherOriginGetsNoHookWhileItsPlatformPageAsksWithTheQuestion) {
  // Every message box in this test is answered with "okButton", and its text is recorded in
  // answers.texts.
  test_support::BoxAnswers answers("okButton");
  foreign_.Serve("/frame.html", kForeignFrame);
  platform_.Serve("/host.html", "<html><head><title>host</title></head><body><script>window.sent = false;"
                                "addEventListener('message', function(e) { if (e.data === 'sent') sent = true; });"
                                "</script><iframe src=\"" + foreign_.Url("/frame.html") + "\"></iframe></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/host.html"));
  // The frame posts 'sent' only after its images, link clicks and inner frame have fired, so by
  // now each of those requests has been made. Only the final location.href change comes later.
  ASSERT_TRUE(PumpUntil([&] { return Evaluate(view, "window.sent") == "true"; }));
  // The platform page's own request, made after the frame's, is the only one that arrives.
  Evaluate(view, "new Image().src = 'client://install?type=game&id=10001'; 1");
  // Wait for the first run-or-install message. Pumping one more second gives any late request from
  // the frame time to arrive and raise the count above one.
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) >= 1; }));
  PumpFor(1s);
  EXPECT_EQ(main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME), 1);
  // wparam carries the game id, so 10001 proves the message came from the platform page and not
  // from the frame's ids 20001 to 20008.
  EXPECT_EQ(main_window_.Last(foundation::WM_RUN_OR_INSTALL_GAME)->wparam, 10001u);
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
  EXPECT_EQ(answers.texts, std::vector<std::wstring>{kQuestion});
}

TEST_F(PageRightsGuiTest, AGameThePersonRefusesIsNeitherInstalledNorStarted) {
  // Every question is refused, so neither request may produce a run-or-install message.
  test_support::BoxAnswers answers("cancleButton");
  platform_.Serve("/library.html", "<html><head><title>library</title></head><body></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/library.html"));
  Evaluate(view, "new Image().src = 'client://install?type=game&id=10001'; 1");
  ASSERT_TRUE(PumpUntil([&] { return answers.texts.size() == 1; }));
  // Snapshot the loading count before the hook navigation, so that navigation can be checked to
  // report no load.
  const int loading = main_window_.Count(foundation::WM_BROWSER_LOADING);
  // The second request comes as a top-level navigation rather than an image, so both ways of
  // asking are refused once the person says no.
  Evaluate(view, "location.href = 'client://rungame?id=10002'; 1");
  ASSERT_TRUE(PumpUntil([&] { return answers.texts.size() == 2; }));
  // Leave time for any run-or-install message that would follow the refusals.
  PumpFor(300ms);
  EXPECT_EQ(main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME), 0);
  // The hook's navigation is no load of the view: the page stays and nothing is reported.
  EXPECT_EQ(main_window_.Count(foundation::WM_BROWSER_LOADING), loading);
  EXPECT_EQ(Evaluate(view, "location.pathname"), "\"/library.html\"");
  EXPECT_EQ(answers.texts, (std::vector<std::wstring>{kQuestion, kSecondQuestion}));
}

TEST_F(PageRightsGuiTest, AnInstalledGameStartsWithoutTheQuestion) {
  // The person would refuse, were they asked.
  test_support::BoxAnswers answers("cancleButton");
  // With game 10002 marked installed, the run request skips the question. The cancel answer stays
  // unused, and answers.texts must stay empty.
  main_window_.game_installed[10002] = true;
  platform_.Serve("/library.html", "<html><head><title>library</title></head><body></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/library.html"));
  Evaluate(view, "location.href = 'client://rungame?id=10002'; 1");
  ASSERT_TRUE(PumpUntil([&] { return main_window_.Count(foundation::WM_RUN_OR_INSTALL_GAME) == 1; }));
  EXPECT_EQ(main_window_.Last(foundation::WM_RUN_OR_INSTALL_GAME)->wparam, 10002u);
  EXPECT_TRUE(answers.texts.empty());
}

TEST_F(PageRightsGuiTest, ALocalPageReadsNoOtherFile) {
  // Both files sit in one folder, so the relative and absolute reads below address a file beside
  // the page.
  const auto folder = root_.path() / "pages";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "secret.txt") << "secret";
  std::ofstream(folder / "reader.html") << "<html><head><title>reader</title></head><body></body></html>";
  PlacedMainFrameBrowser view;
  Open(view, "file://" + (folder / "reader.html").string());
  // A synchronous XMLHttpRequest either returns the text or throws. Only a throw from open or send
  // counts as refused. A request that completes with an empty body would give 'read:' instead.
  const std::string read = R"((function(address) {
    var request = new XMLHttpRequest();
    try { request.open('GET', address, false); request.send(); return 'read:' + request.responseText; }
    catch (e) { return 'refused'; } }))";
  EXPECT_EQ(Evaluate(view, read + "('secret.txt')"), "\"refused\"");
  EXPECT_EQ(Evaluate(view, read + "('file://" + (folder / "secret.txt").string() + "')"), "\"refused\"");
  EXPECT_EQ(Evaluate(view, read + "('" + platform_.Url("/") + "')"), "\"refused\"");
}

TEST_F(PageRightsGuiTest, HooksLoadOnlyPagesOfThePlatformAndTheProgram) {
  platform_.Serve("/library.html", "<html><head><title>library</title></head><body></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/library.html"));
  // Refused targets are a system file, a local file, a page of the foreign origin, a javascript:
  // address, and a protocol-relative address to the foreign host. Each is tried with both hooks.
  for (const std::string& refused :
       {std::string("file:///etc/hostname"), "file://" + (root_.path() / "page.html").string(),
        foreign_.Url("/page.html"), std::string("javascript:alert(1)"), std::string("//127.0.0.2/page.html")}) {
    Evaluate(view, "new Image().src = 'client://change_tab?tab=lib&url=" + refused + "'; 1");
    Evaluate(view, "new Image().src = 'client://goto_user_centre?url=" + refused + "'; 1");
  }
  // A relative url is resolved against the platform page. The message then carries
  // platform_.Url("/news.html"), as checked below.
  Evaluate(view, "new Image().src = 'client://change_tab?tab=news&url=/news.html'; 1");
  Evaluate(view, "new Image().src = 'client://goto_user_centre?url=" + platform_.Url("/account.html") + "'; 1");
  // Wait for the one accepted request of each hook. The extra 300ms lets any refused one that
  // slipped through raise a count past one.
  ASSERT_TRUE(PumpUntil([&] {
    return main_window_.Count(foundation::WM_PAGE_CHANGE_TAB) >= 1 &&
           main_window_.Count(foundation::WM_OPEN_IN_MAIN_BROWSER) >= 1;
  }));
  PumpFor(300ms);
  ASSERT_EQ(main_window_.Count(foundation::WM_PAGE_CHANGE_TAB), 1);
  // text_w carries the tab name and text_l the resolved url.
  EXPECT_EQ(main_window_.Last(foundation::WM_PAGE_CHANGE_TAB)->text_w, "news");
  EXPECT_EQ(main_window_.Last(foundation::WM_PAGE_CHANGE_TAB)->text_l, platform_.Url("/news.html"));
  ASSERT_EQ(main_window_.Count(foundation::WM_OPEN_IN_MAIN_BROWSER), 1);
  EXPECT_EQ(main_window_.Last(foundation::WM_OPEN_IN_MAIN_BROWSER)->text_l, platform_.Url("/account.html"));
}

TEST_F(PageRightsGuiTest, OnlyThePlatformsPagesDownload) {
  const std::string bytes = "setup bytes";
  foreign_.Serve("/page.html", "<html><head><title>foreign</title></head><body></body></html>");
  foreign_.Serve("/foreign.bin", bytes, "application/octet-stream");
  platform_.Serve("/platform.bin", bytes, "application/octet-stream");
  // The platform's /moved.bin redirects to the foreign file. It checks that a platform address
  // alone is not enough when the bytes come from elsewhere.
  platform_.Redirect("/moved.bin", foreign_.Url("/foreign.bin"));
  // The documents folder is where the handler stores accepted downloads. Stop if no host path
  // exists for it.
  const auto documents = win::ToHostPath(foundation::GetDocumentsFolder());
  ASSERT_TRUE(documents);
  PlacedMainFrameBrowser view;
  Open(view, foreign_.Url("/page.html"));
  auto* handler = view.holder->Handler();
  // Neither the foreign page's own file nor one the platform's address sends on to it.
  Evaluate(view, "location.href = '/foreign.bin'; 1");
  // Pause after each refused attempt so a download it started would have time to be recorded
  // before the next load.
  PumpFor(500ms);
  view.LoadPage(1, platform_.Url("/moved.bin"));
  PumpFor(500ms);
  view.LoadPage(1, platform_.Url("/platform.bin"));
  // Wait until the handler has recorded a file. It must be the platform's, and the foreign file
  // must never appear in documents.
  ASSERT_TRUE(PumpUntil([&] { return !handler->LastDownloadFile().empty(); }));
  EXPECT_EQ(handler->LastDownloadFile(), (*documents / "platform.bin").string());
  EXPECT_FALSE(std::filesystem::exists(*documents / "foreign.bin"));
}

// Records where a page view's downloads go.
struct DownloadEvents : web::PageViewEvents {
  // Records each name the engine asks a destination for and puts it in folder. A download refused
  // before this call never appears in asked.
  std::string OnDownloadDestination(const std::string& name, const std::string&) override {
    asked.push_back(name);
    return (folder / name).string();
  }
  void OnDownloadFinished(const std::string& path) override { finished.push_back(path); }
  void OnDownloadFailed(const std::string& path) override { failed.push_back(path); }
  std::filesystem::path folder;
  std::vector<std::string> asked, finished, failed;
};

TEST_F(PageRightsGuiTest, ADownloadLongerThanTheCapIsStopped) {
  // 64 KiB of data against the 16 KiB cap set below, while small.bin's 1000 bytes stay under it.
  const std::string bytes(64 * 1024, 'x');
  // announced.bin is served whole and unannounced.bin in chunks. The expectations below show the
  // first is stopped before a destination is asked, and the second only after its file is begun.
  platform_.Serve("/announced.bin", bytes, "application/octet-stream");
  platform_.ServeChunked("/unannounced.bin", bytes, "application/octet-stream");
  platform_.Serve("/small.bin", bytes.substr(0, 1000), "application/octet-stream");
  DownloadEvents events;
  events.folder = root_.path() / "downloads";
  std::filesystem::create_directories(events.folder);
  web::ViewSettings settings;
  settings.max_download_bytes = 16 * 1024;
  // gtk_fixed_new returns a floating reference. Sinking it makes the test own the layer until the
  // unref, after the view that lives in it is gone.
  GtkWidget* layer = gtk_fixed_new();
  g_object_ref_sink(layer);
  auto view = web::PageView::Create(layer, 0, 0, 400, 300, settings, &events);
  ASSERT_TRUE(view);
  // The engine's side: every download that ended without its file.
  std::vector<std::string> stopped;
  // For each download the engine context starts, a "failed" handler is connected that appends the
  // request's uri to stopped. The unary + turns each captureless lambda into the plain function
  // pointer G_CALLBACK needs.
  const gulong started = g_signal_connect(
      web::EngineContext(), "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer data) {
                           static_cast<std::vector<std::string>*>(data)->push_back(
                               webkit_uri_request_get_uri(webkit_download_get_request(d)));
                         }),
                         data);
      }),
      &stopped);
  view->LoadUri(platform_.Url("/announced.bin"));
  ASSERT_TRUE(PumpUntil([&] { return stopped.size() == 1; }));
  view->LoadUri(platform_.Url("/unannounced.bin"));
  ASSERT_TRUE(PumpUntil([&] { return events.failed.size() == 1; }));
  // The handler points at the local vector stopped, so it is removed before that vector goes out
  // of scope. small.bin starts afterwards and gets no failed handler.
  g_signal_handler_disconnect(web::EngineContext(), started);
  EXPECT_EQ(stopped, (std::vector<std::string>{platform_.Url("/announced.bin"), platform_.Url("/unannounced.bin")}));
  view->LoadUri(platform_.Url("/small.bin"));
  ASSERT_TRUE(PumpUntil([&] { return events.finished.size() == 1; }));
  // The announced one never got a file; the other stopped at the cap; the small one is whole.
  EXPECT_EQ(events.asked, (std::vector<std::string>{"unannounced.bin", "small.bin"}));
  EXPECT_EQ(events.failed, std::vector<std::string>{(events.folder / "unannounced.bin").string()});
  // The small download finished whole: all 1000 bytes are on disk.
  EXPECT_EQ(std::filesystem::file_size(events.folder / "small.bin"), 1000u);
  // The view is released before the layer that holds it.
  view.reset();
  g_object_unref(layer);
}

// The top-level windows of the engine's popups with that title.
GtkWidget* FindWindow(const std::string& title) {
  // The list is freed below but its windows are not. The loop keeps the last visible window with
  // that title, and skips windows with no title.
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* item = windows; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    const char* text = gtk_window_get_title(window);
    if (text && title == text && gtk_widget_get_visible(GTK_WIDGET(window))) found = GTK_WIDGET(window);
  }
  g_list_free(windows);
  return found;
}

// Gives 0 while the window has no native window yet. Callers use this to wait until the popup is
// realized.
unsigned long XidOf(GtkWidget* window) {
  GdkWindow* native = gtk_widget_get_window(window);
  return native ? gdk_x11_window_get_xid(native) : 0;
}

TEST_F(PageRightsGuiTest, ANewWindowLinkOpensAWindowShowingThePage) {
  platform_.Serve("/library.html", R"(<html><head><title>library</title></head><body style="margin:0">
<a id="open" target="_blank" href="/popup.html" style="display:block;width:300px;height:200px;background:#4a4">open</a>
</body></html>)");
  platform_.Serve("/popup.html",
                  "<html><head><title>弹出窗口</title></head><body style='margin:0;background:#20A040'>popup</body></html>");
  platform_.Serve("/second.html",
                  "<html><head><title>second</title></head><body style='margin:0;background:#A02040'></body></html>");
  PlacedMainFrameBrowser view;
  Open(view, platform_.Url("/library.html"));
  PumpFor(300ms);
  // The link is a 300x200 block at the page's top-left with no margin. An offset of (60, 40) from
  // the view's corner lands inside it.
  ASSERT_TRUE(test_support::ClickAt(main_window_.Xid(), kViewLeft + 60, kViewTop + 40));
  GtkWidget* popup = nullptr;
  // Wait for the popup both to exist and to have an X window, since the screenshot below needs its
  // xid.
  ASSERT_TRUE(PumpUntil([&] { return (popup = FindWindow("弹出窗口")) != nullptr && XidOf(popup) != 0; }));
  const auto png = std::filesystem::path(testing::TempDir()) / "page_rights_popup.png";
  // The popup is painted when the pixel at (200, 200) is its #20A040 background with full alpha.
  // Painting may lag behind mapping, so up to 10s is allowed.
  const bool painted = PumpUntil([&] {
    return test_support::ScreenshotWindow(XidOf(popup), png) && test_support::PngPixel(png, 200, 200) == 0xFF20A040u;
  }, 10s);
  // On failure, the pixel actually read is printed in hex.
  EXPECT_TRUE(painted) << std::hex << test_support::PngPixel(png, 200, 200);
  // The opening page stays as it was.
  EXPECT_EQ(Evaluate(view, "location.pathname"), "\"/library.html\"");

  // window.open opens one as well; the page closes it again.
  Evaluate(view, "window.second = window.open('/second.html'); 1");
  // window.open must also produce a top-level window. Closing it from the page must remove it
  // again.
  ASSERT_TRUE(PumpUntil([&] { return FindWindow("second") != nullptr; }));
  Evaluate(view, "window.second.close(); 1");
  EXPECT_TRUE(PumpUntil([&] { return FindWindow("second") == nullptr; }));

  // A popup of a hook address opens nothing and reaches no hook.
  Evaluate(view, "window.open('client://gotologin/'); 1");
  // Give a popup or hook time to appear. The login message count must stay zero.
  PumpFor(500ms);
  EXPECT_EQ(main_window_.Count(foundation::WM_SHOW_LOGIN), 0);
  // The popup was opened by the engine and is destroyed here so it does not stay open after the
  // test.
  gtk_widget_destroy(popup);
}

}  // namespace
}  // namespace browser
