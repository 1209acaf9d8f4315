/*
 * Wraps one WebKit web view placed in a GTK container and turns its signals into calls on a
 * PageViewEvents object. Create builds the content manager (program scripts in their own world,
 * the frame rules and the scheme-frame prefixes), then makes the view and hands it to the
 * constructor. The constructor connects the view's signals, plus one download-started handler on
 * the shared engine context. Signals holds the state those callbacks share: a pending start,
 * scheme loads and failures that must not end as loaded pages, reloading after the web process
 * ends, and the addresses and counts that decide whether a download may run. The destructor
 * disconnects the handlers, then releases the view and the container.
 */
#include "platform/web/page_view.h"

#include <glog/logging.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/web/engine.h"
#include "platform/web/frame_rules.h"
#include "platform/web/popup_window.h"

namespace web {

// State the signal callbacks share, both between the events of one load and across loads; it lives
// as long as the PageView.
struct PageView::Signals {
  bool error_status = false;   // the last committed page came with an HTTP error status
  // The page was loaded again after its web process ended; cleared by the end of a load of
  // the page's own (not that one).
  bool reloaded_after_end = false;
  // Set when the page is loaded again after its web process ended. The end of that reload clears
  // this flag instead of reloaded_after_end, so a second end before any other load counts as
  // repeated.
  bool reload_pending = false;
  // The load failed: the engine's end of it that follows is no page loaded.
  bool failed = false;
  // Handler ids of the view's signals, disconnected in the destructor. downloads is the single
  // handler on the engine context, which every view shares.
  std::vector<gulong> ids;  // of the view
  gulong downloads = 0;     // of the engine context
  bool start_pending = false;  // a load started and was not told yet
  bool scheme_load = false;    // the load was a navigation to a program scheme's address
  // Counts each download that passed the page check, over the view's whole life; nothing shown
  // resets it.
  unsigned page_downloads = 0; // downloads the view's pages started
  // The main frame's page at its last commit and the last address the program loaded: a page
  // that is none of the platform's starts no download, the program's own load does.
  std::string page_address;
  std::string program_address;
};

namespace {

// Scripts from the settings run in this world, kept apart from the page's own scripts and from the
// frame rules' world.
constexpr char kProgramScriptWorld[] = "parvolo-program";

// Every callback gets the PageView's this pointer as its user data.
PageView* Self(gpointer data) { return static_cast<PageView*>(data); }

// Copies the view settings onto WebKit's settings; an empty default_encoding leaves the engine's
// own charset.
void ApplySettings(WebKitSettings* s, const ViewSettings& v) {
  webkit_settings_set_enable_javascript(s, v.javascript);
  webkit_settings_set_javascript_can_open_windows_automatically(s, v.javascript_open_windows);
  webkit_settings_set_javascript_can_access_clipboard(s, v.javascript_clipboard);
  webkit_settings_set_auto_load_images(s, v.images);
  webkit_settings_set_enable_html5_local_storage(s, v.local_storage);
  webkit_settings_set_enable_html5_database(s, v.databases);
  webkit_settings_set_enable_webgl(s, v.webgl);
  webkit_settings_set_enable_developer_extras(s, v.developer_extras);
  webkit_settings_set_enable_fullscreen(s, v.fullscreen);
  webkit_settings_set_enable_caret_browsing(s, v.caret_browsing);
  webkit_settings_set_enable_tabs_to_links(s, v.tab_to_links);
  webkit_settings_set_allow_file_access_from_file_urls(s, v.file_access_from_file_urls);
  webkit_settings_set_allow_universal_access_from_file_urls(s, v.universal_access_from_file_urls);
  webkit_settings_set_enable_page_cache(s, v.page_cache);
  webkit_settings_set_enable_resizable_text_areas(s, v.text_area_resize);
  webkit_settings_set_enable_site_specific_quirks(s, v.site_specific_quirks);
  if (!v.default_encoding.empty()) webkit_settings_set_default_charset(s, v.default_encoding.c_str());
}

// A fixed or layout container takes the view at x, y; any other container just adds it and ignores
// the position.
void Place(GtkWidget* container, GtkWidget* widget, int x, int y) {
  if (GTK_IS_FIXED(container))
    gtk_fixed_put(GTK_FIXED(container), widget, x, y);
  else if (GTK_IS_LAYOUT(container))
    gtk_layout_put(GTK_LAYOUT(container), widget, x, y);
  else
    gtk_container_add(GTK_CONTAINER(container), widget);
}

// In other container kinds the view is not moved; Move still changes its size.
void MoveTo(GtkWidget* container, GtkWidget* widget, int x, int y) {
  if (GTK_IS_FIXED(container))
    gtk_fixed_move(GTK_FIXED(container), widget, x, y);
  else if (GTK_IS_LAYOUT(container))
    gtk_layout_move(GTK_LAYOUT(container), widget, x, y);
}

// A page that came with an HTTP error status still loads (the server's own page): its
// address and status are logged. True for such a page.
bool LogErrorStatus(WebKitWebView* view, const std::string& url) {
  // Status of the main resource's response. With no resource or no response yet the status is 0,
  // which counts as no error.
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  // Example: a 404 is logged and returns true; a 200 or 302 returns false.
  if (status < 400) return false;
  LOG(WARNING) << "page load failed: " << AddressForLog(url) << ": HTTP " << status;
  return true;
}

const char* EndReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "out of memory";
    // Any other reason, including WEBKIT_WEB_PROCESS_TERMINATED_BY_API, is reported as the
    // program's doing.
    default: return "ended by the program";
  }
}

}  // namespace

std::string AddressForLog(const std::string& url) {
  const std::string address = url.substr(0, url.find_first_of("?#"));
  return address.size() > 512 ? address.substr(0, 512) + "..." : address;
}

std::unique_ptr<PageView> PageView::Create(GtkWidget* container, int x, int y, int width, int height,
                                           const ViewSettings& settings, PageViewEvents* events) {
  // No view without a started engine or a container: the caller gets nullptr.
  if (!EngineStarted() || !container) return nullptr;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Each program script runs in every frame at document start, in kProgramScriptWorld.
  for (const std::string& source : settings.program_scripts) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kProgramScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  AddFrameRules(content);
  // The context and content manager are construct-only properties of the view, so both are given
  // here.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", EngineContext(), "user-content-manager", content, nullptr));
  AttachSchemeFrames(content);
  // The view holds the manager now, so the local reference is dropped.
  g_object_unref(content);
  // Sinks the floating reference, so the PageView owns a reference of its own apart from the
  // container's; it is released in the destructor.
  g_object_ref_sink(view);
  // Marks the view as one whose downloads this class handles; the engine refuses downloads of
  // views without the mark.
  g_object_set_data(G_OBJECT(view), kDownloadsTakenKey, GINT_TO_POINTER(1));
  ApplySettings(webkit_web_view_get_settings(view), settings);
  // A non-empty engine user agent overrides the one ApplySettings left.
  if (!EngineUserAgent().empty())
    webkit_settings_set_user_agent(webkit_web_view_get_settings(view), EngineUserAgent().c_str());
  // The constructor connects the signals before the view is placed and shown.
  std::unique_ptr<PageView> page(new PageView(container, view, events, settings));
  Place(container, GTK_WIDGET(view), x, y);
  // Negative sizes become 0, so -1, which GTK reads as no size request, never comes from the
  // caller.
  gtk_widget_set_size_request(GTK_WIDGET(view), std::max(width, 0), std::max(height, 0));
  gtk_widget_show(GTK_WIDGET(view));
  return page;
}

// events_ is used by every callback without a null check, so it must be non-null and outlive the
// PageView.
PageView::PageView(GtkWidget* container, WebKitWebView* view, PageViewEvents* events, const ViewSettings& settings)
    : container_(container),
      view_(view),
      events_(events),
      signals_(std::make_unique<Signals>()),
      max_download_bytes_(settings.max_download_bytes),
      max_page_downloads_(settings.max_page_downloads) {
  // Keeps the container alive for Move and the destructor; the reference is released in the
  // destructor.
  g_object_ref(container_);
  // Each handler id is kept so the destructor can disconnect it.
  auto connect = [&](const char* name, GCallback callback) {
    signals_->ids.push_back(g_signal_connect(view_, name, callback, this));
  };
  // A load's start is told once it is known not to be a navigation to a program scheme (a
  // request of the page, not a load of it): at its commit, failure or end.
  connect("load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
            PageView* self = Self(data);
            Signals& signals = *self->signals_;
            // A new load resets the per-load flags. Its start is told later, once the load is
            // known not to be a scheme navigation.
            if (event == WEBKIT_LOAD_STARTED) {
              signals.start_pending = true;
              signals.scheme_load = false;
              signals.error_status = false;
              signals.failed = false;
              return;
            }
            // At commit, the main frame's address is recorded for the download check, the pending
            // start is told, and the HTTP status sets ServedErrorStatus.
            if (event == WEBKIT_LOAD_COMMITTED) {
              signals.page_address = self->Uri();
              self->TellLoadStart();
              signals.error_status = LogErrorStatus(v, self->Uri());
            }
            if (event != WEBKIT_LOAD_FINISHED) return;
            // A navigation to a program scheme was already handled in load-failed; its end gives
            // no OnLoadEnd.
            if (signals.scheme_load) {
              signals.scheme_load = false;
              return;
            }
            // A failed load has already reported OnLoadFailed; the end WebKit emits after the
            // failure is not a loaded page.
            if (signals.failed) {
              signals.failed = false;
              return;
            }
            // The end of the reload after a process end clears reload_pending and keeps
            // reloaded_after_end. The end of any other load clears reloaded_after_end, so a later
            // process end triggers one reload again.
            if (signals.reload_pending)
              signals.reload_pending = false;
            else
              signals.reloaded_after_end = false;
            // A load that finished without a commit tells its start first, if it was not told yet.
            self->TellLoadStart();
            self->events_->OnLoadEnd(self->Uri());
          }));
  connect("load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) -> gboolean {
            PageView* self = Self(data);
            // A navigation to a registered scheme fails in the view, since the scheme gives no
            // content. It counts as no load: its start is never told, and returning TRUE keeps
            // WebKit's error page away.
            if (SchemeHandlerFor(uri ? uri : "")) {
              self->signals_->start_pending = false;
              self->signals_->scheme_load = true;
              return TRUE;
            }
            // Any other failure tells its pending start before it is reported or ignored.
            self->TellLoadStart();
            // A load the program stopped itself (a hook address) is no failure.
            if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
              LOG(INFO) << "page load stopped: " << AddressForLog(uri ? uri : "");
              return FALSE;
            }
            LOG(WARNING) << "page load failed: " << AddressForLog(uri ? uri : "") << ": " << error->message << " ("
                         << g_quark_to_string(error->domain) << " " << error->code << ")";
            // Marks the failure so the load's finishing event is skipped. TRUE leaves the error
            // page to the program through ShowErrorPage.
            self->signals_->failed = true;
            self->events_->OnLoadFailed(error->code, uri ? uri : "", error->message);
            return TRUE;
          }));
  // A page whose web process ended is loaded again once; when it ends again before a load of
  // the page's own, the load counts as failed (the error page is shown).
  connect("web-process-terminated", G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason,
                                                   gpointer data) {
            PageView* self = Self(data);
            Signals& signals = *self->signals_;
            const std::string uri = self->Uri();
            const std::string what =
                std::string("page view: its web process ended (") + EndReason(reason) + ") on " + AddressForLog(uri);
            // An end the program asked for, or the end of a view with no address, is only logged;
            // nothing is reloaded.
            if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || uri.empty()) {
              LOG(ERROR) << what;
              return;
            }
            // First end since the last load of the page's own: the same address is loaded once
            // more and the reload is marked.
            if (!signals.reloaded_after_end) {
              LOG(ERROR) << what << "; the page is loaded again";
              signals.reloaded_after_end = true;
              signals.reload_pending = true;
              webkit_web_view_load_uri(v, uri.c_str());
              return;
            }
            // A second end while reloaded_after_end is set drops the pending reload and start,
            // then reports kPageProcessEnded. Example: a page crashes, is reloaded, and crashes
            // again before any other load of its own finishes: one reload, then OnLoadFailed.
            LOG(ERROR) << what << ", again after the page was loaded again; the error page is shown";
            signals.reload_pending = false;
            signals.start_pending = false;
            self->events_->OnLoadFailed(kPageProcessEnded, uri, "its web process ended twice");
          }));
  connect("notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer data) {
            const char* title = webkit_web_view_get_title(v);
            Self(data)->events_->OnTitleChanged(title ? title : "");
          }));
  connect("close", G_CALLBACK(+[](WebKitWebView*, gpointer data) { Self(data)->events_->OnCloseRequested(); }));
  // Returning TRUE keeps WebKit's context menu from opening.
  connect("context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) -> gboolean { return TRUE; }));
  connect("permission-request", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
            // No page learns where the user is; other requests are refused as well.
            webkit_permission_request_deny(request);
            return TRUE;
          }));
  connect("decide-policy", G_CALLBACK(+[](WebKitWebView* v, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) -> gboolean {
            // Responses WebKit cannot show become downloads, which are judged later in
            // download-started; responses it can show take the default path.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
              auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
              if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_download(decision);
                return TRUE;
              }
              return FALSE;
            }
            // Navigations, to the program's schemes as well, take the engine's way: its web
            // process judges a scheme request by the frame that made it, and the frame rules
            // keep frames of other origins from navigating any but their own.
            (void)v;
            (void)data;
            return FALSE;
          }));
  // WebKit takes the widget OpenPopup returns as the view of the new window.
  connect("create", G_CALLBACK(+[](WebKitWebView* v, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
            return OpenPopup(v, action);
          }));
  // Connected on the engine context that every view shares, so each view's handler sees every
  // download and keeps only its own.
  signals_->downloads = (g_signal_connect(
      webkit_web_view_get_context(view_), "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
        PageView* self = Self(data);
        if (webkit_download_get_web_view(download) != self->view_) return;
        WebKitURIRequest* request = webkit_download_get_request(download);
        const char* asked = request ? webkit_uri_request_get_uri(request) : nullptr;
        const std::string& page = self->signals_->page_address;
        // A download runs when the last committed page has a scheme-frame prefix, or when its
        // request address equals the last address given to LoadUri. Example: LoadUri of a file the
        // engine cannot show starts a download even on another site's page.
        if (!IsPlatformFrame(page) && !(asked && self->signals_->program_address == asked)) {
          LOG(WARNING) << "page view: a download refused, its page " << AddressForLog(page)
                       << " is none of the platform's";
          webkit_download_cancel(download);
          return;
        }
        // The counter rises before the test: with a limit of 3, the fourth download makes it 4 and
        // is refused. Refused downloads keep counting.
        if (++self->signals_->page_downloads > self->max_page_downloads_) {
          LOG(WARNING) << "page view: a download refused, its pages started " << self->max_page_downloads_ << " already";
          webkit_download_cancel(download);
          return;
        }
        g_signal_connect(download, "decide-destination",
                         G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer data) -> gboolean {
                           WebKitURIResponse* response = webkit_download_get_response(d);
                           // The announced length is 0 when unknown, which passes this test;
                           // received-data checks the bytes that actually arrive.
                           const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
                           if (length > Self(data)->max_download_bytes_) {
                             LOG(WARNING) << "page view: a download of " << length << " bytes refused (more than "
                                          << Self(data)->max_download_bytes_ << ")";
                             webkit_download_cancel(d);
                             return TRUE;
                           }
                           // The address the content came from, after redirections.
                           const char* address = response ? webkit_uri_response_get_uri(response) : nullptr;
                           // Without a response address, the request's address is used.
                           if (!address) address = webkit_uri_request_get_uri(webkit_download_get_request(d));
                           const std::string path = Self(data)->events_->OnDownloadDestination(
                               suggested ? suggested : "", address ? address : "");
                           // An empty path from the events means the program declined the
                           // download.
                           if (path.empty()) {
                             webkit_download_cancel(d);
                             return TRUE;
                           }
                           // Overwriting is allowed, so the chosen path is used as is. The path is
                           // stored on the download for the finished and failed handlers.
                           webkit_download_set_allow_overwrite(d, TRUE);
                           gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
                           webkit_download_set_destination(d, uri);
                           g_object_set_data_full(G_OBJECT(d), "parvolo-path", g_strdup(path.c_str()), g_free);
                           g_free(uri);
                           return TRUE;
                         }),
                         self);
        // The announced length may be missing or wrong: the bytes received count.
        g_signal_connect(download, "received-data", G_CALLBACK(+[](WebKitDownload* d, guint64, gpointer data) {
                           // Past the limit, the download is cancelled once; the flag keeps later
                           // received-data signals from logging and cancelling again.
                           if (webkit_download_get_received_data_length(d) <= Self(data)->max_download_bytes_ ||
                               g_object_get_data(G_OBJECT(d), "parvolo-too-long"))
                             return;
                           g_object_set_data(G_OBJECT(d), "parvolo-too-long", GINT_TO_POINTER(1));
                           LOG(WARNING) << "page view: a download stopped at " << Self(data)->max_download_bytes_
                                        << " bytes";
                           webkit_download_cancel(d);
                         }),
                         self);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
                           auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "parvolo-path"));
                           // Only downloads that got a destination and did not fail are reported.
                           // The failed flag filters a finished signal that follows a failure.
                           if (path && !g_object_get_data(G_OBJECT(d), "parvolo-failed"))
                             Self(data)->events_->OnDownloadFinished(path);
                         }),
                         self);
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer data) {
                           // Cancellations made here (size limit, no destination) arrive as
                           // failures too; only those with a stored path are reported.
                           g_object_set_data(G_OBJECT(d), "parvolo-failed", GINT_TO_POINTER(1));
                           auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "parvolo-path"));
                           if (path) Self(data)->events_->OnDownloadFailed(path);
                         }),
                         self);
      }),
      this));
}

// Handlers are removed before the view is released, so no callback reaches a deleted PageView.
PageView::~PageView() {
  WebKitWebContext* context = webkit_web_view_get_context(view_);
  // The shared context outlives this view; without the disconnect, later downloads would call into
  // the deleted PageView.
  if (g_signal_handler_is_connected(context, signals_->downloads))
    g_signal_handler_disconnect(context, signals_->downloads);
  // A destroyed widget has dropped its handlers already.
  for (gulong id : signals_->ids)
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  GtkWidget* widget = GTK_WIDGET(view_);
  // The widget leaves its parent first; then the reference sunk in Create and the container
  // reference taken in the constructor are released.
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
  g_object_unref(view_);
  g_object_unref(container_);
}

void PageView::LoadUri(const std::string& url) {
  // Recorded so that a download of exactly this address is let through, whatever page is shown.
  signals_->program_address = url;
  webkit_web_view_load_uri(view_, url.c_str());
}

void PageView::LoadHtml(const std::string& html, const std::string& base_url) {
  // An empty base address becomes null. program_address is left as it is, so downloads from this
  // content still go through the page check.
  webkit_web_view_load_html(view_, html.c_str(), base_url.empty() ? nullptr : base_url.c_str());
}

void PageView::ShowErrorPage(const std::string& html, const std::string& failed_url) {
  // The HTML is shown in place of failed_url, which stays the view's address.
  webkit_web_view_load_alternate_html(view_, html.c_str(), failed_url.c_str(), nullptr);
}

void PageView::Move(int x, int y, int width, int height) {
  MoveTo(container_, GTK_WIDGET(view_), x, y);
  gtk_widget_set_size_request(GTK_WIDGET(view_), std::max(width, 0), std::max(height, 0));
}

void PageView::SetVisible(bool visible) { gtk_widget_set_visible(GTK_WIDGET(view_), visible); }

bool PageView::IsVisible() const { return gtk_widget_get_visible(GTK_WIDGET(view_)); }

void PageView::Focus() { gtk_widget_grab_focus(GTK_WIDGET(view_)); }

// Empty when the view has no address yet.
std::string PageView::Uri() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

// Set at the last commit and cleared at each load start.
bool PageView::ServedErrorStatus() const { return signals_->error_status; }

std::string PageView::Title() const {
  const char* title = webkit_web_view_get_title(view_);
  return title ? title : "";
}

// No cancellable and no callback, so the result is discarded.
void PageView::RunScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void PageView::EvaluateScript(const std::string& script, std::function<void(bool, const std::string&)> done) {
  // The callback is moved to the heap and passed as the async user data. The completion takes it
  // back into a unique_ptr, so it is freed on every path.
  auto* callback = new std::function<void(bool, const std::string&)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool, const std::string&)>> done(
            static_cast<std::function<void(bool, const std::string&)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          (*done)(false, error ? error->message : "");
          if (error) g_error_free(error);
          return;
        }
        // The result is passed as JSON text, or as "undefined" when there is no JSON form. Errors
        // pass false with the message, which is empty when there is none.
        gchar* json = jsc_value_to_json(value, 0);
        (*done)(true, json ? json : "undefined");
        g_free(json);
        g_object_unref(value);
      },
      callback);
}

GtkWidget* PageView::Widget() const { return GTK_WIDGET(view_); }

// Tells OnLoadStart at most once per load: the first of commit, finish or failure to call this
// clears start_pending.
void PageView::TellLoadStart() {
  if (!signals_->start_pending) return;
  signals_->start_pending = false;
  events_->OnLoadStart(Uri());
}

}  // namespace web
