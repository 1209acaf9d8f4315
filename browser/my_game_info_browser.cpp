/*
 * A page view that records its creation and each finished load, and that shows or hides its window
 * at every load end according to `hidden`.
 */
#include "browser/my_game_info_browser.h"

#include "browser/browser_holder.h"
#include "platform/win/window_manager.h"

namespace browser {

MyGameInfoBrowser::~MyGameInfoBrowser() { Destroy(); }

void MyGameInfoBrowser::Create(win::HWND parent) {
  IBrowser::Create(parent);
  created = true;
}

void MyGameInfoBrowser::OnLoadEnd(const char*) {
  if (holder && holder->IsCreated() && holder->GetBrowser())
    win::ShowWindow(holder->GetBrowser(), hidden == 0 ? win::SW_SHOW : win::SW_HIDE);
  loaded = true;
}

void MyGameInfoBrowser::CalcBrowserRect() {
  // A 1000 x 700 parent client area gives {260, 80, 1000, 610}.
  browserRect = ParentClientRect();
  browserRect.left += 260;
  browserRect.top += 80;
  browserRect.bottom -= 90;
}

void MyGameInfoBrowser::LoadUrl(const char* url) {
  loaded = false;
  currentUrl = url ? url : "";
  if (holder) holder->LoadURL(currentUrl.c_str());
}

}  // namespace browser
