/*
 * Opens each page popup in a top-level window of its own. NewPopup checks the requested address
 * and the opener, then builds a hidden window with an address label above a web view related to
 * the opener. ConnectPopup wires that view's signals: ready-to-show shows the window, title and
 * label follow the page, and the window closes on the page's close or on a failed navigation to
 * the program's scheme before any page showed. Popups are counted by the label stored on their
 * window, so the limit covers every view at once.
 */
#include "platform/web/popup_window.h"

#include <algorithm>
#include <string>

#include <glog/logging.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/web/engine.h"
#include "platform/web/page_view.h"

namespace web {
namespace {

// Window size until ready-to-show brings geometry from the page; a page that asks for none keeps
// it.
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 700;
// Bounds for a size the page asks for: window.open asking 50 by 9000 gets a 200 by 4000 window.
constexpr int kSmallest = 200;
constexpr int kLargest = 4000;
// Popup windows open at once, of every view.
constexpr int kMostPopups = 3;
// Object data of a popup's window: its address line; of its view: whether it showed a page.
constexpr char kAddressKey[] = "parvolo-popup-address";
constexpr char kShownKey[] = "parvolo-popup-shown";

// Counts top-level windows carrying an address label, which in this file only NewPopup stores, so
// a popup counts from then until its window is destroyed.
int OpenPopups() {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next)
    if (g_object_get_data(G_OBJECT(item->data), kAddressKey)) ++count;
  g_list_free(windows);
  return count;
}

// Why the page of `opener` may not open this popup, or null.
const char* PopupRefusal(WebKitWebView* opener, WebKitNavigationAction* action) {
  const char* page = webkit_web_view_get_uri(opener);
  // Frames of other origins inside the page are sandboxed (frame_rules.h): the page's own
  // frames ask here.
  if (!page || !IsPlatformFrame(page)) return "its page is none of the platform's";
  if (!webkit_navigation_action_is_user_gesture(action)) return "not on a click or key of the person's";
  if (OpenPopups() >= kMostPopups) return "too many popups are open";
  return nullptr;
}

// The address line shows where the popup's page comes from, whatever the page draws.
void ShowAddress(WebKitWebView* view, GtkWidget* window) {
  // The label was stored on the window by NewPopup; a null address shows as an empty line, and
  // AddressForLog drops the query and fragment.
  auto* line = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kAddressKey));
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = AddressForLog(uri ? uri : "");
  gtk_label_set_text(GTK_LABEL(line), address.c_str());
}

bool IsPopupAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  return url.empty() || url == "about:blank" || lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Declared ahead because NewPopup wires each new view here and that view's create handler calls
// NewPopup again.
void ConnectPopup(WebKitWebView* view, GtkWidget* window);

GtkWidget* NewPopup(WebKitWebView* opener, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const std::string url = uri ? uri : "";
  if (!IsPopupAddress(url)) {
    LOG(WARNING) << "page view: a popup of an address that is no web page not opened";
    return nullptr;
  }
  if (const char* refusal = PopupRefusal(opener, action)) {
    LOG(WARNING) << "page view: a popup of " << AddressForLog(url) << " refused, " << refusal;
    return nullptr;
  }
  LOG(INFO) << "page view: popup opened: " << AddressForLog(url);
  // The window is built hidden and the view is returned as the create answer; ready-to-show shows
  // the window.
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "");
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* line = gtk_label_new(AddressForLog(url).c_str());
  gtk_label_set_xalign(GTK_LABEL(line), 0);
  gtk_label_set_ellipsize(GTK_LABEL(line), PANGO_ELLIPSIZE_END);
  g_object_set(line, "margin", 4, nullptr);
  gtk_box_pack_start(GTK_BOX(box), line, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // Storing the label lets ShowAddress find it and makes OpenPopups count this window from here
  // on.
  g_object_set_data(G_OBJECT(window), kAddressKey, line);
  ConnectPopup(view, window);
  return GTK_WIDGET(view);
}

void ConnectPopup(WebKitWebView* view, GtkWidget* window) {
  g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer data) {
                     GdkRectangle geometry{};
                     webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(v), &geometry);
                     // Geometry of 0 by 0 means the page asked for no size, so the default stays;
                     // otherwise each side is clamped, e.g. 1200 by 100 becomes 1200 by 200.
                     if (geometry.width > 0 && geometry.height > 0)
                       gtk_window_resize(GTK_WINDOW(data), std::clamp(geometry.width, kSmallest, kLargest),
                                         std::clamp(geometry.height, kSmallest, kLargest));
                     gtk_widget_show_all(GTK_WIDGET(data));
                   }),
                   window);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) { gtk_widget_destroy(GTK_WIDGET(data)); }),
                   window);
  g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer data) {
                     ShowAddress(v, GTK_WIDGET(data));
                   }),
                   window);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     const char* uri = webkit_web_view_get_uri(v);
                     // Marks the view once a real address commits; about:blank does not count, so
                     // an empty popup that goes straight to a hook still closes.
                     if (event == WEBKIT_LOAD_COMMITTED && uri && g_strcmp0(uri, "about:blank") != 0)
                       g_object_set_data(G_OBJECT(v), kShownKey, GINT_TO_POINTER(1));
                   }),
                   nullptr);
  // A navigation to a program scheme (a hook) shows no error page: the page stays, and a popup
  // that showed none closes.
  g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent, gchar* uri, GError*,
                                                       gpointer data) -> gboolean {
                     // Failures of other addresses keep the engine's default handling.
                     if (!SchemeHandlerFor(uri ? uri : "")) return FALSE;
                     if (g_object_get_data(G_OBJECT(v), kShownKey)) {
                       LOG(INFO) << "page view: a popup's page stays after a navigation to the program's scheme";
                     } else {
                       LOG(INFO) << "page view: a popup that went to the program's scheme closed";
                       // Destroyed from an idle callback rather than inside this handler, so the
                       // view is not torn down mid-emission; the extra reference keeps the window
                       // valid until then and g_object_unref drops it.
                       g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer window) -> gboolean {
                         gtk_widget_destroy(GTK_WIDGET(window));
                         return G_SOURCE_REMOVE;
                       }, g_object_ref(data), g_object_unref);
                     }
                     // TRUE stops the engine's error page in both cases.
                     return TRUE;
                   }),
                   window);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer data) {
                     const char* title = webkit_web_view_get_title(v);
                     gtk_window_set_title(GTK_WINDOW(data), title ? title : "");
                   }),
                   window);
  g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView* v, WebKitNavigationAction* action, gpointer) {
                     // A popup may open further popups only through the same checks, so its page
                     // must also be one of the platform's and the shared count applies.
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
                     // Navigation and new-window decisions keep the default; only a response whose
                     // MIME type the view cannot display, a would-be download, is ignored.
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
