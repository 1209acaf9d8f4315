/*
 * Keeps one process-wide WebKit context with its data manager, and a registry of the program's URL
 * schemes guarded by a content filter. StartEngine sets the context up once (data, cache and
 * cookie folders, proxy, languages, extensions, refusal of unclaimed downloads) and registers the
 * schemes recorded so far; RegisterScheme and SetSchemeFrames work before or after it. Each change
 * to the schemes or frame prefixes raises frames_generation, and CompileFrameFilter saves the
 * rules asynchronously. The finished filter goes into every content manager attached by
 * AttachSchemeFrames, stamped with its generation. OnSchemeRequest calls a scheme's handler only
 * for a view whose manager holds the newest filter, and ends each request with an error, never a
 * response.
 */
#include "platform/web/engine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <glog/logging.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace web {
namespace {

// Process-wide state behind TheEngine. `tried` lets StartEngine run once and `started` records
// whether it succeeded; schemes may be recorded before either is set.
struct Engine {
  bool tried = false;
  bool started = false;
  WebKitWebContext* context = nullptr;
  WebKitWebsiteDataManager* data = nullptr;
  std::string user_agent;
  std::map<std::string, SchemeRequestHandler> schemes;
  // The frame filter of the schemes: prefixes, the generation they were set in, the filter
  // compiled for a generation and the content managers of the views (not owned).
  std::vector<std::string> scheme_frames;
  unsigned frames_generation = 1;
  // Starting at 1 and 0, the two differ until a filter is compiled, so SchemeFramesReady is false
  // at first.
  unsigned compiled_generation = 0;
  WebKitUserContentFilterStore* filter_store = nullptr;
  WebKitUserContentFilter* frame_filter = nullptr;
  std::vector<WebKitUserContentManager*> managers;
};

// The same text names the filter in each content manager and the object data stamping the
// generation that manager holds.
constexpr char kFrameFilterId[] = "parvolo-scheme-frames";
constexpr char kFrameGenerationKey[] = "parvolo-scheme-frames";

Engine& TheEngine() {
  // Created on first use and never freed.
  static Engine* engine = new Engine();
  return *engine;
}

std::string SchemeOf(const std::string& url) {
  const auto colon = url.find(':');
  // No colon gives an empty scheme.
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme;
}

// A pattern of the engine's content rules matching addresses that start with `prefix`.
std::string PrefixPattern(const std::string& prefix) {
  std::string pattern = "^";
  for (char c : prefix) {
    if (std::string_view(".*+?()[]{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Quotes and backslashes are escaped; control characters are dropped, not encoded.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

// The rules: every request of a scheme is blocked unless its frame's address has a prefix.
std::string FrameRules(const Engine& engine) {
  std::string frames;
  for (const auto& prefix : engine.scheme_frames) {
    // Empty prefixes and those holding spaces, control or non-ASCII bytes are left out of the
    // frame list.
    const bool ascii = std::all_of(prefix.begin(), prefix.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
    if (prefix.empty() || !ascii) continue;
    frames += (frames.empty() ? "" : ",") + JsonString(PrefixPattern(prefix));
  }
  std::string rules;
  for (const auto& [scheme, handler] : engine.schemes) {
    const std::string filter = JsonString(PrefixPattern(scheme + ":"));
    rules += std::string(rules.empty() ? "" : ",") + "{\"trigger\":{\"url-filter\":" + filter +
             "},\"action\":{\"type\":\"block\"}}";
    if (!frames.empty())
      rules += ",{\"trigger\":{\"url-filter\":" + filter + ",\"if-frame-url\":[" + frames +
               "]},\"action\":{\"type\":\"ignore-previous-rules\"}}";
  }
  return "[" + rules + "]";
}

void PutFilter(WebKitUserContentManager* manager) {
  Engine& engine = TheEngine();
  // Removing by id first keeps one frame filter per manager.
  webkit_user_content_manager_remove_filter_by_id(manager, kFrameFilterId);
  webkit_user_content_manager_add_filter(manager, engine.frame_filter);
  // The stamp lets ViewHasSchemeFrames tell whether this manager holds the newest rules.
  g_object_set_data(G_OBJECT(manager), kFrameGenerationKey, GUINT_TO_POINTER(engine.compiled_generation));
}

void CompileFrameFilter() {
  Engine& engine = TheEngine();
  // Before the start nothing is compiled, and StartEngine compiles what was recorded by then; with
  // no schemes there are no rules to compile.
  if (!engine.started || engine.schemes.empty()) return;
  const std::string rules = FrameRules(engine);
  GBytes* bytes = g_bytes_new(rules.data(), rules.size());
  // The store compiles asynchronously; the generation current now travels as user data and is
  // compared when the compile finishes.
  webkit_user_content_filter_store_save(
      engine.filter_store, kFrameFilterId, bytes, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const unsigned generation = GPOINTER_TO_UINT(data);
        Engine& engine = TheEngine();
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
        if (!filter) {
          LOG(ERROR) << "web engine: the frame rules of the program's schemes did not compile ("
                     << (error ? error->message : "no reason") << "); their requests are refused";
          if (error) g_error_free(error);
          return;
        }
        // A later list is on its way: this one is out of date.
        if (generation != engine.frames_generation) {
          webkit_user_content_filter_unref(filter);
          return;
        }
        // The previous filter is released, and the new one goes into every attached manager.
        if (engine.frame_filter) webkit_user_content_filter_unref(engine.frame_filter);
        engine.frame_filter = filter;
        engine.compiled_generation = generation;
        for (WebKitUserContentManager* manager : engine.managers) PutFilter(manager);
      },
      GUINT_TO_POINTER(engine.frames_generation));
  g_bytes_unref(bytes);
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  const std::string url = webkit_uri_scheme_request_get_uri(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string page = uri ? uri : "";
  // A handler runs only when the view exists and its manager holds the filter of the newest
  // generation; `page` is the view's main address, not the requesting frame's.
  if (!view || !ViewHasSchemeFrames(view))
    LOG(WARNING) << "web engine: a request of the program's scheme refused, its frame cannot be judged yet";
  else if (auto handler = SchemeHandlerFor(url))
    handler(url, page);
  // No content: the page's request ends without a response body.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "handled by the program");
  // Every request, handled or refused, is finished with the same cancelled error.
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void ApplyProxy(WebKitWebsiteDataManager* data, const EngineSettings& settings) {
  switch (settings.proxy_type) {
    // The engine's own default stays.
    case ProxyType::kNone:
      return;
    case ProxyType::kDirect:
      webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
      return;
    case ProxyType::kNamed: {
      // The first proxy of the list serves every address.
      std::string first = settings.proxy_config.substr(0, settings.proxy_config.find_first_of(",;"));
      if (first.find("://") == std::string::npos) first = "http://" + first;
      WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(first.c_str(), nullptr);
      webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
      webkit_network_proxy_settings_free(proxy);
      return;
    }
    case ProxyType::kPac:
      // No PAC reader of our own: the system's proxy settings serve instead.
      LOG(WARNING) << "web engine: a PAC proxy script is not read; the system's proxy settings apply";
      webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
      return;
  }
}

}  // namespace

bool StartEngine(const EngineSettings& settings) {
  Engine& engine = TheEngine();
  // Later calls return the first call's result; a failed start is not retried.
  if (engine.tried) return engine.started;
  engine.tried = true;
  if (!gtk_init_check(nullptr, nullptr)) {
    LOG(INFO) << "web engine: no display, page views stay empty";
    return false;
  }
  if (settings.data_folder.empty()) {
    LOG(WARNING) << "web engine: no data folder";
    return false;
  }
  const std::string base = settings.data_folder.string();
  // The folder is made accessible to its owner only.
  g_mkdir_with_parents(base.c_str(), 0700);
  const std::string cache = base + "/cache";
  const std::string data = base + "/data";
  engine.data = webkit_website_data_manager_new("base-cache-directory", cache.c_str(), "base-data-directory",
                                                data.c_str(), nullptr);
  engine.context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", engine.data, nullptr));
  webkit_web_context_set_cache_model(engine.context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(engine.data);
  const std::string cookie_file = base + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // Cookies persist in an SQLite file; third-party cookies are refused.
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  ApplyProxy(engine.data, settings);
  if (!settings.locale.empty()) {
    const char* languages[] = {settings.locale.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(engine.context, languages);
  }
  if (!settings.extension_folder.empty()) {
    webkit_web_context_set_web_extensions_directory(engine.context, settings.extension_folder.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        engine.context, g_variant_new_string(settings.extension_data.c_str()));
  }
  engine.user_agent = settings.user_agent;
  const std::string filters = base + "/filters";
  engine.filter_store = webkit_user_content_filter_store_new(filters.c_str());
  // A download no page view took (a popup's, a link's download attribute) is not written.
  g_signal_connect(engine.context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download) {
                     WebKitWebView* view = webkit_download_get_web_view(download);
                     if (view && g_object_get_data(G_OBJECT(view), kDownloadsTakenKey)) return;
                     LOG(WARNING) << "web engine: a download of a window without a download handler refused";
                     webkit_download_cancel(download);
                   }),
                   nullptr);
  // This is set before the schemes are registered and the filter compiled, since
  // CompileFrameFilter does nothing while it is false.
  engine.started = true;
  // Schemes recorded before the start are registered now.
  for (const auto& [scheme, handler] : engine.schemes) {
    webkit_web_context_register_uri_scheme(engine.context, scheme.c_str(), OnSchemeRequest, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(engine.context), scheme.c_str());
  }
  CompileFrameFilter();
  LOG(INFO) << "web engine started, data under " << base;
  return true;
}

bool EngineStarted() { return TheEngine().started; }

WebKitWebContext* EngineContext() { return TheEngine().context; }

const std::string& EngineUserAgent() { return TheEngine().user_agent; }

void RegisterScheme(const std::string& scheme, SchemeRequestHandler handler) {
  Engine& engine = TheEngine();
  // A scheme seen before keeps its registration and rules; only its handler is replaced.
  const bool known = engine.schemes.count(scheme) != 0;
  engine.schemes[scheme] = std::move(handler);
  if (engine.started && !known) {
    webkit_web_context_register_uri_scheme(engine.context, scheme.c_str(), OnSchemeRequest, nullptr, nullptr);
    // Pages of every origin may name the scheme; the program decides whom it answers.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(engine.context), scheme.c_str());
  }
  if (!known) {
    // A new scheme changes the rules, so a new generation is compiled.
    ++engine.frames_generation;
    CompileFrameFilter();
  }
}

void SetSchemeFrames(const std::vector<std::string>& address_prefixes) {
  Engine& engine = TheEngine();
  // An equal list is recompiled only when the current generation has no compiled filter yet.
  if (address_prefixes == engine.scheme_frames && engine.compiled_generation == engine.frames_generation) return;
  engine.scheme_frames = address_prefixes;
  ++engine.frames_generation;
  CompileFrameFilter();
}

bool SchemeFramesReady() {
  const Engine& engine = TheEngine();
  // Ready only when a filter exists and belongs to the newest generation.
  return engine.frame_filter && engine.compiled_generation == engine.frames_generation;
}

bool IsPlatformFrame(const std::string& url) {
  const auto& prefixes = TheEngine().scheme_frames;
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
    // A plain, case-sensitive byte prefix test; empty prefixes never match.
    return !prefix.empty() && url.compare(0, prefix.size(), prefix) == 0;
  });
}

void AttachSchemeFrames(WebKitUserContentManager* manager) {
  Engine& engine = TheEngine();
  // A manager is attached once; the weak reference drops it when it is finalized.
  if (std::find(engine.managers.begin(), engine.managers.end(), manager) != engine.managers.end()) return;
  engine.managers.push_back(manager);
  g_object_weak_ref(G_OBJECT(manager), [](gpointer, GObject* gone) {
    auto& managers = TheEngine().managers;
    managers.erase(std::remove(managers.begin(), managers.end(), reinterpret_cast<WebKitUserContentManager*>(gone)),
                   managers.end());
  }, nullptr);
  // A manager attached before any filter exists gets one when a compile finishes.
  if (engine.frame_filter) PutFilter(manager);
}

bool ViewHasSchemeFrames(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (!manager || !SchemeFramesReady()) return false;
  // An unstamped manager reads 0, which never equals a compiled generation (at least 1).
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(manager), kFrameGenerationKey)) == TheEngine().compiled_generation;
}

SchemeRequestHandler SchemeHandlerFor(const std::string& url) {
  auto& schemes = TheEngine().schemes;
  auto it = schemes.find(SchemeOf(url));
  // Returns an empty handler when the scheme is unknown; callers test it before calling.
  return it == schemes.end() ? SchemeRequestHandler() : it->second;
}

void DeleteCookies(const std::string& name) {
  Engine& engine = TheEngine();
  // Nothing is deleted before the engine starts.
  if (!engine.started) return;
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(engine.data);
  struct Request {
    WebKitCookieManager* cookies;
    std::string name;
  };
  webkit_cookie_manager_get_all_cookies(
      cookies, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owning the request frees it after the callback; a failed listing gives a null list, and
        // nothing is deleted.
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        for (GList* item = list; item; item = item->next) {
          auto* cookie = static_cast<SoupCookie*>(item->data);
          // Every cookie of that name goes, whatever its domain.
          if (request->name == soup_cookie_get_name(cookie))
            webkit_cookie_manager_delete_cookie(request->cookies, cookie, nullptr, nullptr, nullptr);
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
      },
      new Request{cookies, name});
}

}  // namespace web
