#include "platform/web/popup_window.h"

#include <algorithm>
#include <string>

#include <glog/logging.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace web {
namespace {

constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 700;
constexpr int kSmallest = 200;
constexpr int kLargest = 4000;

bool IsPopupAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  return url.empty() || url == "about:blank" || lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

void ConnectPopup(WebKitWebView* view, GtkWidget* window);

GtkWidget* NewPopup(WebKitWebView* opener, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string url = uri ? uri : "";
  if (!IsPopupAddress(url)) {
    LOG(WARNING) << "page view: a popup of an address that is no web page not opened";
    return nullptr;
  }
  LOG(INFO) << "page view: popup opened: " << url.substr(0, 512);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "");
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  ConnectPopup(view, window);
  return GTK_WIDGET(view);
}

void ConnectPopup(WebKitWebView* view, GtkWidget* window) {
  g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer data) {
                     GdkRectangle geometry{};
                     webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(v), &geometry);
                     if (geometry.width > 0 && geometry.height > 0)
                       gtk_window_resize(GTK_WINDOW(data), std::clamp(geometry.width, kSmallest, kLargest),
                                         std::clamp(geometry.height, kSmallest, kLargest));
                     gtk_widget_show_all(GTK_WIDGET(data));
                   }),
                   window);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) { gtk_widget_destroy(GTK_WIDGET(data)); }),
                   window);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer data) {
                     const char* title = webkit_web_view_get_title(v);
                     gtk_window_set_title(GTK_WINDOW(data), title ? title : "");
                   }),
                   window);
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView* v, WebKitNavigationAction* action, gpointer) {
                     return NewPopup(v, action);
                   }),
                   nullptr);
  // As in the page views: no context menu, no permission, no download.
  g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                        WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request,
                                                              gpointer) -> gboolean {
                     webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                         WebKitPolicyDecisionType type, gpointer) -> gboolean {
                     if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                       return FALSE;
                     LOG(INFO) << "page view: a popup's download not started";
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace

GtkWidget* OpenPopup(WebKitWebView* opener, WebKitNavigationAction* action) { return NewPopup(opener, action); }

}  // namespace web
