/*
 * Starts the web engine once for the whole process and keeps the state the page views share.
 * InitializeCef reads the switches, applies the proxy choice and starts the engine only where an
 * on-screen host exists. Both hook schemes are routed through ServeHookRequest, which checks the
 * requesting page and then looks the hook up in the map guarded by hook_lock_. Holders come from
 * CreateHolder and move to retired_ on removal, so a pointer once handed out stays valid.
 */
#include "browser/browser_manager.h"

#include <algorithm>
#include <memory>

#include <glog/logging.h>

#include "browser/browser_holder.h"
#include "browser/client_scheme_handler.h"
#include "browser/engine_switches.h"
#include "browser/hook_address.h"
#include "browser/page_trust.h"
#include "browser/script_extension.h"
#include "platform/ui/native_host.h"
#include "platform/web/engine.h"

namespace browser {

BrowserManager::BrowserManager() = default;
BrowserManager::~BrowserManager() = default;

namespace {

// A hook request is served only for pages the platform's own hosts or the program serve.
void ServeHookRequest(BrowserManager* manager, const std::string& scheme, const std::string& url,
                      const std::string& page_url) {
  // The page that sent the request is checked, not the hook address, so a page IsTrustedPage
  // rejects runs no hook even when it names a registered one.
  if (!IsTrustedPage(page_url)) {
    LOG(WARNING) << "page hook refused: " << scheme << " request from a page of another origin ("
                 << OriginOf(page_url) << ")";
    return;
  }
  ClientSchemeHandlerFactory factory(manager);
  auto handler = factory.Create(url);
  if (!handler) {
    LOG(INFO) << "page hook: no hook named \"" << ExtractHookName(url).substr(0, 64) << "\"";
    return;
  }
  handler->ProcessRequest(url);
}

}  // namespace

void BrowserManager::InitializeCef() {
  if (initialised_) return;
  // Set first, so any later call returns at once, even one made while this call is still running.
  initialised_ = true;
  InitEngineCommandLine();
  web::EngineSettings settings;
  std::unique_ptr<ClientApp> app;
  LoadEngineSettings(settings, app);
  cache_folder_ = settings.data_folder.string();
  if (app) {
    // Codes from LoadEngineSettings: 0 is direct, 1 is named, and any other value is a PAC script.
    // When app stays null, the engine's own proxy settings are kept.
    settings.proxy_type = app->proxy_type == 0   ? web::ProxyType::kDirect
                          : app->proxy_type == 1 ? web::ProxyType::kNamed
                                                 : web::ProxyType::kPac;
    settings.proxy_config = app->proxy_config;
  }
  TrustServiceEndpoints();
  // Page views exist only in windows on a display: without the on-screen host there is no
  // engine, and page views never get a browser.
  if (ui::HasNativeHost()) {
    PrepareScriptExtension(settings);
    web::StartEngine(settings);
  } else
    LOG(INFO) << "web engine not started: no on-screen host";
  // Registered even without an engine; each lambda keeps its own copy of the scheme name for the
  // refusal log line.
  for (const char* scheme : {"client", "tesselclient"}) {
    const std::string name = scheme;
    web::RegisterScheme(name, [this, name](const std::string& url, const std::string& page_url) {
      ServeHookRequest(this, name, url, page_url);
    });
  }
  RegisterV8Extension();
}

BrowserHolder* BrowserManager::CreateHolder() {
  auto* holder = new BrowserHolder();
  holders_.push_back(holder);
  return holder;
}

void BrowserManager::RemoveHolder(BrowserHolder* holder) {
  auto it = std::find(holders_.begin(), holders_.end(), holder);
  if (it == holders_.end()) return;
  holders_.erase(it);
  // retired_ now owns the holder and keeps it alive for the manager's whole life.
  retired_.emplace_back(holder);
}

void BrowserManager::AddSchemeCallback(const char* name, SchemeCallback callback) {
  if (!name) return;
  std::lock_guard lock(hook_lock_);
  // emplace leaves an existing entry in place, so a hook is replaced only by removing it first.
  hooks_.emplace(name, std::move(callback));
}

void BrowserManager::RemoveSchemeCallback(const char* name) {
  if (!name) return;
  std::lock_guard lock(hook_lock_);
  hooks_.erase(name);
}

SchemeCallback BrowserManager::FindSchemeCallback(const std::string& name) {
  std::lock_guard lock(hook_lock_);
  auto it = hooks_.find(name);
  // Returned as a copy so the hook runs outside hook_lock_, and a hook removed meanwhile still
  // finishes its call.
  return it == hooks_.end() ? SchemeCallback() : it->second;
}

bool BrowserManager::HasSchemeCallback(const std::string& name) {
  std::lock_guard lock(hook_lock_);
  return hooks_.count(name) != 0;
}

GtkWidget* BrowserManager::ChildLayerOf(win::HWND parent) { return ui::NativeChildLayer(parent); }

BrowserManager* GetBrowserManager() {
  static BrowserManager* manager = new BrowserManager();
  return manager;
}

void IBrowserInitialize() { GetBrowserManager()->InitializeCef(); }

}  // namespace browser
