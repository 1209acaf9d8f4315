// The main window's two page views, as the main window drives them: the main view of tabs 1
// to 4 and the game-info view beside the tiles on tab 0, and the pages it hands to the
// system's browser. The browser area provides the real views; without one every load is
// logged (LoggedPages).
#pragma once

#include <memory>
#include <string>

#include "platform/win/window_types.h"

namespace client_ui {

class IMainWindowPages {
 public:
  virtual ~IMainWindowPages() = default;
  // The main view, created as a child of `parent` showing `url` as the page of `tab`.
  virtual void CreateMainView(win::HWND parent, int tab, const std::string& url) = 0;
  // Loads the page in the main view and keeps it as the tab's page.
  virtual void LoadMainPage(int tab, const std::string& url) = 0;
  // Loads the address in the main view without a tab of its own.
  virtual void LoadMainUrl(const std::string& url) = 0;
  virtual void ShowMainView(bool show) = 0;
  virtual void FocusMainView() = 0;
  virtual void SetMainTab(int tab) = 0;
  virtual void FitMainViewToParent() = 0;
  // The web sign-in of the user into the platform's pages.
  virtual void LoadLoginPage(const std::string& userId, const std::string& password) = 0;
  virtual void SetMainUserId(const std::string& userIdEncoded) = 0;
  // The game-info view: created on its first load as a child of `parent`.
  virtual void LoadGameInfo(win::HWND parent, const std::string& url) = 0;
  virtual void ShowGameInfoView(bool show) = 0;
  virtual void ResizeGameInfoView() = 0;
  virtual void OpenInDefaultBrowser(const std::string& url) = 0;
  virtual void DeleteLoginCookie() = 0;
};

// Page views that only write each request to the log.
std::unique_ptr<IMainWindowPages> MakeLoggedPages();

}  // namespace client_ui
