/*
 * Runs the page view base's life cycle. Create sizes the view through the derived class and
 * registers its hooks, then has a holder from the shared manager build the engine browser and
 * report loads back here. Destroy, or the destructor, undoes this through Release, which detaches
 * the callbacks, hands the holder back and removes every hook name added through
 * AddSchemeCallBakcHandler. The startup URL and the hook-name list are heap objects made in the
 * constructor and freed in Release; after that, getters and setters fall back to empty values or
 * do nothing.
 */
#include "browser/i_browser.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "browser/browser_holder.h"
#include "browser/browser_manager.h"
#include "browser/browser_window.h"
#include "foundation/text_conversions.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/shell.h"
#include "platform/win/window_manager.h"

namespace browser {

IBrowser::IBrowser()
    : manager(GetBrowserManager()), startupUrl(new std::string()), hookNames(new std::vector<std::string>()) {}

IBrowser::IBrowser(const IBrowser& other) = default;
IBrowser& IBrowser::operator=(const IBrowser& other) = default;

// Derived views run Destroy in their own destructors; here the view's own hook removal can no
// longer be called.
IBrowser::~IBrowser() { Release(false); }

void IBrowser::Create(win::HWND parent) {
  parentWindow = parent;
  // The rect must be computed first because CreateBrowser takes it; hooks are registered before
  // the browser is asked for its startup page.
  CalcBrowserRect();
  RegisterSchemeCallbacks();
  holder = manager->CreateHolder();
  holder->CreateBrowser(parent, browserRect, GetStartupURL());
  holder->SetLoadStartCallback([this](const char* url) { OnLoadStart(url); });
  holder->SetLoadEndCallback([this](const char* url) { OnLoadEnd(url); });
}

void IBrowser::OnLoadStart(const char*) {}

void IBrowser::OnLoadEnd(const char*) {
  // Only the first load end resizes the browser to browserRect; later loads keep whatever size it
  // has.
  if (!firstLoad) return;
  firstLoad = false;
  if (holder) holder->Resize(browserRect);
}

void IBrowser::RedirecStart() {
  if (holder && holder->IsCreated() && holder->GetBrowser()) win::ShowWindow(holder->GetBrowser(), win::SW_HIDE);
}

void IBrowser::RedirecEnd(unsigned long milliseconds) {
  if (!holder || !holder->IsCreated() || !holder->GetBrowser()) return;
  // The browser window is shown on its own thread: the waiting thread only posts.
  const win::HWND window = holder->GetBrowser();
  // The thread captures only the handle and the delay, never this, so it still posts after the
  // view is gone.
  std::thread([window, milliseconds] {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    win::PostMessageW(window, kShowBrowserWindowMessage, 0, 0);
  }).detach();
}

void IBrowser::Destroy() { Release(true); }

void IBrowser::Release(bool unregister_hooks) {
  // After a first Release every pointer is null, so the destructor's later call after Destroy does
  // nothing more.
  if (holder) {
    if (unregister_hooks) UnregisterSchemeCallbacks();
    // The engine browser lives on with its parent window: it must not call this object.
    holder->SetLoadStartCallback(nullptr);
    holder->SetLoadEndCallback(nullptr);
    manager->RemoveHolder(holder);
    holder = nullptr;
  }
  delete startupUrl;
  startupUrl = nullptr;
  if (hookNames) {
    for (const auto& name : *hookNames) manager->RemoveSchemeCallback(name.c_str());
    delete hookNames;
    hookNames = nullptr;
  }
}

void IBrowser::OnOpenUrlInDefaultBrowser(const char* text) {
  if (!text) return;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return;
  win::GetShell()->Open(foundation::AnsiToWide(text));
}

void IBrowser::ShowWindow(int show_command) {
  if (holder && holder->IsCreated() && holder->GetBrowser()) win::ShowWindow(holder->GetBrowser(), show_command);
}

const char* IBrowser::GetStartupURL() const { return startupUrl ? startupUrl->c_str() : ""; }

void IBrowser::SetStartupURL(const char* url) {
  if (startupUrl) *startupUrl = url ? url : "";
}

void IBrowser::AddSchemeCallBakcHandler(const char* name, std::function<void(const char*)> callback) {
  if (!name) return;
  manager->AddSchemeCallback(name, std::move(callback));
  if (hookNames) hookNames->push_back(name);
}

void IBrowser::DeleteSchemeCallBakcHandler(const char* name) { manager->RemoveSchemeCallback(name); }

win::HWND IBrowser::GetBrowserHwnd() { return holder ? holder->GetBrowser() : nullptr; }

void IBrowser::LoadUrlFromString(const char* html, const char* url) {
  if (holder) holder->LoadString(html, url);
}

RECT IBrowser::ParentClientRect() const {
  auto* window = ui::WindowBase::FromHandle(parentWindow);
  if (!window) return {};
  const auto size = window->GetClientSize();
  return {0, 0, size.cx, size.cy};
}

}  // namespace browser
