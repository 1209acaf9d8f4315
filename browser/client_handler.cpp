/*
 * Connects one engine page view with the program's windows. CreateBrowser finds the parent's
 * native layer, and CreateBrowserIn makes the view and its message-layer window, then loads the
 * first address. After that, the view's events are sent to the parent as messages, failed loads
 * are replaced by an error page, and download paths are handed to handlers kept by path. lock_
 * guards the fields that other threads read: the parent, the callbacks and the last download name.
 */
#include "browser/client_handler.h"

#include <glog/logging.h>

#include "browser/browser_manager.h"
#include "browser/browser_window.h"
#include "browser/client_download_handler.h"
#include "browser/engine_switches.h"
#include "browser/local_error_page.h"
#include "browser/page_input_rules.h"
#include "browser/page_trust.h"
#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "platform/ui/native_host.h"
#include "platform/web/engine.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace browser {
namespace {

// Only the four characters that matter in HTML text and quoted attributes are replaced; "a<b"
// becomes "a&lt;b".
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string LoadErrorText(int code, const std::string& failed_url) {
  if (code == -400)
    return "<html><head><title>Expired Form Data</title></head><body><h1>Expired Form Data</h1>"
           "<h2>Your form request has expired. Click reload to re-submit the form data.</h2></body></html>";
  return "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of URL " +
         EscapeHtml(failed_url) + " failed with error code " + std::to_string(code) + ".</h2></body></html>";
}

ClientHandler::ClientHandler() = default;

ClientHandler::~ClientHandler() {
  // User data is cleared before DestroyWindow, so the WM_DESTROY it sends does not call back into
  // this handler while it is being destroyed.
  if (browser_window_) {
    win::SetWindowLongPtrW(browser_window_, win::GWLP_USERDATA, 0);
    win::DestroyWindow(browser_window_);
  }
}

bool ClientHandler::CreateBrowser(win::HWND parent, int x, int y, int width, int height, const std::string& url) {
  {
    std::lock_guard lock(lock_);
    parent_ = parent;
  }
  // parent_ is set before this check, so GetParentWindow reports it even when no browser is made.
  if (!web::EngineStarted()) return false;
  GtkWidget* layer = GetBrowserManager()->ChildLayerOf(parent);
  if (!layer) {
    LOG(WARNING) << "page view: the parent window has no on-screen layer";
    return false;
  }
  return CreateBrowserIn(layer, parent, x, y, width, height, url);
}

bool ClientHandler::CreateBrowserIn(GtkWidget* layer, win::HWND parent, int x, int y, int width, int height,
                                    const std::string& url) {
  {
    std::lock_guard lock(lock_);
    parent_ = parent;
  }
  web::ViewSettings settings;
  LoadBrowserSettings(settings);
  settings.program_scripts.push_back(PageInputRulesScript());
  view_ = web::PageView::Create(layer, x, y, width, height, settings, this);
  if (!view_) return false;
  browser_window_ = CreateBrowserWindow(parent, this);
  // Without its window the view is dropped again, so a view never exists on its own.
  if (!browser_window_) {
    view_.reset();
    return false;
  }
  if (!url.empty()) view_->LoadUri(url);
  return true;
}

win::HWND ClientHandler::GetBrowser() {
  std::lock_guard lock(lock_);
  return view_ ? browser_window_ : nullptr;
}

win::HWND ClientHandler::GetParentWindow() {
  std::lock_guard lock(lock_);
  return parent_;
}

std::string ClientHandler::GetStartupUrl() {
  std::lock_guard lock(lock_);
  return startup_url_;
}

void ClientHandler::SetStartupUrl(const std::string& url) {
  std::lock_guard lock(lock_);
  startup_url_ = url;
}

void ClientHandler::SetLoadStartCallback(std::function<void(const char*)> callback) {
  std::lock_guard lock(lock_);
  load_start_ = std::move(callback);
}

void ClientHandler::SetLoadEndCallback(std::function<void(const char*)> callback) {
  std::lock_guard lock(lock_);
  load_end_ = std::move(callback);
}

std::string ClientHandler::LastDownloadFile() {
  std::lock_guard lock(lock_);
  return last_download_file_;
}

void ClientHandler::SendLoadingState(bool loading) {
  if (!view_) return;
  std::string url = view_->Uri();
  // The error page stands for the address that failed (the main window keeps it in its history).
  if (IsLocalErrorPage(url)) url = FailedAddressOf(url);
  // SendMessageW waits for the parent, so the parent can read url through the WPARAM pointer while
  // it still exists. LPARAM is 1 at load start and 0 at load end.
  win::SendMessageW(GetParentWindow(), foundation::WM_BROWSER_LOADING, reinterpret_cast<win::WPARAM>(&url),
                    loading ? 1 : 0);
}

void ClientHandler::OnLoadStart(const std::string& url) {
  // The error page: the local one, or the text shown in place of the failed address.
  shows_error_page_ = IsLocalErrorPage(url) || (!error_page_for_.empty() && url == error_page_for_);
  error_page_for_.clear();
  SendLoadingState(true);
  std::function<void(const char*)> callback;
  {
    std::lock_guard lock(lock_);
    // Copied under the lock and run outside it, so the callback may set a new callback without
    // deadlocking.
    callback = load_start_;
  }
  if (callback) callback(url.c_str());
}

void ClientHandler::OnLoadEnd(const std::string& url) {
  SendLoadingState(false);
  std::function<void(const char*)> callback;
  {
    std::lock_guard lock(lock_);
    callback = load_end_;
  }
  if (callback) callback(url.c_str());
}

void ClientHandler::OnLoadFailed(int code, const std::string& url, const std::string&) {
  // The page view has logged the failure with its cause.
  if (!view_) return;
  error_page_for_ = url;
  // A failed error page is not loaded again.
  const std::string error_page = IsLocalErrorPage(url) ? std::string() : LocalErrorPageAddress(url);
  if (!error_page.empty())
    view_->LoadUri(error_page);
  else
    view_->ShowErrorPage(LoadErrorText(code, url), url);
}

bool ClientHandler::LastLoadFailed() const {
  return shows_error_page_ || (view_ && view_->ServedErrorStatus());
}

void ClientHandler::OnTitleChanged(const std::string& title) {
  const win::HWND parent = GetParentWindow();
  if (!parent) return;
  const std::wstring text = foundation::Utf8ToWide(title);
  win::SendMessageW(parent, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
}

// Any frame of a page can ask (top.close()); a page view never closes the window it lives in.
void ClientHandler::OnCloseRequested() { LOG(WARNING) << "page view: a page's request to close the window ignored"; }

std::string ClientHandler::OnDownloadDestination(const std::string& suggested_name, const std::string& url) {
  if (!IsTrustedPage(url)) {
    LOG(WARNING) << "download refused: it comes from " << OriginOf(url) << ", not from the platform";
    return {};
  }
  // shared_from_this needs this handler to be owned by a shared_ptr already, as BrowserHolder's
  // handler_ is. The download handler keeps only a weak reference.
  auto download = CreateDownloadHandler(std::static_pointer_cast<DownloadListener>(shared_from_this()), suggested_name);
  const std::string path = download->OpenFile();
  // A refused download has an empty path; it is not stored, and the empty path is returned.
  if (!path.empty()) downloads_[path] = std::move(download);
  return path;
}

void ClientHandler::OnDownloadFinished(const std::string& path) {
  auto it = downloads_.find(path);
  if (it == downloads_.end()) return;
  auto download = std::move(it->second);
  downloads_.erase(it);
  download->Complete();
}

void ClientHandler::OnDownloadFailed(const std::string& path) {
  auto it = downloads_.find(path);
  if (it == downloads_.end()) return;
  auto download = std::move(it->second);
  downloads_.erase(it);
  download->Failed();
}

void ClientHandler::OnDownloadComplete(const std::string& file_name) {
  std::lock_guard lock(lock_);
  // Success and failure both record the name, so LastDownloadFile tells which file was handled
  // last, not whether it was written.
  last_download_file_ = file_name;
}

void ClientHandler::OnDownloadError(const std::string& file_name) {
  std::lock_guard lock(lock_);
  last_download_file_ = file_name;
}

void ClientHandler::OnBrowserWindowDestroyed() {
  // The view is moved out under the lock and destroyed when this scope ends, after the lock is
  // released.
  std::unique_ptr<web::PageView> view;
  {
    std::lock_guard lock(lock_);
    view = std::move(view_);
    browser_window_ = nullptr;
  }
}

}  // namespace browser
