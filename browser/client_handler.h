// The program's side of one engine browser: it tells the containing window when a page
// starts and stops loading, puts page titles into that window's text, shows the local error
// page after a failed load, passes load start and end on to the page view and writes
// downloads. Every notification arrives on the UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "browser/download_listener.h"
#include "platform/web/page_view.h"
#include "platform/win/window_types.h"

namespace browser {

class ClientDownloadHandler;

// The text of a failed load: the expired-form page for the cache-miss code -400, else the
// load-failed page naming the URL (HTML-escaped) and the code.
std::string LoadErrorText(int code, const std::string& failed_url);

class ClientHandler : public web::PageViewEvents,
                      public DownloadListener,
                      public std::enable_shared_from_this<ClientHandler> {
 public:
  ClientHandler();
  ~ClientHandler() override;

  // Makes the page view in the parent's native layer and the browser window (a child window
  // of the message layer standing for the view). False without an engine or native layer.
  bool CreateBrowser(win::HWND parent, int x, int y, int width, int height, const std::string& url);
  // The same in a given GTK container.
  bool CreateBrowserIn(GtkWidget* layer, win::HWND parent, int x, int y, int width, int height,
                       const std::string& url);

  win::HWND GetBrowser();
  win::HWND GetParentWindow();
  web::PageView* View() { return view_.get(); }
  std::string GetStartupUrl();
  void SetStartupUrl(const std::string& url);
  void SetLoadStartCallback(std::function<void(const char*)> callback);
  void SetLoadEndCallback(std::function<void(const char*)> callback);
  std::string LastDownloadFile();

  // True when the page the view ended loading last is an error page: the local one, the text
  // shown for a failed load, or a page its server sent with an error status.
  bool LastLoadFailed() const;

  // Sends WM_BROWSER_LOADING to the parent window.
  void SendLoadingState(bool loading);

  // web::PageViewEvents
  void OnLoadStart(const std::string& url) override;
  void OnLoadEnd(const std::string& url) override;
  void OnLoadFailed(int code, const std::string& url, const std::string& text) override;
  void OnTitleChanged(const std::string& title) override;
  void OnCloseRequested() override;
  // Only downloads whose content comes from a trusted origin are written.
  std::string OnDownloadDestination(const std::string& suggested_name, const std::string& url) override;
  void OnDownloadFinished(const std::string& path) override;
  void OnDownloadFailed(const std::string& path) override;

  // DownloadListener
  void OnDownloadComplete(const std::string& file_name) override;
  void OnDownloadError(const std::string& file_name) override;

  // The browser window went away with its parent: the view is dropped.
  void OnBrowserWindowDestroyed();

 private:
  std::mutex lock_;
  win::HWND parent_ = nullptr;
  win::HWND browser_window_ = nullptr;
  std::unique_ptr<web::PageView> view_;
  std::string last_download_file_;
  std::string startup_url_;
  std::function<void(const char*)> load_start_;
  std::function<void(const char*)> load_end_;
  std::map<std::string, std::unique_ptr<ClientDownloadHandler>> downloads_;  // by path
  // UI thread only: the address an error page is on its way for, and whether the view shows one.
  std::string error_page_for_;
  bool shows_error_page_ = false;
};

}  // namespace browser
