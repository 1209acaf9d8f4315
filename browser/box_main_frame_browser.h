// The main window's page view of the game library, news, shop and topics tabs and the
// account pages; it registers the page hooks that forward pages' requests to the main window.
#pragma once

#include <memory>
#include <string>

#include "browser/address_courier.h"
#include "browser/i_browser.h"

namespace browser {

class BoxMainFrameBrowser : public IBrowser {
 public:
  BoxMainFrameBrowser() = default;
  ~BoxMainFrameBrowser() override;

  void OnLoadEnd(const char* url) override;
  void RegisterSchemeCallbacks() override;
  void UnregisterSchemeCallbacks() override;
  void CalcBrowserRect() override;

  // Loads `url` for `tab`; an empty URL does nothing.
  void LoadPage(int tab, const std::string& url);
  // Signs the embedded browser in on the platform's web-login page.
  void LoadLoginPage(const std::string& user_id, const std::string& digest);
  void FitToParent();
  // Carries the hooks' heap copies of addresses to the main window (made on first use).
  AddressCourier& Courier();
  // True while the person is asked about a game a page wants installed or started; shared
  // with the question, which may outlive the view.
  const std::shared_ptr<bool>& QuestionOpen() { return question_open_; }

  int tab = 1;  // 0 my games, 1 game library, 2 news, 3 shop, 4 topics
  bool loaded = false;
  std::string requestedUrl;
  std::string loadedUrl;
  bool loadRequested = false;

 private:
  std::unique_ptr<AddressCourier> courier_;
  std::shared_ptr<bool> question_open_ = std::make_shared<bool>(false);
};

// The names of the hooks the main page view registers, in their order.
inline constexpr const char* kBoxMainFrameHookNames[] = {
    "login_finish", "open", "open_browser", "box_logout", "gotologin", "install",
    "rungame", "change_tab", "goto_user_centre", "open_dlg", "copy_to_clipboard", "goto_404"};

}  // namespace browser
