// The web engine of the process (WebKitGTK): started once on the UI thread, whose GLib main
// context serves it; its persistent data (cache, cookies, storage) under one folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;

namespace web {

// Proxy of the engine's network session.
enum class ProxyType { kNone, kDirect, kNamed, kPac };

struct EngineSettings {
  std::filesystem::path data_folder;  // cache, cookies and storage; required
  std::string user_agent;             // empty: the engine's own
  std::string locale;                 // preferred page language, empty: the system's
  ProxyType proxy_type = ProxyType::kNone;
  std::string proxy_config;           // named proxies (comma separated) or the PAC address
  std::filesystem::path extension_folder;  // web-process extensions; empty: none
  std::string extension_data;              // handed to the extensions at their start
};

// Starts the engine: false (and a log line) without a display or when the data folder
// cannot be made. A second call returns the first result.
bool StartEngine(const EngineSettings& settings);
bool EngineStarted();
WebKitWebContext* EngineContext();

// Requests of a scheme reach `handler` on the UI thread with the address and the address of
// the page that asked (its referrer, else the top-level page); they get no content.
// Top-level navigations to the scheme are handed over the same way by each page view.
using SchemeRequestHandler = std::function<void(const std::string& url, const std::string& page_url)>;
void RegisterScheme(const std::string& scheme, SchemeRequestHandler handler);
// The handler of the address's scheme, or an empty function.
SchemeRequestHandler SchemeHandlerFor(const std::string& url);

// Deletes the cookies of that name on every host (asynchronously on the UI thread).
void DeleteCookies(const std::string& name);

}  // namespace web
