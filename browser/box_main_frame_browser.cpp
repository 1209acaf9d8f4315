/*
 * Keeps the main window's page view state. LoadPage and LoadLoginPage pass addresses to the
 * holder. OnLoadEnd records the loaded address and shows the view only for a nonzero tab. The
 * rectangle methods place the view 80 pixels below the top of the parent's client area.
 */
#include "browser/box_main_frame_browser.h"

#include <glog/logging.h>

#include "browser/browser_holder.h"
#include "browser/browser_manager.h"
#include "browser/client_handler.h"
#include "browser/main_frame_hooks.h"
#include "platform/web/page_view.h"
#include "platform/win/window_manager.h"

namespace browser {

BoxMainFrameBrowser::~BoxMainFrameBrowser() {
  // The hooks are taken out while this object is still whole.
  Destroy();
}

void BoxMainFrameBrowser::OnLoadEnd(const char* url) {
  // A null url is recorded as empty.
  loadedUrl = url ? url : "";
  // A failure was logged with its cause when it happened; its error page is no page loaded.
  if (!holder || !holder->Handler() || !holder->Handler()->LastLoadFailed())
    LOG(INFO) << "page loaded: " << web::AddressForLog(loadedUrl);
  // Tab 0 hides the view, matching the empty rectangle CalcBrowserRect gives it.
  if (holder && holder->IsCreated() && holder->GetBrowser())
    win::ShowWindow(holder->GetBrowser(), tab != 0 ? win::SW_SHOW : win::SW_HIDE);
  // Ends the pending request LoadPage flagged.
  loadRequested = false;
  loaded = true;
}

void BoxMainFrameBrowser::RegisterSchemeCallbacks() { RegisterMainFrameHooks(*this); }

void BoxMainFrameBrowser::UnregisterSchemeCallbacks() {
  // Removes each callback under the names in kBoxMainFrameHookNames.
  for (const char* name : kBoxMainFrameHookNames) manager->RemoveSchemeCallback(name);
}

void BoxMainFrameBrowser::CalcBrowserRect() {
  if (tab != 0) {
    browserRect = ParentClientRect();
    // A parent client area of 0,0,1000,680 gives 0,80,999,680.
    browserRect.top += 80;
    browserRect.right -= 1;
  } else {
    browserRect = {};
  }
}

void BoxMainFrameBrowser::LoadPage(int new_tab, const std::string& url) {
  if (url.empty()) return;
  if (holder) holder->LoadURL(url.c_str());
  // Tab and address are recorded even without a holder.
  tab = new_tab;
  requestedUrl = url;
  loadRequested = true;
}

void BoxMainFrameBrowser::LoadLoginPage(const std::string& user_id, const std::string& digest) {
  if (holder) holder->LoadURL(WebLoginAddress(user_id, digest).c_str());
}

AddressCourier& BoxMainFrameBrowser::Courier() {
  // Made on first use; it lives as long as this view, and destroying it frees any deliveries still
  // queued.
  if (!courier_) courier_ = std::make_unique<AddressCourier>();
  return *courier_;
}

void BoxMainFrameBrowser::FitToParent() {
  if (!holder) return;
  browserRect = ParentClientRect();
  browserRect.top += 80;
  browserRect.right -= 1;
  holder->Resize(browserRect);
}

}  // namespace browser
