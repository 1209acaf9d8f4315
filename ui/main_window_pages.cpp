/*
 * Provides page views that write loads and browser requests to the log and do nothing for every
 * view-state call.
 */
#include "ui/main_window_pages.h"

#include <glog/logging.h>

namespace client_ui {
namespace {

class LoggedPages : public IMainWindowPages {
 public:
  void CreateMainView(win::HWND, int tab, const std::string& url) override {
    // Nothing is created, and the parent handle is ignored.
    LOG(INFO) << "page view: main view on tab " << tab << ": " << url;
  }
  void LoadMainPage(int tab, const std::string& url) override { LOG(INFO) << "page view: tab " << tab << ": " << url; }
  void LoadMainUrl(const std::string& url) override { LOG(INFO) << "page view: " << url; }
  void ShowMainView(bool) override {}
  void FocusMainView() override {}
  void SetMainTab(int) override {}
  void FitMainViewToParent() override {}
  // Only a fixed line is written, not the user id or password.
  void LoadLoginPage(const std::string&, const std::string&) override { LOG(INFO) << "page view: web sign-in"; }
  void SetMainUserId(const std::string&) override {}
  void LoadGameInfo(win::HWND, const std::string& url) override { LOG(INFO) << "page view: game info: " << url; }
  void ShowGameInfoView(bool) override {}
  void ResizeGameInfoView() override {}
  void OpenInDefaultBrowser(const std::string& url) override { LOG(INFO) << "system browser: " << url; }
  void DeleteLoginCookie() override {}
};

}  // namespace

// Each call makes a new instance that the caller owns.
std::unique_ptr<IMainWindowPages> MakeLoggedPages() { return std::make_unique<LoggedPages>(); }

}  // namespace client_ui
