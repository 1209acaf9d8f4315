// A page view: one WebKitWebView placed in a GTK container at client coordinates, with the
// engine's notifications handed to an events object on the UI thread. Popups of its pages
// open in windows of their own (popup_window.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace web {

// A page address as the log shows it: without its query and fragment (a sign-in page's
// address carries the password digest), at most 512 characters.
std::string AddressForLog(const std::string& url);

struct ViewSettings {
  bool javascript = true;
  bool javascript_open_windows = true;
  bool javascript_clipboard = true;
  bool images = true;
  bool local_storage = true;
  bool databases = true;
  bool webgl = true;
  bool developer_extras = false;
  bool fullscreen = false;
  bool caret_browsing = false;
  bool tab_to_links = true;
  bool file_access_from_file_urls = false;
  bool universal_access_from_file_urls = false;
  bool hyperlink_auditing = true;
  bool page_cache = true;
  bool text_area_resize = true;
  bool site_specific_quirks = true;
  // Longest download a page may write; a longer one is stopped.
  std::uint64_t max_download_bytes = 512ull * 1024 * 1024;
  // Most downloads the view's pages may start, whatever they or the program load again; later
  // ones are refused.
  unsigned max_page_downloads = 3;
  std::string default_encoding;
  std::string user_style_sheet;  // CSS text, empty: none
  // Scripts run in every frame before the page's own, in a script world of the program's
  // that the page's scripts cannot see.
  std::vector<std::string> program_scripts;
};

// The code of a failed load whose page's web process ended again after the page was loaded
// again for it.
inline constexpr int kPageProcessEnded = -1000;

class PageViewEvents {
 public:
  virtual ~PageViewEvents() = default;
  // A load of the main frame started (told at its commit, failure or end, with the view's
  // address then; a navigation to a program scheme's address is no load).
  virtual void OnLoadStart(const std::string& /*url*/) {}
  virtual void OnLoadEnd(const std::string& /*url*/) {}
  // A failed load of the main frame; `code` is the engine's error code, or kPageProcessEnded
  // when the page's web process ended a second time without a load of the page's own between.
  virtual void OnLoadFailed(int /*code*/, const std::string& /*url*/, const std::string& /*text*/) {}
  virtual void OnTitleChanged(const std::string& /*title*/) {}
  // The page asked to close its window.
  virtual void OnCloseRequested() {}
  // The full path a download whose content comes from `url` (after redirections) is written to;
  // empty cancels it.
  virtual std::string OnDownloadDestination(const std::string& /*suggested_name*/, const std::string& /*url*/) {
    return {};
  }
  virtual void OnDownloadFinished(const std::string& /*path*/) {}
  virtual void OnDownloadFailed(const std::string& /*path*/) {}
};

class PageView {
 public:
  // A view in `container` (a GtkFixed, a GtkLayout or any other container) at x, y with the
  // given size, or null without a started engine or container.
  static std::unique_ptr<PageView> Create(GtkWidget* container, int x, int y, int width, int height,
                                          const ViewSettings& settings, PageViewEvents* events);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  void LoadUri(const std::string& url);
  void LoadHtml(const std::string& html, const std::string& base_url);
  // Shows `html` in place of the page that failed to load from `failed_url`.
  void ShowErrorPage(const std::string& html, const std::string& failed_url);
  void Move(int x, int y, int width, int height);
  void SetVisible(bool visible);
  bool IsVisible() const;
  void Focus();
  std::string Uri() const;
  std::string Title() const;
  // True when the server sent the main frame's last committed page with an error status.
  bool ServedErrorStatus() const;
  // Runs a script in the main frame, ignoring its result.
  void RunScript(const std::string& script);
  // Runs a script and hands its result as JSON text (ok false and the error text when it
  // failed) to `done` on the UI thread.
  void EvaluateScript(const std::string& script, std::function<void(bool ok, const std::string& value)> done);
  WebKitWebView* View() const { return view_; }
  GtkWidget* Widget() const;

 private:
  PageView(GtkWidget* container, WebKitWebView* view, PageViewEvents* events, const ViewSettings& settings);
  // Tells the events of a load that started, once.
  void TellLoadStart();
  struct Signals;
  GtkWidget* container_;
  WebKitWebView* view_;
  PageViewEvents* events_;
  std::unique_ptr<Signals> signals_;
  std::uint64_t max_download_bytes_;
  unsigned max_page_downloads_;
};

}  // namespace web
