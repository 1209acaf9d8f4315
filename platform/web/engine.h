// The web engine of the process (WebKitGTK): started once on the UI thread, whose GLib main
// context serves it; its persistent data (cache, cookies, storage) under one folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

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

// Object data of a web view whose downloads a page view handles; the engine refuses the
// downloads of other views.
inline constexpr char kDownloadsTakenKey[] = "parvolo-downloads";

// Starts the engine: false (and a log line) without a display or when the data folder
// cannot be made. A second call returns the first result.
bool StartEngine(const EngineSettings& settings);
bool EngineStarted();
WebKitWebContext* EngineContext();
// The user agent of the settings (empty: the engine's own).
const std::string& EngineUserAgent();

// Requests of a scheme reach `handler` on the UI thread with the address and the address of
// the view's top-level page; they get no content. Navigations to the scheme, of any frame,
// arrive the same way. The web processes let a request of the scheme through only when the
// frame that made it shows a document whose address starts with one of the scheme-frame
// prefixes (SetSchemeFrames); the others never leave the page. A request of a view that does
// not carry the current prefixes yet is refused.
using SchemeRequestHandler = std::function<void(const std::string& url, const std::string& page_url)>;
void RegisterScheme(const std::string& scheme, SchemeRequestHandler handler);
// The handler of the address's scheme, or an empty function.
SchemeRequestHandler SchemeHandlerFor(const std::string& url);

// Replaces the address prefixes ("http://host:port/", "file:///folder/") of the frames whose
// requests of the registered schemes are let through. They take effect once the engine has
// compiled them (asynchronously); until then requests of the schemes are refused.
void SetSchemeFrames(const std::vector<std::string>& address_prefixes);
// True when the current prefixes are in force.
bool SchemeFramesReady();
// True when a frame showing `url` is a page of the platform's or the program's: its address has
// one of the prefixes.
bool IsPlatformFrame(const std::string& url);
// Page views put their content manager under the prefixes (the engine keeps it up to date).
void AttachSchemeFrames(WebKitUserContentManager* manager);
// True when the view's requests of the schemes were judged by the current prefixes.
bool ViewHasSchemeFrames(WebKitWebView* view);

// Deletes the cookies of that name on every host (asynchronously on the UI thread).
void DeleteCookies(const std::string& name);

}  // namespace web
