// One engine browser of a page view together with the handler of its notifications.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_rect.h"
#include "platform/win/window_types.h"

namespace browser {

class ClientHandler;

// What a holder was asked to load while no engine runs (no on-screen host): the main
// window's headless tests read which page each view was asked for. Not kept when an engine
// browser exists.
struct HeadlessRecord {
  std::string startup_url;            // given to CreateBrowser
  std::vector<std::string> urls;      // given to LoadURL, in order
  std::string last_html;              // the last LoadString text
  std::string last_html_url;          // and its URL
  const std::string& LastUrl() const { return urls.empty() ? startup_url : urls.back(); }
};

class BrowserHolder {
 public:
  BrowserHolder();
  ~BrowserHolder();
  BrowserHolder(const BrowserHolder&) = delete;
  BrowserHolder& operator=(const BrowserHolder&) = delete;

  // Requests the engine browser as a child of `parent` at `rect`; nothing when already
  // created. Without an engine the request is refused (created stays false).
  void CreateBrowser(win::HWND parent, const RECT& rect, const char* url);
  void Resize(const RECT& rect);
  void LoadURL(const char* url);
  void LoadString(const char* html, const char* url);
  void SetFocus();
  // The browser's window handle (null until the engine reported the browser).
  win::HWND GetBrowser() const;
  void SetLoadStartCallback(std::function<void(const char*)> callback);
  void SetLoadEndCallback(std::function<void(const char*)> callback);

  // Deletes the login cookie "idphonemail" of every host.
  static void DeleteLoginCookie();

  bool IsCreated() const { return created_; }
  bool IsTransparent() const { return transparent_; }
  int WindowMode() const { return window_mode_; }
  const RECT& Rect() const { return rect_; }
  ClientHandler* Handler() const { return handler_.get(); }
  const HeadlessRecord& Headless() const { return headless_; }

 private:
  std::shared_ptr<ClientHandler> handler_;
  bool created_ = false;
  bool transparent_ = false;
  int window_mode_ = 1;
  RECT rect_;
  HeadlessRecord headless_;
};

}  // namespace browser
