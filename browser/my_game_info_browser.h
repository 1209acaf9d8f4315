// The page view beside the game list of the my-games tab: the launcher page of the selected
// game. It registers no hooks.
#pragma once

#include <string>

#include "browser/i_browser.h"

namespace browser {

class MyGameInfoBrowser : public IBrowser {
 public:
  MyGameInfoBrowser() = default;
  ~MyGameInfoBrowser() override;

  void Create(win::HWND parent) override;
  void OnLoadEnd(const char* url) override;
  void RegisterSchemeCallbacks() override {}
  void UnregisterSchemeCallbacks() override {}
  void CalcBrowserRect() override;

  void LoadUrl(const char* url);

  bool created = false;
  bool loaded = false;
  std::string currentUrl;
  int hidden = 0;  // not 0: a load end hides the view instead of showing it
};

}  // namespace browser
