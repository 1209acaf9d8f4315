/*
 * Implements the main window's page views with two embedded browser objects: a main view for the
 * tab pages and a game-info view, each created on a parent window and then reloaded in place. Each
 * creation or load ends with a resize that fits the view to the parent's page area, using the
 * constants from browser_pages.h. The main view is created only by CreateMainView, and its methods
 * that check the holder do nothing before then. The game-info view creates itself on its first
 * LoadGameInfo and can only be resized once it exists.
 */
#include "ui/browser_pages.h"

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/my_game_info_browser.h"
#include "platform/ui/window_base.h"
#include "platform/win/window_manager.h"

namespace client_ui {
namespace {

// Gives the window's client area as a rectangle at the origin, or an empty rectangle when the
// handle has no WindowBase.
ui::Rect ClientRect(win::HWND window) {
  const ui::WindowBase* base = ui::WindowBase::FromHandle(window);
  if (base == nullptr) return {};
  const ui::Size size = base->GetClientSize();
  return {0, 0, size.cx, size.cy};
}

class BrowserPages : public IMainWindowPages {
 public:
  void CreateMainView(win::HWND parent, int tab, const std::string& url) override {
    main_.tab = tab;
    main_.SetStartupURL(url.c_str());
    main_.Create(parent);
    FitMainViewToParent();
  }
  void LoadMainPage(int tab, const std::string& url) override {
    main_.LoadPage(tab, url);
    FitMainViewToParent();
  }
  void LoadMainUrl(const std::string& url) override {
    if (main_.holder) main_.holder->LoadURL(url.c_str());
  }
  void ShowMainView(bool show) override { main_.ShowWindow(show ? win::SW_SHOW : win::SW_HIDE); }
  void FocusMainView() override {
    if (main_.holder) main_.holder->SetFocus();
  }
  void SetMainTab(int tab) override { main_.tab = tab; }
  void FitMainViewToParent() override {
    if (!main_.holder) return;
    ui::Rect area = ClientRect(main_.GetParentHWND());
    // The page area is the client area minus the header and the bottom bar: a 1000 by 700 client
    // area gives {0, 100, 1000, 656}.
    area.top += kPageAreaTop;
    area.bottom -= kPageAreaBottomMargin;
    main_.browserRect = area;
    main_.holder->Resize(area);
  }
  void LoadLoginPage(const std::string& userId, const std::string& password) override {
    main_.LoadLoginPage(userId, password);
  }
  // This implementation does nothing with the user id.
  void SetMainUserId(const std::string&) override {}
  void LoadGameInfo(win::HWND parent, const std::string& url) override {
    // The first call creates the view with the URL as its startup page, and later calls load the
    // URL into the view that already exists.
    if (!gameInfo_.created) {
      gameInfo_.SetStartupURL(url.c_str());
      gameInfo_.Create(parent);
    } else {
      gameInfo_.LoadUrl(url.c_str());
    }
    ResizeGameInfoView();
  }
  void ShowGameInfoView(bool show) override { gameInfo_.ShowWindow(show ? win::SW_SHOW : win::SW_HIDE); }
  void ResizeGameInfoView() override {
    if (!gameInfo_.created || !gameInfo_.holder) return;
    ui::Rect area = ClientRect(gameInfo_.GetParentHWND());
    area.left += kGameListWidth;
    area.top += kPageAreaTop;
    // The view also gives up the game list on the left and the panel at the bottom: a 1000 by 700
    // client area gives {300, 100, 1000, 576}, since 700 - 44 - 80 = 576.
    area.bottom -= kPageAreaBottomMargin + kGamePanelHeight;
    gameInfo_.browserRect = area;
    gameInfo_.holder->Resize(area);
  }
  void OpenInDefaultBrowser(const std::string& url) override {
    browser::IBrowser::OnOpenUrlInDefaultBrowser(url.c_str());
  }
  void DeleteLoginCookie() override { browser::BrowserHolder::DeleteLoginCookie(); }

 private:
  browser::BoxMainFrameBrowser main_;
  browser::MyGameInfoBrowser gameInfo_;
};

}  // namespace

std::unique_ptr<IMainWindowPages> MakeBrowserPages() { return std::make_unique<BrowserPages>(); }

}  // namespace client_ui
