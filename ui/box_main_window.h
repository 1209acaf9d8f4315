// The client's one top-level window: five tabs of platform pages in two page views, the
// user header, the download badge, the slogan and the window buttons, the tray icon, and the
// addressee of every private message of the program (foundation/main_window_messages.h).
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "games/client_core.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/list.h"
#include "platform/ui/window_impl_base.h"
#include "ui/game_layout.h"
#include "ui/main_window_dialogs.h"
#include "ui/main_window_pages.h"
#include "ui/main_window_services.h"
#include "ui/menu_manager.h"
#include "ui/navigation_history.h"
#include "ui/tray_icon.h"
#include "ui/window_request_queue.h"
#include "webservices/named_stopwatch.h"
#include "webservices/service_message.h"
#include "webservices/tab_usage_stats.h"

namespace client_ui {

// Timers of the main window.
inline constexpr win::UINT_PTR TIMER_CORE_TICK = 100;
inline constexpr win::UINT_PTR TIMER_SPARE = 101;
inline constexpr win::UINT_PTR TIMER_ONLINE_CHECK = 102;
inline constexpr win::UINT_PTR TIMER_GAME_PANEL_REFRESH = 103;
inline constexpr win::UINT_PTR TIMER_SLOGAN = 34835;
inline constexpr win::UINT_PTR TIMER_USER_REFRESH = 34837;
inline constexpr win::UINT_PTR TIMER_MESSAGE_CHECK = 34838;
inline constexpr win::UINT_PTR TIMER_LOADING_SPINNER = 34839;
// The delayed first show: two steps on the window's own thread.
inline constexpr win::UINT_PTR TIMER_FIRST_SHOW = 104;

// The tabs, in the order of their option buttons.
enum MainTab { kTabMyGames = 0, kTabGameLibrary = 1, kTabNews = 2, kTabShop = 3, kTabTopics = 4 };

inline constexpr wchar_t kMainWindowTitle[] = L"帕沃洛游戏盒子";
// The boxes of an uninstall that is refused or fails: the game's name, then the reason.
inline constexpr wchar_t kUninstallRunningText[] = L"%s 正在运行，请先退出游戏再卸载";
inline constexpr wchar_t kUninstallFailedText[] = L"%s 卸载失败|%s";
inline constexpr wchar_t kUninstallNotDoneText[] = L"卸载程序已结束，游戏仍在";
inline constexpr wchar_t kSplashWindowClassName[] = L"Velmont_810D804F-0CBC-436D-AD46-C60C424F3E95";

// Posts WM_CLOSE to the outside start-up splash window until none is found (a bounded
// number of times).
void CloseSplashWindows();

// Shows or hides a control the skin may lack.
inline void SetVisible(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

// A site setting's base address ("GameCatalogueSiteUrl", ...): scheme, host and closing "/".
std::string SiteUrl(const char* setting);

// The name the header shows: the nickname; else "用户..." and up to 10 characters of the
// e-mail address from its 8th; else "用户..." and the first 3 digits of the cell-phone number.
std::wstring DisplayName(const UserRecord& user);

// The login window's hand-over: the worker sends the record to the main window's thread
// (WM_LOGIN_RECORD), where the whole sign-in runs, after a registration too.
LoginCallback LoginHandOver(win::HWND mainWindow);

// The shortcut's target: the install folder, one "\" unless it ends in one (or in "/"), the
// launcher file.
std::wstring ShortcutTarget(const std::wstring& installpath, const std::wstring& launcher);

class CBoxMainWindow : public ui::WindowImplBase {
 public:
  // `clientCore` is not owned and must outlive the window; null pages are the embedded
  // browser's.
  explicit CBoxMainWindow(games::ClientCore* clientCore, std::unique_ptr<IMainWindowPages> pages = nullptr,
                          MainWindowServices services = DefaultMainWindowServices());
  ~CBoxMainWindow() override;

  void SetWindowClassName(std::wstring name) { windowClassName = std::move(name); }
  // Creates the window hidden, without owner; the delayed first show makes it visible.
  win::HWND CreateMainWindow();
  // Start-up's loop: serves messages until the process ends; WM_CLOSE posted to the thread
  // (the termination signals) runs the exit routine. Returns when the window is gone.
  int RunMessageLoop();

  void Notify(ui::Notification& notification) override;
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override;

  void SwitchTab(int tab);
  std::string GetTabUrl(int tab);
  void ShowTabPage(int tab, const std::string& url);
  void OpenInMainBrowser(int tab, const std::string& url);

  void ShowLogin(int autoLogin);
  void ShowRegister();
  void OnLoggedIn();
  void ResetUserHeader();
  void Logout();
  void OnLoginCallback(const UserRecord& user);

  void OnCloseButton();
  // Hides the window, deletes the marker file, clears the shared login record, shuts the
  // client core down (downloaders and engine with it), removes the tray icon, reports the
  // usage, releases the login segment and ends the process with 0.
  void ExitApplication();

  void RecordNavigation(const std::string& url);
  void ShowHistoryEntry(const NavigationEntry& entry);
  void UpdateHistoryArrows();

  void UpdateDownloadBadge();
  void OnTimer(win::UINT_PTR id);
  void StartTimers();
  void OnFirstShowTimer();
  void AddTrayIcon();
  void OpenTrayMenu(win::HWND owner, ui::Point at);

  // Game actions.
  void OnGameExited(int id);
  // False when a repeat within 1 to 5 s was dropped or an address was handled instead.
  bool RunOrInstallGame(int id, const std::string* page);
  void OpenGamePage(const std::string& page);
  void RunGame(int id);
  void UninstallGame(int id);
  // An uninstaller's end: a removed game leaves the recent list; one still there is a failure
  // the person is told of.
  void OnUninstallEnded(int id, bool stillInstalled);
  bool CreateGameShortcut(int id);
  // Waits until every run-or-install worker started by this window has ended.
  void WaitForWorkers();
  static int RunningWorkers();
  // The worker of RunOrInstallGame: refreshes the record and posts WM_RUN_OR_INSTALL_RESULT.
  static void RunOrInstallWorker(games::GameRegistry& registry, win::HWND window, int id);
  void OnRunOrInstallResult(int id, int status);

  // The "my games" tab: the three lists, the selection and the panel of the selected game.
  void ShowRecentList();
  void ShowLocalList();
  void ShowBoughtList();
  void OnTileClicked(ui::Notification& notification);
  // A double-click on a tile runs or installs the tile's game.
  void OnTileDoubleClicked(ui::Point point);
  void RefreshGamePanel();
  void ShowLauncherPanel(const games::GameInfo& game, int kind);
  void ShowGameVersion(int id);
  void ShowNoGamesPage();
  CGameLayout* Tiles() const;
  // `selectedTile` and the tile shown selected (INT_MAX or -1: none).
  void SelectTileAt(int index);
  int ListKind() const { return listKind; }

  // What tests read back.
  bool IsLoggedIn() const { return isLoggedIn; }
  int CurrentTab() const { return currentTab; }
  int SelectedTile() const { return selectedTile; }
  bool IsInitialised() const { return initialised; }
  NavigationHistory& History() { return *history; }
  const std::string& SloganLink() const { return sloganLink; }
  ui::Control* Find(const wchar_t* name) const { return GetPaintManager().FindControl(name); }

 protected:
  const wchar_t* GetWindowClassName() const override { return windowClassName.c_str(); }
  ui::UINT GetClassStyle() const override;
  void OnFinalMessage(win::HWND hwnd) override;
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"MainFrameWnd.xml"; }
  void InitWindow() override;
  // Escape does not close the main window.
  bool ResponseDefaultKeyEvent(ui::WPARAM) override { return false; }
  // The keyboard starts with the page view, not the search box.
  bool FocusFirstEditOnOpen() const override { return false; }
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

 private:
  struct MessageHandler;
  static const std::vector<MessageHandler>& MessageTable();

  void FindControls();
  // The platform name and edition label from the language's string library, then the skin
  // folder of the language.
  void ApplyLanguage();
  void ApplyLanguageTexts();
  void ApplySkinFolder();
  void FilterMessagesFromOtherPrograms();
  void SelectTabOption(int tab);
  void DeselectGameLibrary();
  void SetSearchType(int item);
  void Search();
  void ToggleMaximise();
  // maxButton's pictures for the window's maximised or normal state.
  void ShowMaximiseButtonState();
  void ShowLoadingFrame();
  // The slogan timer: the next community news item, the list asked for first when empty.
  void NextSlogan();
  void OnSloganList(const std::vector<webservices::CommunityMessage>& news);
  void ShowSlogan();
  // The single-login check on the request worker; a sign-in elsewhere signs out here.
  void CheckLoginElsewhere();
  void OnSignedInElsewhere(const std::string& userId);
  // The user refresh: points, level and VIP flag, request 10014 and the bought games on the
  // request worker; OnUserRefreshed applies them.
  void RefreshUser();
  struct UserRefresh;
  void OnUserRefreshed(const std::string& userId, const UserRefresh& refresh);
  // moremessage by the unread count, asked on the request worker.
  void CheckMessages();
  void ShowMessageMark(const std::string& userId, int unread);
  // True when the answer of a request made for `userId` still belongs on the window.
  bool StillSignedInAs(const std::string& userId) const;
  void ShowFirstRecentGame();
  void ShowList(int kind, std::vector<int> ids);
  void OnGameListChanged(ui::NotifyWParam what);
  void ShowMenuOfTile(ui::Notification& notification);
  // The game ids the tiles show: the list of `listKind`.
  std::vector<int> CurrentList() const;
  games::GameInfo* SelectedGame();
  int SelectedGameId();
  void SetVipMark();
  // Shows integralCount; its text comes from the points request on the request worker.
  void ShowPoints();
  void ShowPointsText(const std::string& userId, int points);
  void WriteMarkerFile(const std::string& userId);
  void DeleteMarkerFile();

  // Handlers of the message table.
  void OnCommandLine(win::WPARAM, win::LPARAM);
  void OnRunCommandLine(win::WPARAM, win::LPARAM);
  void OnTimerMessage(win::WPARAM, win::LPARAM);
  void OnSize(win::WPARAM, win::LPARAM);
  void OnMinMaxInfo(win::WPARAM, win::LPARAM);
  void OnNothing(win::WPARAM, win::LPARAM) {}
  void OnMenuExit(win::WPARAM, win::LPARAM);
  void OnMenuGameLibrary(win::WPARAM, win::LPARAM);
  void OnMenuShop(win::WPARAM, win::LPARAM);
  void OnMenuTopics(win::WPARAM, win::LPARAM);
  void OnMenuSettings(win::WPARAM, win::LPARAM);
  void OnMenuMyGames(win::WPARAM, win::LPARAM);
  void OnNicknameSet(win::WPARAM, win::LPARAM);
  void OnShowRegister(win::WPARAM, win::LPARAM);
  void OnShowSettings(win::WPARAM, win::LPARAM);
  void OnShowAccountPage(win::WPARAM, win::LPARAM);
  void OnOpenCustomerService(win::WPARAM, win::LPARAM);
  void OnLogout(win::WPARAM, win::LPARAM);
  void OnShowLogin(win::WPARAM, win::LPARAM);
  void OnShowNickname(win::WPARAM, win::LPARAM);
  void OnInstallFinished(win::WPARAM, win::LPARAM);
  void OnUninstallFinished(win::WPARAM, win::LPARAM);
  void OnUserLoggedIn(win::WPARAM, win::LPARAM);
  void OnTrayNotify(win::WPARAM, win::LPARAM);
  void OnSelectGame(win::WPARAM, win::LPARAM);
  void OnGameStarted(win::WPARAM, win::LPARAM);
  void OnGameExitedMessage(win::WPARAM, win::LPARAM);
  void OnAddToDownloadCentre(win::WPARAM, win::LPARAM);
  void OnRunOrInstallGame(win::WPARAM, win::LPARAM);
  void OnRunOrInstallResultMessage(win::WPARAM, win::LPARAM);
  void OnGameUpdateChecked(win::WPARAM, win::LPARAM);
  void OnDownloadNoSpace(win::WPARAM, win::LPARAM);
  void OnInstallerNotStarted(win::WPARAM, win::LPARAM);
  void OnDownloadNotStarted(win::WPARAM, win::LPARAM);
  void OnDownloadRecordReady(win::WPARAM, win::LPARAM);
  void OnUserDataLoaded(win::WPARAM, win::LPARAM);
  void OnOpenGamePage(win::WPARAM, win::LPARAM);
  void OnWebLoginFinished(win::WPARAM, win::LPARAM);
  void OnOpenInMainBrowser(win::WPARAM, win::LPARAM);
  void OnViewGame(win::WPARAM, win::LPARAM);
  void OnCloseDownloadCentre(win::WPARAM, win::LPARAM);
  void OnShowAbout(win::WPARAM, win::LPARAM);
  void OnGameFilesDamaged(win::WPARAM, win::LPARAM);
  void OnQueryIsLogin(win::WPARAM, win::LPARAM);
  void OnQueryGameInstalled(win::WPARAM, win::LPARAM);
  void OnQueryAllInstalled(win::WPARAM, win::LPARAM);
  void OnQueryGameStatus(win::WPARAM, win::LPARAM);
  void OnQueryEnvironmentInstalled(win::WPARAM, win::LPARAM);
  void OnQueryHardwareConfig(win::WPARAM, win::LPARAM);
  void OnQueryGameBackground(win::WPARAM, win::LPARAM);
  void OnQueryGameName(win::WPARAM, win::LPARAM);
  void OnRunGame(win::WPARAM, win::LPARAM);
  void OnGameSettings(win::WPARAM, win::LPARAM);
  void OnOpenGameFolder(win::WPARAM, win::LPARAM);
  void OnUninstallGame(win::WPARAM, win::LPARAM);
  void OnCreateShortcut(win::WPARAM, win::LPARAM);
  void OnDownloadCountChanged(win::WPARAM, win::LPARAM);
  void OnGameTileMasks(win::WPARAM, win::LPARAM);
  void OnShowMessageCentre(win::WPARAM, win::LPARAM);
  void OnBrowserLoading(win::WPARAM, win::LPARAM);
  void OnShowPrerequisites(win::WPARAM, win::LPARAM);
  void OnShowCleanup(win::WPARAM, win::LPARAM);
  void OnShowGameTools(win::WPARAM, win::LPARAM);
  void OnInstallerDone(win::WPARAM, win::LPARAM);
  void OnGetUserInfo(win::WPARAM, win::LPARAM);
  void OnOpenAccountCentre(win::WPARAM, win::LPARAM);
  void OnOpenPasswordPage(win::WPARAM, win::LPARAM);
  void OnOpenPointsPage(win::WPARAM, win::LPARAM);
  void OnPageChangeTab(win::WPARAM, win::LPARAM);
  void OnShowNoTorrent(win::WPARAM, win::LPARAM);
  void OnDeleteGame(win::WPARAM, win::LPARAM);
  void OnRecentGamesChanged(win::WPARAM, win::LPARAM);
  void OnOpenDownloadCentre(win::WPARAM, win::LPARAM);
  void OnLoginRecord(win::WPARAM, win::LPARAM);
  void OnWindowRequestsDone(win::WPARAM, win::LPARAM);
  void OnDoubleClick(win::WPARAM, win::LPARAM);

  // The run-or-install workers still running; shared with them, so one that ends late
  // still finds it.
  struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
  };

  bool loginWindowOpen = false;
  bool registerWindowOpen = false;
  bool nickNameWindowOpen = false;
  std::string* nicknameOfOpenWindow = nullptr;
  // Command lines of second instances taken and not yet carried out, oldest first.
  std::deque<std::string> pendingCommandLines;
  TrayIcon trayIcon;
  bool isLoggedIn = false;
  CMenuManager menuManager;
  std::unique_ptr<IMainWindowPages> pages;
  games::ClientCore* clientCore;
  std::wstring windowClassName = L"VantoParvoloUIMainFrame";
  bool initialised = false;
  std::string sloganLink;
  std::size_t sloganIndex = 0;
  bool sloganListAsked = false;
  std::unique_ptr<NavigationHistory> history;
  int currentTab = 1;
  std::unique_ptr<webservices::TabUsageStats> tabUsage;
  webservices::StopwatchHandle stopwatch;
  int selectedTile = -1;
  // The game panel's buttons as last logged: game id and why each is off.
  std::string loggedPanelState;
  int listKind = -1;
  // The local list as it was when shown; the recent and bought lists are read live.
  std::vector<int> localGameIds;
  bool recentListShown = false;
  bool damagedNoticeAllowed = true;

  MainWindowServices services;
  std::shared_ptr<Workers> workers = std::make_shared<Workers>();
  bool exiting = false;
  bool splashClosed = false;
  bool firstShown = false;  // the window has been on show
  bool gameInfoLoaded = false;
  bool gameInfoCreated = false;
  bool mainViewCreated = false;
  // The window's own requests (user header, message mark, single-login check, news list);
  // their answers come back by WM_WINDOW_REQUESTS_DONE.
  WindowRequestQueue<CBoxMainWindow> requests{foundation::WM_WINDOW_REQUESTS_DONE};

  // Controls (null when the skin lacks one).
  ui::Control* topLayout = nullptr;
  ui::Control* middleLayout = nullptr;
  ui::Control* nogameMiddleLayout = nullptr;
  ui::Control* gameLayout = nullptr;
  ui::Control* areaLayout = nullptr;
  ui::Control* areaLayout2 = nullptr;
  ui::Control* GameListDemo = nullptr;
  ui::Control* loadimage = nullptr;
  ui::Option* tabOptions[5] = {};
  ui::Option* recentGameOption = nullptr;
  ui::Combo* searchType = nullptr;
  ui::Control* searchEdit = nullptr;
};

}  // namespace client_ui
