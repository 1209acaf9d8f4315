// The main window's message table and timers.
#include <glog/logging.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "foundation/main_window_messages.h"
#include "foundation/safe_sprintf.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/shell.h"
#include "platform/win/window_manager.h"
#include "ui/about_window.h"
#include "ui/box_main_window.h"
#include "foundation/common_msgbox.h"
#include "ui/main_window_dialogs.h"
#include "webservices/login_check.h"
#include "webservices/service_message.h"
#include "webservices/statistics_requests.h"
#include "webservices/user_centre_requests.h"

namespace client_ui {
namespace {

// The window class that FindWindowW searches for, both to close the download centre and to detect
// that it is already open.
constexpr wchar_t kDownloadCentreClassName[] = L"DownloadCenterFrame";
// Extra numeric ids routed in the table below to the same handlers as their named counterparts;
// WM_NOTHING_A and WM_NOTHING_B go to OnNothing.
constexpr win::UINT WM_SELECT_GAME_TOO = 34785;
constexpr win::UINT WM_UNINSTALL_FINISHED_TOO = 34784;
constexpr win::UINT WM_UNINSTALL_FINISHED_TOO2 = 34807;
constexpr win::UINT WM_NOTHING_A = 34803;
constexpr win::UINT WM_NOTHING_B = 34805;
// Command lines of second instances waiting to be carried out.
constexpr std::size_t kMaxPendingCommandLines = 16;

// Reinterprets a WPARAM, or an LPARAM cast to one, as a pointer of the sender's type. No check is
// possible beyond the null tests that the handlers make.
template <class T>
T* Pointer(win::WPARAM value) {
  return reinterpret_cast<T*>(value);
}

// Values above INT_MAX, which no int id can hold, become 0: a WPARAM of 2147483648 gives 0, while
// 42 gives 42.
int GameId(win::WPARAM wparam) {
  return wparam > static_cast<win::WPARAM>(INT_MAX) ? 0 : static_cast<int>(wparam);
}

}  // namespace

// One row of the dispatch table: a message id and the member handler, which receives both raw
// parameters.
struct CBoxMainWindow::MessageHandler {
  win::UINT message;
  void (CBoxMainWindow::*handle)(win::WPARAM, win::LPARAM);
};

// Built once, as a function-local static, on the first call. Lookup is a linear scan, so the first
// row with a matching id wins, and several ids can share one handler, as the uninstall-finished
// and select-game rows do.
const std::vector<CBoxMainWindow::MessageHandler>& CBoxMainWindow::MessageTable() {
  using W = CBoxMainWindow;
  namespace m = foundation;
  static const std::vector<MessageHandler> table = {
      {ui::WM_SIZE, &W::OnSize},
      {win::WM_SHOWWINDOW, &W::OnNothing},
      {ui::WM_GETMINMAXINFO, &W::OnMinMaxInfo},
      {win::WM_COPYDATA, &W::OnCommandLine},
      {m::WM_RUN_COMMAND_LINE, &W::OnRunCommandLine},
      {win::WM_TIMER, &W::OnTimerMessage},
      {m::WM_MENU_EXIT, &W::OnMenuExit},
      {m::WM_MENU_GAME_LIBRARY, &W::OnMenuGameLibrary},
      {m::WM_MENU_SHOP, &W::OnMenuShop},
      {m::WM_MENU_TOPICS, &W::OnMenuTopics},
      {m::WM_MENU_SETTINGS, &W::OnMenuSettings},
      {m::WM_MENU_MY_GAMES, &W::OnMenuMyGames},
      {m::WM_NICKNAME_SET, &W::OnNicknameSet},
      {m::WM_SHOW_REGISTER, &W::OnShowRegister},
      {m::WM_SHOW_SETTINGS, &W::OnShowSettings},
      {m::WM_SHOW_ACCOUNT_PAGE, &W::OnShowAccountPage},
      {m::WM_OPEN_CUSTOMER_SERVICE, &W::OnOpenCustomerService},
      {m::WM_EXIT, &W::OnMenuExit},
      {m::WM_LOGOUT, &W::OnLogout},
      {m::WM_SHOW_LOGIN, &W::OnShowLogin},
      {m::WM_SHOW_NICKNAME, &W::OnShowNickname},
      {m::WM_INSTALL_FINISHED, &W::OnInstallFinished},
      {m::WM_UNINSTALL_FINISHED, &W::OnUninstallFinished},
      {WM_UNINSTALL_FINISHED_TOO, &W::OnUninstallFinished},
      {WM_UNINSTALL_FINISHED_TOO2, &W::OnUninstallFinished},
      {m::WM_USER_LOGGED_IN, &W::OnUserLoggedIn},
      {m::WM_TRAY_NOTIFY, &W::OnTrayNotify},
      {m::WM_SELECT_GAME, &W::OnSelectGame},
      {WM_SELECT_GAME_TOO, &W::OnSelectGame},
      {m::WM_GAME_STARTED, &W::OnGameStarted},
      {m::WM_GAME_EXITED, &W::OnGameExitedMessage},
      {m::WM_ADD_TO_DOWNLOAD_CENTRE, &W::OnAddToDownloadCentre},
      {m::WM_RUN_OR_INSTALL_GAME, &W::OnRunOrInstallGame},
      {m::WM_OPEN_GAME_PAGE, &W::OnOpenGamePage},
      {WM_NOTHING_A, &W::OnNothing},
      {m::WM_WEB_LOGIN_FINISHED, &W::OnWebLoginFinished},
      {WM_NOTHING_B, &W::OnNothing},
      {m::WM_OPEN_IN_MAIN_BROWSER, &W::OnOpenInMainBrowser},
      {m::WM_VIEW_GAME, &W::OnViewGame},
      {m::WM_CLOSE_DOWNLOAD_CENTRE, &W::OnCloseDownloadCentre},
      {m::WM_SHOW_ABOUT, &W::OnShowAbout},
      {m::WM_GAME_FILES_DAMAGED, &W::OnGameFilesDamaged},
      {m::WM_QUERY_IS_LOGIN, &W::OnQueryIsLogin},
      {m::WM_QUERY_THIS_USER, &W::OnNothing},
      {m::WM_QUERY_GAME_INSTALLED, &W::OnQueryGameInstalled},
      {m::WM_QUERY_ALL_INSTALLED, &W::OnQueryAllInstalled},
      {m::WM_QUERY_GAME_STATUS, &W::OnQueryGameStatus},
      {m::WM_QUERY_ENVIRONMENT_INSTALLED, &W::OnQueryEnvironmentInstalled},
      {m::WM_QUERY_ALL_ENVIRONMENT_STATUS, &W::OnNothing},
      {m::WM_QUERY_HARDWARE_CONFIG, &W::OnQueryHardwareConfig},
      {m::WM_QUERY_GAME_BACKGROUND, &W::OnQueryGameBackground},
      {m::WM_QUERY_GAME_NAME, &W::OnQueryGameName},
      {m::WM_RUN_GAME, &W::OnRunGame},
      {m::WM_GAME_SETTINGS, &W::OnGameSettings},
      {m::WM_OPEN_GAME_FOLDER, &W::OnOpenGameFolder},
      {m::WM_UNINSTALL_GAME, &W::OnUninstallGame},
      {m::WM_CREATE_SHORTCUT, &W::OnCreateShortcut},
      {m::WM_DOWNLOAD_COUNT_CHANGED, &W::OnDownloadCountChanged},
      {m::WM_GAME_TILE_MASKS, &W::OnGameTileMasks},
      {m::WM_SHOW_MESSAGE_CENTRE, &W::OnShowMessageCentre},
      {m::WM_BROWSER_LOADING, &W::OnBrowserLoading},
      {m::WM_SHOW_PREREQUISITES, &W::OnShowPrerequisites},
      {m::WM_SHOW_CLEANUP, &W::OnShowCleanup},
      {m::WM_SHOW_GAME_TOOLS, &W::OnShowGameTools},
      {m::WM_INSTALLER_DONE, &W::OnInstallerDone},
      {m::WM_GET_USER_INFO, &W::OnGetUserInfo},
      {m::WM_OPEN_ACCOUNT_CENTRE, &W::OnOpenAccountCentre},
      {m::WM_OPEN_PASSWORD_PAGE, &W::OnOpenPasswordPage},
      {m::WM_OPEN_POINTS_PAGE, &W::OnOpenPointsPage},
      {m::WM_PAGE_CHANGE_TAB, &W::OnPageChangeTab},
      {m::WM_SHOW_NO_TORRENT, &W::OnShowNoTorrent},
      {m::WM_DELETE_GAME, &W::OnDeleteGame},
      {m::WM_RECENT_GAMES_CHANGED, &W::OnRecentGamesChanged},
      {m::WM_OPEN_DOWNLOAD_CENTRE, &W::OnOpenDownloadCentre},
      {m::WM_RUN_OR_INSTALL_RESULT, &W::OnRunOrInstallResultMessage},
      {m::WM_GAME_UPDATE_CHECKED, &W::OnGameUpdateChecked},
      {m::WM_DOWNLOAD_NO_SPACE, &W::OnDownloadNoSpace},
      {m::WM_INSTALLER_NOT_STARTED, &W::OnInstallerNotStarted},
      {m::WM_DOWNLOAD_NOT_STARTED, &W::OnDownloadNotStarted},
      {m::WM_DOWNLOAD_RECORD_READY, &W::OnDownloadRecordReady},
      {m::WM_USER_DATA_LOADED, &W::OnUserDataLoaded},
      {m::WM_LOGIN_RECORD, &W::OnLoginRecord},
      {m::WM_WINDOW_REQUESTS_DONE, &W::OnWindowRequestsDone},
      {ui::WM_LBUTTONDBLCLK, &W::OnDoubleClick},
  };
  return table;
}

ui::LRESULT CBoxMainWindow::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                                bool& handled) {
  // Tested before the exiting check and before the table, so a close reaches ExitApplication even
  // during exit.
  if (message == win::WM_CLOSE) {
    // The main window ends only with the process.
    ExitApplication();
    handled = true;
    return 0;
  }
  // During exit only WM_SIZE is dispatched; every other message returns 0 and leaves handled as
  // the caller set it.
  if (exiting && message != ui::WM_SIZE) return 0;
  // Shown by anyone (the tray, a URL command): the first show has nothing left to do.
  if (message == win::WM_SHOWWINDOW && wparam != 0) firstShown = true;
  const auto& table = MessageTable();
  const auto entry = std::find_if(table.begin(), table.end(), [message](const MessageHandler& h) { return h.message == message; });
  // An id with no row is reported to the caller as not handled.
  if (entry == table.end()) {
    handled = false;
    return 0;
  }
  (this->*(entry->handle))(wparam, lparam);
  // What a private message did is in the log at once.
  if (message >= foundation::WM_MENU_EXIT) google::FlushLogFiles(google::GLOG_INFO);
  return 0;
}

// Window messages of the system.

void CBoxMainWindow::OnSize(win::WPARAM, win::LPARAM) {
  // Ignored until initialised is set.
  if (!initialised) return;
  ShowMaximiseButtonState();
  pages->FitMainViewToParent();
  pages->ResizeGameInfoView();
}

void CBoxMainWindow::OnMinMaxInfo(win::WPARAM, win::LPARAM) {}

void CBoxMainWindow::OnCommandLine(win::WPARAM, win::LPARAM lparam) {
  // The text is copied out into a string before queuing, so nothing refers to the sender's buffer
  // after this call returns.
  const auto* copy = reinterpret_cast<const win::COPYDATASTRUCT*>(lparam);
  if (copy == nullptr) return;
  const std::string url = foundation::WideToUtf8(games::CopyDataToWString(*copy));
  LOG(INFO) << "command line from a second instance: " << url;
  // Carried out after the reply: a question it asks must not hold the second instance.
  if (pendingCommandLines.size() >= kMaxPendingCommandLines) {
    LOG(WARNING) << "command line from a second instance dropped: " << kMaxPendingCommandLines
                 << " are waiting already";
    return;
  }
  pendingCommandLines.push_back(url);
  // One post per queued line, so each WM_RUN_COMMAND_LINE takes exactly one line, oldest first.
  PostMessage(foundation::WM_RUN_COMMAND_LINE, 0, 0);
}

void CBoxMainWindow::OnRunCommandLine(win::WPARAM, win::LPARAM) {
  if (pendingCommandLines.empty()) return;
  const std::string url = std::move(pendingCommandLines.front());
  pendingCommandLines.pop_front();
  const auto& options = clientCore->Options();
  // Without options or a router the line has already left the queue and is lost.
  if (!options || !options->router) return;
  const bool dispatched = options->router->Dispatch(url);
  // The command handed over, not the options this client started with.
  auto [command, query] = options->router->SplitUrl(url);
  // A trailing slash is dropped so that "open/" logs as "open"; the log keeps at most 40
  // characters of the command and 200 of the query.
  if (!command.empty() && command.back() == '/') command.pop_back();
  if (dispatched)
    LOG(INFO) << "URL command dispatched: " << command.substr(0, 40) << (query.empty() ? "" : "?")
              << query.substr(0, 200);
  else
    LOG(INFO) << "no URL command in the command line handed over (" << url.size() << " bytes)";
  google::FlushLogFiles(google::GLOG_INFO);
}

void CBoxMainWindow::OnTimerMessage(win::WPARAM id, win::LPARAM) { OnTimer(id); }

// Timers.

void CBoxMainWindow::StartTimers() {
  // Intervals in ms: core tick 1 s, spare 10 s, online check 5 min, panel refresh 2 s, slogan 2
  // min, and user refresh and message check 10 min each.
  win::SetTimer(hwnd_, TIMER_CORE_TICK, 1000);
  win::SetTimer(hwnd_, TIMER_SPARE, 10000);
  win::SetTimer(hwnd_, TIMER_ONLINE_CHECK, 300000);
  win::SetTimer(hwnd_, TIMER_GAME_PANEL_REFRESH, 2000);
  win::SetTimer(hwnd_, TIMER_SLOGAN, 120000);
  win::SetTimer(hwnd_, TIMER_USER_REFRESH, 600000);
  win::SetTimer(hwnd_, TIMER_MESSAGE_CHECK, 600000);
}

void CBoxMainWindow::OnTimer(win::UINT_PTR id) {
  // TIMER_SPARE has no case and falls to default, as does any unknown id.
  switch (id) {
    case TIMER_CORE_TICK:
      clientCore->PollDownloads();
      break;
    case TIMER_ONLINE_CHECK:
      CheckLoginElsewhere();
      break;
    case TIMER_GAME_PANEL_REFRESH:
      RefreshGamePanel();
      break;
    case TIMER_SLOGAN:
      NextSlogan();
      break;
    case TIMER_USER_REFRESH:
      if (isLoggedIn) RefreshUser();
      break;
    case TIMER_MESSAGE_CHECK:
      if (isLoggedIn) CheckMessages();
      break;
    case TIMER_LOADING_SPINNER:
      ShowLoadingFrame();
      break;
    case TIMER_FIRST_SHOW:
      OnFirstShowTimer();
      break;
    default:
      break;
  }
}

void CBoxMainWindow::OnFirstShowTimer() {
  // Two ticks: the first closes the splash windows and re-arms this timer at 500 ms, and the
  // second kills it and shows the window.
  if (!splashClosed) {
    CloseSplashWindows();
    splashClosed = true;
    win::SetTimer(hwnd_, TIMER_FIRST_SHOW, 500);
    return;
  }
  win::KillTimer(hwnd_, TIMER_FIRST_SHOW);
  // If something else has already shown the window, or the client started with autorun, the window
  // stays as it is.
  if (firstShown || (clientCore->Options() && clientCore->Options()->autorun)) return;
  win::ShowWindow(hwnd_, win::SW_SHOWNORMAL);
  win::SetForegroundWindow(hwnd_);
  LOG(INFO) << "main window shown";
}

void CBoxMainWindow::CheckLoginElsewhere() {
  // Asked whether or not a user is signed in; only a sign-in at the tick is ended.
  requests.Post([userId = clientCore->User().userIdEncoded,
                 wasLoggedIn = isLoggedIn]() -> WindowRequestQueue<CBoxMainWindow>::Step {
    int code = 0;
    webservices::CheckLoginState(userId, [&code](int answer) { code = answer; });
    // Only an answer of 1 for a user signed in at posting produces a step; any other code, or a
    // callback that never runs and so leaves code at 0, ends silently.
    if (code != 1 || !wasLoggedIn) return nullptr;
    return [userId](CBoxMainWindow& window) { window.OnSignedInElsewhere(userId); };
  });
}

void CBoxMainWindow::OnSignedInElsewhere(const std::string& userId) {
  // Checked again on the window thread, since the user may have signed out or changed while the
  // request ran.
  if (!isLoggedIn || !StillSignedInAs(userId)) return;
  LOG(INFO) << "signed in elsewhere: signed out here";
  // Posted, not sent, so the logout runs from the queue after this handler.
  PostMessage(foundation::WM_LOGOUT, 0, 0);
  ShowErrorBox(L"当前客户端被迫下线|您的账号在其他位置登录", hwnd_);
}

// Results gathered off the window thread and carried by value into the step that applies them.
struct CBoxMainWindow::UserRefresh {
  int points = 0;
  int level = 0;
  int vip = 0;
  int code10014 = 0;
  std::vector<int> bought;
  int shownPoints = 0;  // the header's own request, after the others
};

void CBoxMainWindow::RefreshUser() {
  const UserRecord& user = clientCore->User();
  UserRefresh start;
  start.level = user.level;  // kept when the level request fails
  start.vip = user.vip;
  // Five requests run in order on the worker. The points are asked for twice, and the second
  // answer goes only to the header.
  requests.Post([userId = user.userIdEncoded, start]() -> WindowRequestQueue<CBoxMainWindow>::Step {
    UserRefresh refresh = start;
    refresh.points = webservices::GetUserPoints(userId);
    webservices::GetUserLevel(userId, refresh.level, refresh.vip);
    refresh.code10014 = webservices::ClientRequest::QueryCode10014(userId);
    webservices::GetShopGameIds(userId, refresh.bought);
    refresh.shownPoints = webservices::GetUserPoints(userId);
    return [userId, refresh](CBoxMainWindow& window) { window.OnUserRefreshed(userId, refresh); };
  });
}

void CBoxMainWindow::OnUserRefreshed(const std::string& userId, const UserRefresh& refresh) {
  // A result for a user no longer signed in is dropped without touching the record.
  if (!StillSignedInAs(userId)) return;
  UserRecord& user = clientCore->User();
  user.points = refresh.points;
  user.level = refresh.level;
  user.vip = refresh.vip;
  user.code10014 = refresh.code10014;
  // The bought ids reach management only when it exists; the other fields are written regardless.
  if (clientCore->Management()) clientCore->Management()->SetShopGameIds(refresh.bought);
  ShowPointsText(userId, refresh.shownPoints);
  SetVipMark();
}

void CBoxMainWindow::CheckMessages() {
  requests.Post([userId = clientCore->User().userIdEncoded]() -> WindowRequestQueue<CBoxMainWindow>::Step {
    const int unread = webservices::CountServiceMessages(userId);
    return [userId, unread](CBoxMainWindow& window) { window.ShowMessageMark(userId, unread); };
  });
}

void CBoxMainWindow::ShowMessageMark(const std::string& userId, int unread) {
  if (!StillSignedInAs(userId)) return;
  // Any nonzero count, including a negative one, shows the mark.
  SetVisible(Find(L"moremessage"), unread != 0);
}

// Applies, on the window thread, the steps that have arrived from the request worker.
void CBoxMainWindow::OnWindowRequestsDone(win::WPARAM, win::LPARAM) { requests.ApplyArrived(*this); }

void CBoxMainWindow::NextSlogan() {
  // A request is made only at index 0 with an empty list; sloganListAsked holds off further
  // requests until OnSloganList clears it.
  if (sloganIndex == 0 && webservices::CommunityMessageList().empty()) {
    // The news list comes from the request worker; the slogan follows it.
    if (sloganListAsked) return;
    sloganListAsked = true;
    requests.Post([]() -> WindowRequestQueue<CBoxMainWindow>::Step {
      std::vector<webservices::CommunityMessage> news;
      webservices::GetCommunityMessages(news);
      return [news](CBoxMainWindow& window) { window.OnSloganList(news); };
    });
    return;
  }
  ShowSlogan();
}

void CBoxMainWindow::OnSloganList(const std::vector<webservices::CommunityMessage>& news) {
  // Cleared before showing, so an empty answer lets the next tick ask again.
  sloganListAsked = false;
  webservices::CommunityMessageList() = news;
  ShowSlogan();
}

void CBoxMainWindow::ShowSlogan() {
  std::size_t& index = sloganIndex;
  auto& slogans = webservices::CommunityMessageList();
  // Only the first three messages rotate: the index runs 0, 1, 2 and then wraps to 0.
  if (index >= 3) index = 0;
  if (index < slogans.size()) {
    const webservices::CommunityMessage& slogan = slogans[index];
    int width = 0;
    // Width estimate of 16 px for each character above 127 and 8 px for the rest: "ab" followed by
    // two CJK characters gives 8+8+16+16 = 48.
    for (const wchar_t c : slogan.text) width += c > 127 ? 16 : 8;
    if (ui::Control* bottom = Find(L"bottomSlogan")) {
      ui::Rect pos = bottom->GetFloatPos();
      pos.right = pos.left + width;
      bottom->SetFixedWidth(width);
      bottom->SetFloatPos(pos);
      bottom->SetText(slogan.text);
      // The broadcast button keeps its own width and is moved to start where the text ends.
      if (ui::Control* broadcast = Find(L"BroadcastButton")) {
        ui::Rect b = broadcast->GetFloatPos();
        const int w = b.Width();
        b.left = pos.left + width;
        b.right = b.left + w;
        broadcast->SetFloatPos(b);
        // Shown only for links that start with "http".
        broadcast->SetVisible(slogan.url.rfind("http", 0) == 0);
      }
    }
    sloganLink = slogan.url;
  }
  // Advanced even when no message sits at the index, so a list shorter than three skips ticks
  // until the index wraps.
  ++index;
}

void CBoxMainWindow::ShowLoadingFrame() {
  // Shared across calls. It counts down from 11 to 0, which shows images 12 down to 1.
  static int frame = 11;
  if (loadimage == nullptr) return;
  const ui::Size client = GetPaintManager().GetClientSize();
  const int cx = client.cx / 2;
  const int cy = client.cy / 2;
  // A 400 by 280 box, centred horizontally and 40 px above centre vertically: a 1000 by 600 client
  // gives (300,120)-(700,400).
  loadimage->SetFloatPos({cx - 200, cy - 180, cx + 200, cy + 100});
  if (tabOptions[kTabMyGames] != nullptr && tabOptions[kTabMyGames]->IsSelected()) {
    // On the my-games tab the image is cleared and the frame does not advance.
    loadimage->SetBkImage(L"");
    return;
  }
  // After frame 0 the counter reads -1, so the next call starts again at 11; frame 11 produces
  // "loading_12.png".
  if (frame < 0) frame = 11;
  wchar_t image[96];
  std::swprintf(image, 96, L"file='main\\loading\\loading_%02d.png' source='0,0,400,280' ", frame + 1);
  loadimage->SetBkImage(image);
  --frame;
}

void CBoxMainWindow::ShowFirstRecentGame() {
  if (currentTab != kTabMyGames) return;
  if (recentGameOption != nullptr) recentGameOption->Selected(true);
  // Tiles of another list would not match the recent list's positions.
  if (CGameLayout* tiles = Tiles(); tiles != nullptr && listKind != 0 && clientCore->Management())
    tiles->ResetTiles(clientCore->Management()->RecentGames());
  listKind = 0;
  selectedTile = 0;
  if (CGameLayout* tiles = Tiles()) tiles->SelectTile(0);
  // The panel and version are refreshed only when a recent game exists; the tab page loads either
  // way.
  if (const games::GameInfo* first = clientCore->RecentGameAt(0)) {
    RefreshGamePanel();
    ShowGameVersion(first->id);
  }
  ShowTabPage(kTabMyGames, GetTabUrl(kTabMyGames));
}

void CBoxMainWindow::UpdateDownloadBadge() {
  const auto& centre = clientCore->Centre();
  // Counts downloading plus queued items, or 0 without a centre. A count of 0 hides the badge and
  // leaves its old text.
  const std::size_t count = centre ? centre->Downloading().size() + centre->Queued().size() : 0;
  if (ui::Control* badge = Find(L"downloadNumber")) {
    badge->SetVisible(count != 0);
    if (count != 0) badge->SetText(std::to_wstring(count));
  }
}

// Private messages.

void CBoxMainWindow::OnMenuExit(win::WPARAM, win::LPARAM) { ExitApplication(); }

void CBoxMainWindow::OnMenuGameLibrary(win::WPARAM, win::LPARAM) {
  SelectTabOption(kTabGameLibrary);
  ShowTabPage(kTabGameLibrary, GetTabUrl(kTabGameLibrary));
}

void CBoxMainWindow::OnMenuShop(win::WPARAM, win::LPARAM) {
  SelectTabOption(kTabShop);
  ShowTabPage(kTabShop, GetTabUrl(kTabShop));
}

void CBoxMainWindow::OnMenuTopics(win::WPARAM, win::LPARAM) {
  SelectTabOption(kTabTopics);
  ShowTabPage(kTabTopics, GetTabUrl(kTabTopics));
}

void CBoxMainWindow::OnMenuSettings(win::WPARAM, win::LPARAM) { PostMessage(foundation::WM_SHOW_SETTINGS, 0, 0); }

void CBoxMainWindow::OnMenuMyGames(win::WPARAM, win::LPARAM) {
  SelectTabOption(kTabMyGames);
  ShowTabPage(kTabMyGames, GetTabUrl(kTabMyGames));
}

void CBoxMainWindow::OnNicknameSet(win::WPARAM, win::LPARAM) {
  SetVisible(Find(L"SetNameButton"), false);
  SetVisible(Find(L"SetNameLabel"), false);
  // The name is shown only while OnShowNickname has a nickname window open; outside that call the
  // pointer is null and the name button is left untouched.
  if (ui::Control* nameButton = Find(L"LoginUserNameButton"); nameButton != nullptr && nicknameOfOpenWindow != nullptr) {
    nameButton->SetVisible(true);
    nameButton->SetText(foundation::Utf8ToWide(*nicknameOfOpenWindow));
  }
  SetVisible(Find(L"integralLabel"), true);
  SetVisible(Find(L"levelLabel"), true);
  ShowPoints();
  SetVipMark();
}

void CBoxMainWindow::OnShowRegister(win::WPARAM, win::LPARAM) { ShowRegister(); }

void CBoxMainWindow::OnShowSettings(win::WPARAM, win::LPARAM) {
  // The speed limit is applied again only when OpenSettingsWindow returns true.
  if (OpenSettingsWindow(hwnd_)) clientCore->ApplyDownloadSpeedLimit();
}

void CBoxMainWindow::OnShowAccountPage(win::WPARAM, win::LPARAM) {
  // A signed-out user gets the login window instead of the account page.
  if (!isLoggedIn) {
    OnShowLogin(0, 0);
    return;
  }
  OpenInMainBrowser(kTabGameLibrary, SiteUrl("AccountSiteUrl") + "MyBox/index.aspx");
  DeselectGameLibrary();
}

void CBoxMainWindow::OnOpenCustomerService(win::WPARAM, win::LPARAM) {
  pages->OpenInDefaultBrowser(SiteUrl("CustomerServiceSiteUrl"));
}

void CBoxMainWindow::OnLogout(win::WPARAM, win::LPARAM) {
  Logout();
  SetVisible(Find(L"messageButton"), false);
  SetVisible(Find(L"messageName"), false);
}

void CBoxMainWindow::OnShowLogin(win::WPARAM wparam, win::LPARAM) {
  // A login window already open is not opened again; a WPARAM of 1 is passed on as 1, and anything
  // else as 0.
  if (!loginWindowOpen) ShowLogin(wparam == 1 ? 1 : 0);
}

void CBoxMainWindow::OnShowNickname(win::WPARAM, win::LPARAM) {
  // One window at a time; the flag and the pointer are both cleared after OpenNicknameWindow
  // returns.
  if (nickNameWindowOpen) return;
  nickNameWindowOpen = true;
  std::string nickname;
  // Points at a local that lives only for this call; OnNicknameSet reads it while the window is
  // open.
  nicknameOfOpenWindow = &nickname;
  OpenNicknameWindow(hwnd_, clientCore->User(), &nickname);
  nicknameOfOpenWindow = nullptr;
  nickNameWindowOpen = false;
}

void CBoxMainWindow::OnInstallFinished(win::WPARAM wparam, win::LPARAM lparam) {
  // Per the log, a nonzero LPARAM means an install took place; both cases refresh in the same way.
  LOG(INFO) << (lparam != 0 ? "installed: game " : "installer ended without an install: game ") << GameId(wparam);
  if (const auto& centre = clientCore->Centre()) centre->OnInstallFinished();
  RefreshGamePanel();
  clientCore->RefreshInstalledGames();
}

void CBoxMainWindow::OnUninstallFinished(win::WPARAM wparam, win::LPARAM lparam) {
  LOG(INFO) << "uninstaller ended: game " << GameId(wparam) << (lparam != 0 ? ", still installed" : ", removed");
  RefreshGamePanel();
  // A nonzero LPARAM is passed on as stillInstalled.
  OnUninstallEnded(GameId(wparam), lparam != 0);
}

void CBoxMainWindow::OnUserLoggedIn(win::WPARAM, win::LPARAM) {
  // OnLoggedIn runs only if isLoggedIn is already set; the message buttons are shown regardless.
  if (isLoggedIn) OnLoggedIn();
  SetVisible(Find(L"messageButton"), true);
  SetVisible(Find(L"messageName"), true);
}

void CBoxMainWindow::OnTrayNotify(win::WPARAM wparam, win::LPARAM lparam) {
  trayIcon.OnNotify(static_cast<win::UINT>(wparam), static_cast<win::UINT>(lparam));
}

void CBoxMainWindow::OnSelectGame(win::WPARAM wparam, win::LPARAM) {
  // The WPARAM points at the game id as decimal text; atoi gives 0 for text that is not a number.
  const auto* text = Pointer<const std::string>(wparam);
  if (text == nullptr || !clientCore->Launcher()) return;
  const int index = clientCore->Launcher()->IndexOf(std::atoi(text->c_str()));
  // INT_MAX is the not-found value of IndexOf.
  if (index != INT_MAX) SelectTileAt(index);
}

void CBoxMainWindow::OnGameStarted(win::WPARAM wparam, win::LPARAM) {
  const int id = GameId(wparam);
  clientCore->OnGameStarted(id);
  LOG(INFO) << "game started: " << id;
  RefreshGamePanel();
  // When the basic runGame setting is 2, the main window is hidden once a game starts.
  if (foundation::SettingStore::Instance().Basic().runGame == 2) win::ShowWindow(hwnd_, win::SW_HIDE);
}

void CBoxMainWindow::OnGameExitedMessage(win::WPARAM wparam, win::LPARAM) { OnGameExited(GameId(wparam)); }

// lParam: the product type (0, a game, from the game's own actions).
void CBoxMainWindow::OnAddToDownloadCentre(win::WPARAM wparam, win::LPARAM lparam) {
  const int type = static_cast<int>(lparam);
  LOG(INFO) << "add to the download centre: product " << GameId(wparam) << " (type " << type << ")";
  clientCore->AddToDownloadCentre(GameId(wparam), type);
}

void CBoxMainWindow::OnRunOrInstallGame(win::WPARAM wparam, win::LPARAM lparam) {
  // The sender's heap copy of the page address, when there is one, is ours to free.
  const std::unique_ptr<const std::string> page(reinterpret_cast<const std::string*>(lparam));
  RunOrInstallGame(GameId(wparam), page.get());
}

void CBoxMainWindow::OnRunOrInstallResultMessage(win::WPARAM wparam, win::LPARAM lparam) {
  OnRunOrInstallResult(GameId(wparam), static_cast<int>(lparam));
}

void CBoxMainWindow::OnOpenGamePage(win::WPARAM wparam, win::LPARAM) {
  const auto* page = Pointer<const std::string>(wparam);
  if (page == nullptr) {
    LOG(WARNING) << "game page: no address";
    return;
  }
  // The same sign-in split as RunOrInstallGame with a page, but this page is borrowed and not
  // freed here.
  if (isLoggedIn) OpenGamePage(*page);
  else SendMessage(foundation::WM_SHOW_LOGIN, 0, 0);
}

void CBoxMainWindow::OnWebLoginFinished(win::WPARAM wparam, win::LPARAM lparam) {
  // Three paths. An address opens the game library view and loads it if it is not empty. No
  // address with LPARAM 0 opens the game library tab. Otherwise the last history entry is shown
  // again, or the current tab's page when there is no history.
  if (const auto* address = Pointer<const std::string>(wparam)) {
    currentTab = kTabGameLibrary;
    SetVisible(middleLayout, true);
    SetVisible(nogameMiddleLayout, false);
    pages->ShowMainView(false);
    SetVisible(gameLayout, false);
    SetVisible(areaLayout, false);
    SetVisible(areaLayout2, true);
    if (!address->empty()) pages->LoadMainPage(kTabGameLibrary, *address);
    SelectTabOption(kTabGameLibrary);
  } else if (lparam == 0) {
    OnMenuGameLibrary(0, 0);
  } else if (history->Size() > 0) {
    // The sign-in page is never recorded: the last entry is the page it replaced, also when
    // it is the only one (a sign-in right after start).
    const NavigationEntry last = history->LastEntry();
    LOG(INFO) << "web sign-in finished: back to tab " << last.tab;
    ShowHistoryEntry(last);
  } else {
    // Signed in before the first page's load was recorded: that page again.
    LOG(INFO) << "web sign-in finished: the page of tab " << currentTab;
    ShowTabPage(currentTab, GetTabUrl(currentTab));
  }
}

void CBoxMainWindow::OnOpenInMainBrowser(win::WPARAM wparam, win::LPARAM lparam) {
  // Here the address comes in the LPARAM and the tab in the WPARAM; a tab above 4 becomes -1.
  const auto* address = Pointer<const std::string>(static_cast<win::WPARAM>(lparam));
  if (address == nullptr) {
    LOG(WARNING) << "open in the main view: no address";
    return;
  }
  OpenInMainBrowser(wparam > 4 ? -1 : static_cast<int>(wparam), *address);
}

void CBoxMainWindow::OnViewGame(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = GameId(wparam);
  LOG(INFO) << "view game " << id;
  // The LPARAM is the product type, 0 to 3; any other value, or a missing launcher, ends the
  // handler after the log.
  if (lparam < 0 || lparam > 3 || !clientCore->Launcher()) return;
  games::ProductInfo* record = clientCore->Registry().Find(id, static_cast<int>(lparam));
  // Only games go on; other product types stop after the lookup.
  if (record == nullptr || lparam != games::kProductGame) return;
  const int index = clientCore->Launcher()->IndexOf(id);
  if (index == INT_MAX) return;
  ShowRecentList();
  SelectTileAt(index);
  OpenInMainBrowser(kTabMyGames, GetTabUrl(kTabMyGames));
}

void CBoxMainWindow::OnCloseDownloadCentre(win::WPARAM, win::LPARAM) {
  // Sent, not posted, so the centre handles its close before this returns.
  const win::HWND centre = win::FindWindowW(kDownloadCentreClassName, nullptr);
  if (centre != nullptr) win::SendMessageW(centre, win::WM_CLOSE, 0, 0);
  LOG(INFO) << "close the download centre";
}

void CBoxMainWindow::OnShowAbout(win::WPARAM, win::LPARAM) { ShowAboutWindow(hwnd_); }

void CBoxMainWindow::OnGameFilesDamaged(win::WPARAM, win::LPARAM) {
  // One notice at a time: a damaged-files message arriving while the box is up is dropped.
  if (!damagedNoticeAllowed) return;
  damagedNoticeAllowed = false;
  ShowErrorBox(L"抱歉！游戏文件损坏，请重新安装！", hwnd_);
  damagedNoticeAllowed = true;
}

void CBoxMainWindow::OnQueryIsLogin(win::WPARAM wparam, win::LPARAM) {
  // Answers through the pointer in the WPARAM; the answer is true only for user status 1.
  if (auto* answer = Pointer<bool>(wparam)) *answer = clientCore->User().status == 1;
}

// The query handlers write into a pointer taken from the WPARAM and take the id from the LPARAM,
// under the registry lock; nothing is written when either the pointer or the record is missing.
void CBoxMainWindow::OnQueryGameInstalled(win::WPARAM wparam, win::LPARAM lparam) {
  auto* answer = Pointer<bool>(wparam);
  auto lock = clientCore->Registry().Lock();
  games::GameInfo* game = clientCore->Registry().FindGame(static_cast<int>(lparam));
  if (answer == nullptr || game == nullptr) return;
  // The install state is refreshed just before the status is read.
  game->RefreshInstallState();
  *answer = game->status == 1 || game->status == 2 || game->status == 5;
}

void CBoxMainWindow::OnQueryAllInstalled(win::WPARAM wparam, win::LPARAM) {
  auto* answer = Pointer<std::vector<int>>(wparam);
  if (answer == nullptr) return;
  auto lock = clientCore->Registry().Lock();
  // Appends ids to whatever the vector already holds; it is not cleared first.
  for (const auto& [id, game] : clientCore->Registry().games())
    if (game.status == games::kStatusInstalled) answer->push_back(id);
}

void CBoxMainWindow::OnQueryGameStatus(win::WPARAM wparam, win::LPARAM lparam) {
  auto* answer = Pointer<int>(wparam);
  auto lock = clientCore->Registry().Lock();
  const games::GameInfo* game = clientCore->Registry().FindGame(static_cast<int>(lparam));
  if (answer != nullptr && game != nullptr) *answer = game->status;
}

void CBoxMainWindow::OnQueryEnvironmentInstalled(win::WPARAM wparam, win::LPARAM lparam) {
  auto* answer = Pointer<bool>(wparam);
  auto lock = clientCore->Registry().Lock();
  games::PackageInfo* environment =
      clientCore->Registry().FindInMap(static_cast<int>(lparam), clientCore->Registry().environments());
  if (answer == nullptr || environment == nullptr) return;
  environment->RefreshInstallState();
  *answer = environment->status == 1 || environment->status == 2 || environment->status == 5;
}

void CBoxMainWindow::OnQueryHardwareConfig(win::WPARAM wparam, win::LPARAM) {
  auto* answer = Pointer<std::string>(wparam);
  if (answer == nullptr) return;
  // Sizes are shifted by 30, giving whole GiB rounded down: 8589934592 bytes gives 8, 1.5 GiB
  // gives 1, and anything under 1 GiB gives 0.
  const foundation::SystemInfo info = clientCore->SystemInformation();
  *answer = foundation::SafeSprintf(
      "{\"cpu\":\"%s\",\"gpu1\":\"%s\",\"gpu1_memory\":%d,\"gpu2\":\"%s\",\"gpu2_memory\":%d,\"directx\":\"%s\",\"os\":\"%s\",\"memory\":%d}",
      info.cpuName, info.video1.description, static_cast<int>(info.video1.adapterRam >> 30),
      info.video2.description, static_cast<int>(info.video2.adapterRam >> 30), info.directXVersion, info.osName,
      static_cast<int>(info.memoryBytes >> 30));
}

void CBoxMainWindow::OnQueryGameBackground(win::WPARAM wparam, win::LPARAM lparam) {
  auto* answer = Pointer<std::string>(wparam);
  auto lock = clientCore->Registry().Lock();
  const games::GameInfo* game = clientCore->Registry().FindGame(static_cast<int>(lparam));
  if (answer == nullptr || game == nullptr) return;
  std::string path = foundation::WideToUtf8(game->background.filePath);
  std::replace(path.begin(), path.end(), '\\', '/');
  *answer = "file:///" + path;
}

void CBoxMainWindow::OnQueryGameName(win::WPARAM wparam, win::LPARAM lparam) {
  auto* answer = Pointer<std::wstring>(wparam);
  auto lock = clientCore->Registry().Lock();
  const games::GameInfo* game = clientCore->Registry().FindGame(static_cast<int>(lparam));
  if (answer != nullptr && game != nullptr) *answer = game->gameName;
}

void CBoxMainWindow::OnRunGame(win::WPARAM wparam, win::LPARAM) { RunGame(GameId(wparam)); }

void CBoxMainWindow::OnGameSettings(win::WPARAM wparam, win::LPARAM) {
  games::GameInfo* game = clientCore->Registry().FindGame(GameId(wparam));
  if (game == nullptr) {
    LOG(WARNING) << "game settings: no game " << GameId(wparam);
    return;
  }
  // A failure is only logged; nothing is shown to the user.
  if (!game->RunConfigTool())
    LOG(WARNING) << "game settings: game " << GameId(wparam) << ": its settings program is missing or did not start";
}

void CBoxMainWindow::OnOpenGameFolder(win::WPARAM wparam, win::LPARAM) {
  games::GameInfo* game = clientCore->Registry().FindGame(GameId(wparam));
  if (game == nullptr) {
    LOG(WARNING) << "game folder: no game " << GameId(wparam);
    return;
  }
  std::wstring folder;
  {
    auto lock = clientCore->Registry().Lock();
    folder = game->installpath;
  }
  // The path is copied under the lock, and the shell opens it after the lock is released.
  if (!win::GetShell()->Open(folder)) LOG(WARNING) << "game folder: it could not be opened";
}

void CBoxMainWindow::OnUninstallGame(win::WPARAM wparam, win::LPARAM) {
  LOG(INFO) << "uninstall game " << GameId(wparam);
  UninstallGame(GameId(wparam));
}

void CBoxMainWindow::OnCreateShortcut(win::WPARAM wparam, win::LPARAM) { CreateGameShortcut(GameId(wparam)); }

void CBoxMainWindow::OnDownloadCountChanged(win::WPARAM, win::LPARAM) { UpdateDownloadBadge(); }

void CBoxMainWindow::OnGameUpdateChecked(win::WPARAM wparam, win::LPARAM lparam) {
  clientCore->OnGameUpdateChecked(GameId(wparam), lparam != 0);
}

void CBoxMainWindow::OnDownloadNoSpace(win::WPARAM, win::LPARAM) { clientCore->OnDownloadNoSpace(); }

void CBoxMainWindow::OnInstallerNotStarted(win::WPARAM wparam, win::LPARAM) {
  clientCore->OnInstallerNotStarted(GameId(wparam));
}

void CBoxMainWindow::OnDownloadNotStarted(win::WPARAM wparam, win::LPARAM lparam) {
  clientCore->OnDownloadNotStarted(GameId(wparam), lparam);
  RefreshGamePanel();
}

void CBoxMainWindow::OnDownloadRecordReady(win::WPARAM wparam, win::LPARAM lparam) {
  clientCore->OnDownloadRecordReady(GameId(wparam), static_cast<int>(lparam));
  // The run-or-install road of a game not installed ends here: the panel comes last.
  RefreshGamePanel();
}

void CBoxMainWindow::OnUserDataLoaded(win::WPARAM, win::LPARAM) {
  clientCore->OnUserDataLoaded();
  const std::wstring& head = clientCore->User().headImage;
  ui::Control* face = Find(L"LoginUserfaceBackButton");
  // The face image is replaced only when the control is visible and a head image exists.
  if (face != nullptr && face->IsVisible() && !head.empty()) face->SetBkImage(head);
}

void CBoxMainWindow::OnGameTileMasks(win::WPARAM, win::LPARAM) { ShowFirstRecentGame(); }

void CBoxMainWindow::OnShowMessageCentre(win::WPARAM wparam, win::LPARAM) {
  // Only a WPARAM of 0 opens the centre.
  if (wparam != 0) return;
  const std::string userId = clientCore->User().userIdEncoded;
  // The centre counts the unread messages at its close, serving messages meanwhile.
  ShowMessageMark(userId, OpenMessageCentre(hwnd_, userId));
}

void CBoxMainWindow::OnBrowserLoading(win::WPARAM wparam, win::LPARAM lparam) {
  const auto* address = Pointer<const std::string>(wparam);
  // Only LPARAM 1 records a navigation; other loading states are ignored.
  if (lparam == 1 && address != nullptr) RecordNavigation(*address);
}

void CBoxMainWindow::OnShowPrerequisites(win::WPARAM wparam, win::LPARAM) {
  const int id = GameId(wparam);
  if (clientCore->Registry().FindGame(id) == nullptr) return;
  // Every id chosen in the prerequisites window is queued in the download centre as an
  // environment.
  for (const int chosen : OpenPrerequisitesWindow(hwnd_, id))
    clientCore->AddToDownloadCentre(chosen, games::kProductEnvironment);
}

void CBoxMainWindow::OnShowCleanup(win::WPARAM, win::LPARAM) {
  if (clientCore->Centre()) clientCore->Centre()->ShowCleanEnvironment(hwnd_);
}

void CBoxMainWindow::OnShowGameTools(win::WPARAM, win::LPARAM) { ShowGameToolsPanel(hwnd_); }

void CBoxMainWindow::OnInstallerDone(win::WPARAM wparam, win::LPARAM) {
  const int id = GameId(wparam);
  ShowInstalledToast(id);
  // The success report goes to the request worker and returns nullptr, so no step comes back to
  // the window.
  requests.Post([userId = clientCore->User().userIdEncoded, id]() -> WindowRequestQueue<CBoxMainWindow>::Step {
    webservices::ReportInstallSuccess(userId, id);
    return nullptr;
  });
}

void CBoxMainWindow::OnGetUserInfo(win::WPARAM wparam, win::LPARAM lparam) {
  if (auto* user = Pointer<UserRecord>(wparam)) *user = clientCore->User();
  // The count is written as 0 when there is no management.
  if (auto* count = reinterpret_cast<int*>(lparam))
    *count = clientCore->Management() ? static_cast<int>(clientCore->Management()->ShopGameIds().size()) : 0;
}

void CBoxMainWindow::OnOpenAccountCentre(win::WPARAM, win::LPARAM) {
  OpenInMainBrowser(kTabGameLibrary, SiteUrl("AccountSiteUrl") + "MyBox/index.aspx");
  DeselectGameLibrary();
}

void CBoxMainWindow::OnOpenPasswordPage(win::WPARAM, win::LPARAM) {
  OpenInMainBrowser(kTabGameLibrary, SiteUrl("AccountSiteUrl") + "MyBox/password.aspx");
  DeselectGameLibrary();
}

void CBoxMainWindow::OnOpenPointsPage(win::WPARAM, win::LPARAM) {
  OpenInMainBrowser(kTabGameLibrary, SiteUrl("PointsSiteUrl") + "MyBox/integal.aspx");
  DeselectGameLibrary();
}

void CBoxMainWindow::OnPageChangeTab(win::WPARAM wparam, win::LPARAM lparam) {
  const auto* name = Pointer<const std::string>(wparam);
  const auto* address = Pointer<const std::string>(static_cast<win::WPARAM>(lparam));
  if (name == nullptr || address == nullptr) {
    LOG(WARNING) << "change tab: no tab name or address";
    return;
  }
  // A name's position in this list is the tab number passed on: "store" gives 3, and "my" gives 0.
  static const char* const kNames[5] = {"my", "lib", "news", "store", "bbs"};
  const auto found = std::find(std::begin(kNames), std::end(kNames), *name);
  if (found == std::end(kNames)) {
    LOG(WARNING) << "change tab: no tab named \"" << name->substr(0, 40) << "\"";
    return;
  }
  OpenInMainBrowser(static_cast<int>(found - std::begin(kNames)), *address);
}

void CBoxMainWindow::OnShowNoTorrent(win::WPARAM, win::LPARAM) {
  SetVisible(Find(L"noTorrentButton"), true);
  SetVisible(Find(L"istallGameButton"), false);
}

void CBoxMainWindow::OnDeleteGame(win::WPARAM wparam, win::LPARAM) {
  const int id = GameId(wparam);
  // The tile is removed only if GameListDemo is a games::IGameTiles; the recent entry is removed
  // under management's own lock.
  if (auto* tiles = dynamic_cast<games::IGameTiles*>(GameListDemo)) tiles->RemoveTile(id);
  if (const auto& management = clientCore->Management()) {
    auto lock = management->Lock();
    management->RemoveRecentGame(id);
  }
}

void CBoxMainWindow::OnRecentGamesChanged(win::WPARAM wparam, win::LPARAM lparam) {
  const int kind = static_cast<int>(wparam);
  // The kind and the id are passed on; without a launcher only the log line happens.
  if (clientCore->Launcher()) clientCore->Launcher()->ApplyRecentGamesChange(kind, static_cast<int>(lparam));
  LOG(INFO) << "recent games: change " << kind << " of game " << lparam;
}

void CBoxMainWindow::OnOpenDownloadCentre(win::WPARAM, win::LPARAM) {
  // If a centre window is already open, no second one is opened.
  if (win::FindWindowW(kDownloadCentreClassName, nullptr) != nullptr) return;
  LOG(INFO) << "download centre asked for";
  if (clientCore->Centre()) clientCore->Centre()->ShowWindow(hwnd_);
}

void CBoxMainWindow::OnLoginRecord(win::WPARAM wparam, win::LPARAM) {
  const auto* user = Pointer<const UserRecord>(wparam);
  if (user == nullptr) return;
  LOG(INFO) << "signed in: user " << user->userId << " (" << user->loginName << ")";
  OnLoginCallback(*user);
}

}  // namespace client_ui
