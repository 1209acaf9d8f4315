// The page view base: one engine browser (through its holder) inside a parent window, the
// page hooks it registers and its startup URL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/browser_rect.h"
#include "platform/win/window_types.h"

namespace browser {

class BrowserHolder;
class BrowserManager;

class IBrowser {
 public:
  IBrowser();
  // Copies share holder, manager, startup URL and hook names: only one of the two may be
  // destroyed.
  IBrowser(const IBrowser& other);
  IBrowser& operator=(const IBrowser& other);
  virtual ~IBrowser();

  virtual void Create(win::HWND parent);
  virtual void OnLoadStart(const char* url);
  virtual void OnLoadEnd(const char* url);
  virtual void RegisterSchemeCallbacks() = 0;
  virtual void UnregisterSchemeCallbacks() = 0;
  virtual void CalcBrowserRect() = 0;
  virtual void RedirecStart();
  virtual void RedirecEnd(unsigned long milliseconds);
  virtual void Destroy();

  // Opens an http or https address with the desktop's default handler; other texts are
  // ignored.
  static void OnOpenUrlInDefaultBrowser(const char* text);

  win::HWND GetParentHWND() { return parentWindow; }
  void ShowWindow(int show_command);
  const char* GetStartupURL() const;
  void SetStartupURL(const char* url);
  void AddSchemeCallBakcHandler(const char* name, std::function<void(const char*)> callback);
  void DeleteSchemeCallBakcHandler(const char* name);
  win::HWND GetBrowserHwnd();
  void LoadUrlFromString(const char* html, const char* url);

  BrowserHolder* holder = nullptr;
  BrowserManager* manager = nullptr;
  win::HWND parentWindow = nullptr;
  RECT browserRect;
  std::string* startupUrl = nullptr;
  bool firstLoad = true;
  std::vector<std::string>* hookNames = nullptr;

 protected:
  // The parent's client size (0 x 0 when the parent is not a window of the window library).
  RECT ParentClientRect() const;

 private:
  void Release(bool unregister_hooks);
};

}  // namespace browser
