#include "platform/web/engine.h"

#include <map>
#include <memory>

#include <glog/logging.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace web {
namespace {

struct Engine {
  bool tried = false;
  bool started = false;
  WebKitWebContext* context = nullptr;
  WebKitWebsiteDataManager* data = nullptr;
  std::map<std::string, SchemeRequestHandler> schemes;
};

Engine& TheEngine() {
  static Engine* engine = new Engine();
  return *engine;
}

std::string SchemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme;
}

// The page that made a request: its referrer when it sent one, else the view's page.
std::string RequestingPage(WebKitURISchemeRequest* request) {
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* referrer = soup_message_headers_get_one(headers, "Referer")) return referrer;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  const std::string url = webkit_uri_scheme_request_get_uri(request);
  const std::string page = RequestingPage(request);
  if (auto handler = SchemeHandlerFor(url)) handler(url, page);
  // No content: the page's request ends without a response body.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "handled by the program");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void ApplyProxy(WebKitWebsiteDataManager* data, const EngineSettings& settings) {
  switch (settings.proxy_type) {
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
  engine.started = true;
  for (const auto& [scheme, handler] : engine.schemes) {
    webkit_web_context_register_uri_scheme(engine.context, scheme.c_str(), OnSchemeRequest, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(engine.context), scheme.c_str());
  }
  LOG(INFO) << "web engine started, data under " << base;
  return true;
}

bool EngineStarted() { return TheEngine().started; }

WebKitWebContext* EngineContext() { return TheEngine().context; }

void RegisterScheme(const std::string& scheme, SchemeRequestHandler handler) {
  Engine& engine = TheEngine();
  const bool known = engine.schemes.count(scheme) != 0;
  engine.schemes[scheme] = std::move(handler);
  if (engine.started && !known) {
    webkit_web_context_register_uri_scheme(engine.context, scheme.c_str(), OnSchemeRequest, nullptr, nullptr);
    // Pages of every origin may name the scheme; the program decides whom it answers.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(engine.context), scheme.c_str());
  }
}

SchemeRequestHandler SchemeHandlerFor(const std::string& url) {
  auto& schemes = TheEngine().schemes;
  auto it = schemes.find(SchemeOf(url));
  return it == schemes.end() ? SchemeRequestHandler() : it->second;
}

void DeleteCookies(const std::string& name) {
  Engine& engine = TheEngine();
  if (!engine.started) return;
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(engine.data);
  struct Request {
    WebKitCookieManager* cookies;
    std::string name;
  };
  webkit_cookie_manager_get_all_cookies(
      cookies, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Request> request(static_cast<Request*>(data));
        GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        for (GList* item = list; item; item = item->next) {
          auto* cookie = static_cast<SoupCookie*>(item->data);
          if (request->name == soup_cookie_get_name(cookie))
            webkit_cookie_manager_delete_cookie(request->cookies, cookie, nullptr, nullptr, nullptr);
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
      },
      new Request{cookies, name});
}

}  // namespace web
