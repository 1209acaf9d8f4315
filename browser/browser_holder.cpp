/*
 * Wraps a ClientHandler and its child page view. CreateBrowser makes the handler once and tries to
 * create the view at a rectangle. When creation fails, LoadURL and LoadString keep what they were
 * asked in headless_ instead of loading it. Other calls act only when the handler has a browser
 * and a view.
 */
#include "browser/browser_holder.h"

#include "browser/client_handler.h"
#include "platform/web/engine.h"
#include "platform/web/page_view.h"

namespace browser {

BrowserHolder::BrowserHolder() = default;
BrowserHolder::~BrowserHolder() = default;

void BrowserHolder::CreateBrowser(win::HWND parent, const RECT& rect, const char* url) {
  // Later calls do nothing, even if the first creation failed.
  if (created_) return;
  // The handler exists even when creation fails, so the callback setters still reach it.
  handler_ = std::make_shared<ClientHandler>();
  const std::string startup = url ? url : "";
  handler_->SetStartupUrl(startup);
  // Only child views at the rectangle exist here; a popup window mode has no counterpart.
  created_ = handler_->CreateBrowser(parent, rect.left, rect.top, rect.Width(), rect.Height(), startup);
  // On failure the startup address is kept in headless_ instead.
  if (created_)
    rect_ = rect;
  else
    headless_.startup_url = startup;
}

void BrowserHolder::Resize(const RECT& rect) {
  if (!handler_ || !handler_->GetBrowser() || !handler_->View()) return;
  handler_->View()->Move(rect.left, rect.top, rect.Width(), rect.Height());
}

void BrowserHolder::LoadURL(const char* url) {
  const std::string text = url ? url : "";
  // If creation succeeded but the browser or view is missing, the request is dropped.
  if (created_ && GetBrowser() && handler_->View()) {
    handler_->View()->LoadUri(text);
  } else if (!created_) {
    // Addresses are appended in call order.
    headless_.urls.push_back(text);
  }
}

void BrowserHolder::LoadString(const char* html, const char* url) {
  const std::string page = html ? html : "";
  const std::string address = url ? url : "";
  if (created_ && GetBrowser() && handler_->View()) {
    handler_->View()->LoadHtml(page, address);
  } else if (!created_) {
    // Only the latest page and address are kept.
    headless_.last_html = page;
    headless_.last_html_url = address;
  }
}

void BrowserHolder::SetFocus() {
  if (created_ && GetBrowser() && handler_->View()) handler_->View()->Focus();
}

win::HWND BrowserHolder::GetBrowser() const { return handler_ ? handler_->GetBrowser() : nullptr; }

// Before CreateBrowser there is no handler, so the callback is dropped.
void BrowserHolder::SetLoadStartCallback(std::function<void(const char*)> callback) {
  if (handler_) handler_->SetLoadStartCallback(std::move(callback));
}

void BrowserHolder::SetLoadEndCallback(std::function<void(const char*)> callback) {
  if (handler_) handler_->SetLoadEndCallback(std::move(callback));
}

// Acts whether or not a view exists.
void BrowserHolder::DeleteLoginCookie() { web::DeleteCookies("idphonemail"); }

}  // namespace browser
