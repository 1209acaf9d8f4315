/*
 * Turns the main page view's hook requests into messages to its parent window. Each registered
 * hook receives the payload as a string, empty for null, parses it as a query, checks the keys it
 * needs and then Sends or Posts one message. Send is used where the message carries pointers to
 * locals; these stay valid because the call returns only after the window has handled it. Game
 * requests below id 10000 are dropped, uninstalled games need the person's consent, and any
 * address loaded into the main view must first pass the page trust check.
 */
#include "browser/main_frame_hooks.h"

#include <map>
#include <string>

#include <glib.h>
#include <glog/logging.h>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/browser_manager.h"
#include "browser/client_handler.h"
#include "browser/local_error_page.h"
#include "browser/page_trust.h"
#include "foundation/common_msgbox.h"
#include "foundation/main_window_messages.h"
#include "foundation/query_helpers.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "platform/ui/native_host.h"
#include "platform/win/message_queue.h"
#include "webservices/service_endpoints.h"

namespace browser {
namespace {

using foundation::GetQueryInt;
using foundation::ParseQueryPairs;
using foundation::ParseQueryString;

// Install and rungame ignore game ids below this: "id=9999" does nothing, while "id=10000" goes
// on.
constexpr int kLowestGameId = 10000;

bool Has(const std::map<std::string, std::string>& query, const char* key) { return query.count(key) != 0; }

void Send(BoxMainFrameBrowser* view, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  win::SendMessageW(view->GetParentHWND(), message, wparam, lparam);
}

void Post(BoxMainFrameBrowser* view, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  win::PostMessageW(view->GetParentHWND(), message, wparam, lparam);
}

void LoginFinish(BoxMainFrameBrowser* view, const std::string& payload) {
  // Any payload holding "succeed" anywhere counts as a successful login; everything else, the
  // empty payload included, shows the login again.
  if (payload.find("succeed") != std::string::npos)
    Send(view, foundation::WM_WEB_LOGIN_FINISHED, 0, 1);
  else
    Send(view, foundation::WM_SHOW_LOGIN, 0, 0);
}

// A game a page wants installed or started is handed on only once the person said yes, with the
// question of the other programs' install requests, which names the game; a game the catalogue
// does not hold is not asked about. While a question is open, further requests are dropped; the
// view may be gone when the answer comes.
void AskThenRunOrInstall(BoxMainFrameBrowser* view, int id) {
  // The flag is shared, so this copy stays valid while the modal question runs even if the view is
  // destroyed meanwhile; the parent handle is read before the box for the same reason.
  const std::shared_ptr<bool> open = view->QuestionOpen();
  if (*open) {
    LOG(INFO) << "page hook: game " << id << " dropped, a question is open";
    return;
  }
  std::wstring name;
  // The main window writes the catalogue name into the local through the WPARAM pointer; an empty
  // name means the id is unknown.
  Send(view, foundation::WM_QUERY_GAME_NAME, reinterpret_cast<win::WPARAM>(&name), id);
  if (name.empty()) {
    LOG(WARNING) << "page hook: game " << id << " is not in the catalogue, nothing asked or done";
    return;
  }
  const win::HWND parent = view->GetParentHWND();
  *open = true;
  const int answer = client_ui::ShowConfirmBoxEx(foundation::SafeSprintf(client_ui::kConfirmInstallGameText, name),
                                                 client_ui::kConfirmInstallOk, client_ui::kConfirmInstallCancel,
                                                 parent);
  *open = false;
  if (answer == client_ui::kMessageBoxNotShown) {
    LOG(WARNING) << "page hook: game " << id << " not installed or started: the question could not be shown";
    return;
  }
  if (answer != client_ui::kMessageBoxOk) {
    LOG(INFO) << "page hook: game " << id << " not installed or started, the person said no";
    return;
  }
  // The message is posted to the saved parent handle, not through the view, which may no longer
  // exist.
  win::PostMessageW(parent, foundation::WM_RUN_OR_INSTALL_GAME, static_cast<win::WPARAM>(id), 0);
}

void Install(BoxMainFrameBrowser* view, const std::string& payload) {
  const auto query = ParseQueryString(payload);
  int id = 0;
  // "type" must be present, but its value is not read: "type=1&id=10001" asks about game 10001.
  if (!Has(query, "type") || !GetQueryInt(query, "id", id) || id < kLowestGameId) return;
  AskThenRunOrInstall(view, id);
}

// True when the main window holds game `id` as installed.
bool Installed(BoxMainFrameBrowser* view, int id) {
  bool installed = false;
  // The answer comes back through the pointed-to bool, which stays false when the window does not
  // set it.
  Send(view, foundation::WM_QUERY_GAME_INSTALLED, reinterpret_cast<win::WPARAM>(&installed), id);
  return installed;
}

void RunGame(BoxMainFrameBrowser* view, const std::string& payload) {
  const auto query = ParseQueryPairs(payload, 2);
  int id = 0;
  if (!GetQueryInt(query, "id", id) || id < kLowestGameId) return;
  if (!Has(query, "url")) {
    // Only what would be downloaded and set up is asked about; an installed game starts.
    if (Installed(view, id))
      Post(view, foundation::WM_RUN_OR_INSTALL_GAME, static_cast<win::WPARAM>(id), 0);
    else
      AskThenRunOrInstall(view, id);
    return;
  }
  // The address travels as a heap copy that the main window takes over and frees.
  if (!view->Courier().Post(view->GetParentHWND(), foundation::WM_RUN_OR_INSTALL_GAME, static_cast<win::WPARAM>(id),
                            std::make_unique<std::string>(query.at("url"))))
    LOG(WARNING) << "rungame: game " << id << " not passed on, the main window is gone";
}

// The address a hook loads into the main view: a path is taken on the asking page's site; the
// result must be a page of a trusted origin or one of the program's own, else it is empty.
std::string PageAddress(BoxMainFrameBrowser* view, const std::string& hook, const std::string& address) {
  std::string page;
  if (view->holder && view->holder->Handler() && view->holder->Handler()->View())
    page = view->holder->Handler()->View()->Uri();
  std::string url = address;
  if (address.rfind("/", 0) == 0 && address.rfind("//", 0) != 0 && !page.empty()) {
    if (gchar* resolved = g_uri_resolve_relative(page.c_str(), address.c_str(), G_URI_FLAGS_NONE, nullptr)) {
      url = resolved;
      g_free(resolved);
    }
  }
  if (!IsTrustedPage(url)) {
    // The log shows only the origin, not the whole address.
    LOG(WARNING) << "page hook " << hook << ": an address that is no page of the platform's or the program's refused ("
                 << OriginOf(url) << ")";
    return {};
  }
  return url;
}

void ChangeTab(BoxMainFrameBrowser* view, const std::string& payload) {
  const auto query = ParseQueryPairs(payload, 2);
  if (!Has(query, "tab") || !Has(query, "url")) return;
  std::string tab = query.at("tab");
  std::string url = PageAddress(view, "change_tab", query.at("url"));
  if (url.empty()) return;
  // Both strings are locals passed by pointer, which is valid only because Send waits for the main
  // window.
  Send(view, foundation::WM_PAGE_CHANGE_TAB, reinterpret_cast<win::WPARAM>(&tab), reinterpret_cast<win::LPARAM>(&url));
}

void GotoUserCentre(BoxMainFrameBrowser* view, const std::string& payload) {
  const auto query = ParseQueryPairs(payload, 1);
  if (!Has(query, "url")) return;
  std::string url = PageAddress(view, "goto_user_centre", query.at("url"));
  if (url.empty()) return;
  Send(view, foundation::WM_OPEN_IN_MAIN_BROWSER, 1, reinterpret_cast<win::LPARAM>(&url));
}

void OpenDialog(BoxMainFrameBrowser* view, const std::string& payload) {
  const auto query = ParseQueryPairs(payload, 1);
  int id = 0;
  if (!GetQueryInt(query, "id", id)) return;
  // The id goes through unsigned first, so -1 arrives as 4294967295 rather than as a sign-extended
  // value.
  Send(view, foundation::WM_SHOW_MESSAGE_CENTRE, static_cast<win::WPARAM>(static_cast<unsigned>(id)), 0);
}

// The local error page in place of the asking page, whose address it offers to load again.
void Goto404(BoxMainFrameBrowser* view) {
  std::string page;
  if (view->holder && view->holder->Handler() && view->holder->Handler()->View())
    page = view->holder->Handler()->View()->Uri();
  // With no current page, the error page still opens, with an empty query.
  const std::string address = LocalErrorPageAddress(page);
  if (address.empty()) {
    LOG(WARNING) << "page hook goto_404: the program has no local error page (HTML\\404.html)";
    return;
  }
  LOG(INFO) << "page hook goto_404: the local error page shown for " << web::AddressForLog(page);
  if (view->holder) view->holder->LoadURL(address.c_str());
}

}  // namespace

std::string WebLoginPageUrl() {
  // The endpoint file is read again on each call.
  auto endpoints = webservices::LoadServiceEndpoints(webservices::DefaultServiceEndpointsPath());
  return endpoints ? endpoints->Url("WebLoginPageUrl") : std::string();
}

std::string WebLoginAddress(const std::string& user_id, const std::string& digest) {
  return WebLoginPageUrl() + "?msg=" + foundation::UrlEncode(user_id) + "&pwd=" + digest;
}

void RegisterMainFrameHooks(BoxMainFrameBrowser& view) {
  BoxMainFrameBrowser* self = &view;
  // Each wrapper keeps its own copy of the hook; null payloads become empty strings, so no hook
  // sees a null pointer.
  auto add = [&](const char* name, std::function<void(const std::string&)> hook) {
    view.manager->AddSchemeCallback(name, [hook](const char* payload) { hook(payload ? payload : ""); });
  };
  // The hooks keep the view's address, so they must be removed before the view is destroyed.
  add("login_finish", [self](const std::string& payload) { LoginFinish(self, payload); });
  add("open", [](const std::string& payload) { IBrowser::OnOpenUrlInDefaultBrowser(payload.c_str()); });
  add("open_browser", [](const std::string& payload) {
    const auto query = ParseQueryPairs(payload, 1);
    if (Has(query, "url")) IBrowser::OnOpenUrlInDefaultBrowser(query.at("url").c_str());
  });
  // Registered with an empty body: the request is accepted and ignored.
  add("box_logout", [](const std::string&) {});
  add("gotologin", [self](const std::string&) { Post(self, foundation::WM_SHOW_LOGIN, 0, 0); });
  add("install", [self](const std::string& payload) { Install(self, payload); });
  add("rungame", [self](const std::string& payload) { RunGame(self, payload); });
  add("change_tab", [self](const std::string& payload) { ChangeTab(self, payload); });
  add("goto_user_centre", [self](const std::string& payload) { GotoUserCentre(self, payload); });
  add("open_dlg", [self](const std::string& payload) { OpenDialog(self, payload); });
  // The payload is copied as the page sent it, converted from the ANSI code page to wide text.
  add("copy_to_clipboard", [](const std::string& payload) { ui::SetClipboardText(foundation::AnsiToWide(payload)); });
  add("goto_404", [self](const std::string&) { Goto404(self); });
}

}  // namespace browser
