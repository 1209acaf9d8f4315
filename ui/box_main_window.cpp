/*
 * Runs the client's main window. InitWindow finds the skin's controls, hands the tile layout and
 * the window to the core, opens the start tab's page, adds the tray icon and schedules the first
 * show. Notify dispatches clicks by control name to tab switches, sign-in, game actions and
 * history. Pages are routed through ShowTabPage, which reads the shared state currentTab,
 * selectedTile and listKind; listKind chooses the game list that CurrentList returns. ShowLogin
 * and ShowRegister run modal windows, whose sign-in comes back through LoginHandOver as
 * WM_LOGIN_RECORD. ExitApplication tears everything down in a fixed order and ends the process.
 */
#include "ui/box_main_window.h"

#include <glog/logging.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cwchar>
#include <thread>

#include "browser/script_channel.h"
#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/main_window_messages.h"
#include "foundation/program_paths.h"
#include "foundation/query_helpers.h"
#include "foundation/registry_helpers.h"
#include "foundation/setting_store.h"
#include "foundation/shared_login_info.h"
#include "foundation/task_thread_pool.h"
#include "foundation/text_conversions.h"
#include "language/lingotta.h"
#include "platform/ui/canvas.h"
#include "platform/ui/container.h"
#include "platform/ui/display_loss.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "ui/account/login_worker.h"
#include "ui/browser_pages.h"
#include "ui/download_tip.h"
#include "ui/main_window_dialogs.h"
#include "ui/main_window_outside_messages.h"
#include "platform/ui/shell_notify_icon.h"
#include "webservices/service_urls.h"
#include "webservices/user_centre_requests.h"

namespace client_ui {
namespace {

// The array is indexed by the tab numbers that currentTab holds, so this order ties each option
// name to its tab number.
constexpr const wchar_t* kTabOptionNames[5] = {L"myGame", L"gameLibrary", L"news", L"Store", L"discussOp"};
// How often the splash windows are asked to close before the main window stops waiting.
constexpr int kSplashCloseAttempts = 50;
// How long the exit waits for a login worker still in its request.
constexpr std::chrono::seconds kLoginWorkersExitWait(10);

}  // namespace

void CloseSplashWindows() {
  // WM_CLOSE is only posted, so a splash window may still be found on the next pass. The loop
  // stops as soon as none is left, or after 50 attempts, when it logs a warning.
  for (int attempt = 0; attempt < kSplashCloseAttempts; ++attempt) {
    const win::HWND splash = win::FindWindowW(kSplashWindowClassName, nullptr);
    if (splash == nullptr) return;
    win::PostMessageW(splash, win::WM_CLOSE, 0, 0);
    std::this_thread::yield();
  }
  LOG(WARNING) << "the start-up splash window does not close";
}

std::string SiteUrl(const char* setting) { return webservices::ServiceUrl(setting); }

// Only three hooks are filled. The tray-icon, tray-removal and usage-report hooks stay empty, so
// AddTrayIcon and ExitApplication use their own built-in paths.
MainWindowServices DefaultMainWindowServices() {
  MainWindowServices services;
  services.releaseLoginSegment = [] {
    foundation::SharedLoginInfo::Instance().ReleaseSegment();
    foundation::RemoveSharedSegment(foundation::kLoginSegmentA);
  };
  services.terminateProcess = [](int code) {
    // _exit runs no exit handlers.
    browser::RemoveScriptChannelFolder();
    // The log is flushed by hand before the process ends, because buffered log lines would
    // otherwise be lost.
    google::FlushLogFiles(google::GLOG_INFO);
    ::_exit(code);
  };
  services.setSkinFolder = SetSkinResourcePath;
  return services;
}

void SetSkinResourcePath(const std::wstring& subFolder) {
  ui::PaintManager::SetResourcePath(foundation::GetCacheFolder() + subFolder);
}

// A null page set falls back to the browser pages. The listed URL prefixes go to the navigation
// history as exclusions: sign-in pages, per-user game pages and local files.
CBoxMainWindow::CBoxMainWindow(games::ClientCore* core, std::unique_ptr<IMainWindowPages> pageViews,
                               MainWindowServices windowServices)
    : pages(pageViews ? std::move(pageViews) : MakeBrowserPages()),
      clientCore(core),
      history(std::make_unique<NavigationHistory>()),
      tabUsage(std::make_unique<webservices::TabUsageStats>()),
      stopwatch(webservices::MakeStopwatch()),
      services(std::move(windowServices)) {
  const std::string catalogue = SiteUrl("GameCatalogueSiteUrl");
  const std::string login = SiteUrl("LoginSiteUrl");
  for (const std::string& prefix :
       {catalogue + "MyGame/NoGame?userid=", login + "LayerLogin/BoxLoginInfo.aspx?msg=",
        login + "LayerLogin/BoxLoginInCookie.aspx", catalogue + "MyGame/Play?userid=",
        catalogue + "MyGame/Imprower?userid=", catalogue + "MyGame/Install?userid=", std::string("file:///")})
    history->AddExcludedPrefix(prefix);
}

CBoxMainWindow::~CBoxMainWindow() {
  // Workers are waited for before the window goes; the window is destroyed only if its handle
  // still names a live window.
  WaitForWorkers();
  if (hwnd_ != nullptr && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
}

ui::UINT CBoxMainWindow::GetClassStyle() const {
  return ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS | win::CS_PUBLISHED;
}

void CBoxMainWindow::OnFinalMessage(win::HWND) {
  // Start-up owns the object; the message loop ends with the window, and so do the tips.
  DestroyDownloadTips();
  // The quit message ends RunMessageLoop with code 0.
  win::PostQuitMessage(0);
}

win::HWND CBoxMainWindow::CreateMainWindow() {
  const ui::DWORD style = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_MINIMIZEBOX | ui::WS_MAXIMIZEBOX;
  const win::HWND window = Create(nullptr, kMainWindowTitle, style, 0);
  if (window == nullptr) LOG(ERROR) << "main window: the window could not be made (skin MainFrameWnd.xml)";
  return window;
}

int CBoxMainWindow::RunMessageLoop() {
  win::MSG msg;
  int got = 0;
  // GetMessage returns -1 on error and 0 on WM_QUIT, so the loop runs only while real messages
  // arrive.
  while ((got = win::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    // A WM_CLOSE posted to the thread has no window to dispatch to, so it is taken as a request to
    // exit.
    if (msg.hwnd == nullptr && msg.message == win::WM_CLOSE) {
      ExitApplication();
      continue;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
  }
  // A lost display ended the loop (and every modal run before it): the exit road follows.
  if (got == 0 && static_cast<int>(msg.wParam) == ui::kDisplayLostQuitCode) ExitApplication();
  // After WM_QUIT the quit code is returned; after a GetMessage error, 0 is returned.
  return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

void CBoxMainWindow::FindControls() {
  ui::PaintManager& pm = GetPaintManager();
  topLayout = pm.FindControl(L"topLayout");
  middleLayout = pm.FindControl(L"middleLayout");
  nogameMiddleLayout = pm.FindControl(L"nogameMiddleLayout");
  gameLayout = pm.FindControl(L"gameLayout");
  areaLayout = pm.FindControl(L"areaLayout");
  areaLayout2 = pm.FindControl(L"areaLayout2");
  GameListDemo = pm.FindControl(L"GameListDemo");
  loadimage = pm.FindControl(L"loadimage");
  // Tab options missing from the skin stay null; SelectTabOption and InitWindow check for that
  // before use.
  for (int tab = 0; tab < 5; ++tab) tabOptions[tab] = pm.FindControlAs<ui::Option>(kTabOptionNames[tab]);
  recentGameOption = pm.FindControlAs<ui::Option>(L"recentGameOption");
  searchType = pm.FindControlAs<ui::Combo>(L"searchType");
  searchEdit = pm.FindControl(L"searchEdit");
  // The game search is the default kind.
  if (searchType != nullptr && searchType->GetCurSel() < 0) searchType->SelectItem(0);
}

void CBoxMainWindow::FilterMessagesFromOtherPrograms() {
  win::SetOtherProcessMessageFilter(hwnd_, &AcceptFromOtherProgram);
}

void CBoxMainWindow::InitWindow() {
  FilterMessagesFromOtherPrograms();
  // The request queue needs the window handle before anything posts to it, as ShowPoints does
  // after sign-in.
  requests.SetWindow(hwnd_);
  // 1. Controls.
  FindControls();
  SetVisible(Find(L"buttontest"), false);
  SetVisible(Find(L"edittest"), false);
  if (ui::Control* left = Find(L"leftArrow")) left->SetEnabled(false);
  if (ui::Control* right = Find(L"rightArrow")) right->SetEnabled(false);
  // 2. The tiles (none until the tile layout exists).
  clientCore->SetupGameLauncher(dynamic_cast<games::IGameTiles*>(GameListDemo));
  // 3.
  if (sloganLink.empty()) SetVisible(Find(L"BroadcastButton"), false);
  // 4. and 5.
  ShowLoadingFrame();
  StartTimers();
  win::SetTimer(hwnd_, TIMER_LOADING_SPINNER, 120);
  // 6.
  SetVisible(Find(L"updateButton"), false);
  SetVisible(Find(L"versionLabel"), false);
  if (middleLayout != nullptr) middleLayout->SetBkImage(L"file='middle.png'");
  // 7. and 8. The texts and the skin folder of the chosen language.
  ApplyLanguage();
  // 9. The core decides the start tab and page and takes over the URL commands.
  clientCore->AttachMainWindow(hwnd_);
  // 10.
  currentTab = clientCore->StartTab();
  // A start tab outside 0 to 4 selects no option but is still passed to the page creation below.
  if (currentTab >= 0 && currentTab < 5 && tabOptions[currentTab] != nullptr) tabOptions[currentTab]->Selected(true);
  SetVisible(gameLayout, currentTab == kTabMyGames);
  SetVisible(areaLayout, currentTab == kTabMyGames);
  SetVisible(areaLayout2, false);
  // 11.
  pages->CreateMainView(hwnd_, currentTab, clientCore->StartPageUrl());
  mainViewCreated = true;
  pages->DeleteLoginCookie();
  // 12.
  ShowRecentList();
  // INT_MAX stands for "no index", both when there is no launcher and when IndexOf does not find
  // the game; the first tile is used then.
  const int start = clientCore->Launcher() ? clientCore->Launcher()->IndexOf(clientCore->StartGameId()) : INT_MAX;
  selectedTile = start == INT_MAX ? 0 : start;
  // 13. Sign in by itself.
  if (!loginWindowOpen && foundation::SettingStore::Instance().Account().isAutoLogin) {
    CloseSplashWindows();
    win::PostMessageW(hwnd_, foundation::WM_SHOW_LOGIN, 1, 0);
  }
  // 14. The tray icon.
  AddTrayIcon();
  // 15.
  const bool autorun = clientCore->Options() && clientCore->Options()->autorun;
  // An autorun start hides the window, so the client starts in the tray.
  if (autorun) win::ShowWindow(hwnd_, win::SW_HIDE);
  // 16.-18.
  win::SendMessageW(hwnd_, foundation::WM_DOWNLOAD_COUNT_CHANGED, 0, 0);
  foundation::WriteBoxPathToRegistry();
  // The delayed first show: an outside splash window covers the start for 5 s, is closed, and
  // the window shows 500 ms later. Without one nothing covers the wait: the window shows as
  // soon as the loop runs (start-up has placed it by then).
  if (win::FindWindowW(kSplashWindowClassName, nullptr) != nullptr) {
    win::SetTimer(hwnd_, TIMER_FIRST_SHOW, 5000);
  } else {
    splashClosed = true;
    // A zero-delay timer fires on the first pass of the message loop.
    win::SetTimer(hwnd_, TIMER_FIRST_SHOW, 0);
  }
  initialised = true;
  LOG(INFO) << "main window ready: tab " << currentTab << " " << clientCore->StartPageUrl() << " game "
            << clientCore->StartGameId();
  google::FlushLogFiles(google::GLOG_INFO);
}

void CBoxMainWindow::ApplyLanguage() {
  ApplyLanguageTexts();
  ApplySkinFolder();
}

void CBoxMainWindow::ApplyLanguageTexts() {
  for (const auto& [id, name] : {std::pair{1006u, L"boxnametext"}, std::pair{1026u, L"languageType"}}) {
    wchar_t text[kLingottaTextCapacity] = {};
    // A failed lookup leaves the control's text unchanged and is only logged.
    if (CLingotta().Query(id, text)) {
      if (ui::Control* control = Find(name)) control->SetText(text);
    } else {
      LOG(WARNING) << "main window: text " << id << ": the string library of the language could not be loaded";
    }
  }
}

void CBoxMainWindow::ApplySkinFolder() {
  // Only the traditional language uses the skin2 folder; every other language uses skin.
  const std::wstring folder = CLingotta().GetLanguageType() == kLanguageTraditional ? L"skin2\\" : L"skin\\";
  if (services.setSkinFolder) services.setSkinFolder(folder);
}

void CBoxMainWindow::AddTrayIcon() {
  trayIcon.window = hwnd_;
  trayIcon.SetMenuOpener([this](win::HWND owner, ui::Point at) { OpenTrayMenu(owner, at); });
  // A hook, when present, replaces the shell icon entirely; the data below is then never filled.
  if (services.addTrayIcon) {
    services.addTrayIcon({hwnd_, foundation::WM_TRAY_NOTIFY, kMainWindowTitle});
    return;
  }
  ui::NOTIFYICONDATAW& data = trayIcon.data;
  data.hWnd = hwnd_;
  data.uID = 0;
  data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON;
  data.uCallbackMessage = foundation::WM_TRAY_NOTIFY;
  data.hIcon = ui::LoadIconFromPng(GetPaintManager().ResolveImage(L"tray_icon.png"));
  if (!ui::Shell_NotifyIconW(ui::NIM_ADD, &data)) LOG(WARNING) << "tray icon: it could not be added";
  // The second call changes only the tip. At most 127 characters are copied, which leaves room for
  // the terminator.
  data.uFlags = ui::NIF_TIP;
  std::wcsncpy(data.szTip, kMainWindowTitle, 127);
  ui::Shell_NotifyIconW(ui::NIM_MODIFY, &data);
}

void CBoxMainWindow::OpenTrayMenu(win::HWND owner, ui::Point at) {
  auto* menu = new CMyMenuWnd();
  // The menu is deleted here only when Init fails; otherwise it is left to run as created.
  if (!menu->Init(owner, at.x, at.y)) {
    delete menu;
    return;
  }
  menu->SetSize(90, 75);
  menu->AddItem(L"name=\"游戏库\" text=\"主界面\" height=\"25\"");
  menu->AddItem(L"name=\"设置\" text=\"设置\" height=\"25\" bkimage=\"file='basic_setup.png' dest='9,7,21,19' source='0,0,12,12'\"");
  menu->AddItem(L"name=\"退出\" text=\"退出\" height=\"25\" bkimage=\"file='quit.png' dest='9,7,21,19' source='0,0,12,12'\"");
}

// Clicks and other notifications.

void CBoxMainWindow::Notify(ui::Notification& notification) {
  ui::Control* sender = notification.sender;
  const std::wstring name = sender != nullptr ? sender->GetName() : std::wstring();
  // Return, menu and value-change notifications are handled and returned from first; everything
  // after this line is a click with a non-null sender.
  if (notification.type == ui::notify::kReturn) {
    if (sender != nullptr && sender == searchEdit && !searchEdit->GetText().empty()) Search();
    return;
  }
  if (notification.type == ui::notify::kMenu) {
    // rfind with position 0 is a starts-with test: any control whose name begins with "listbutton"
    // is a game tile.
    if (name.rfind(L"listbutton", 0) == 0) ShowMenuOfTile(notification);
    return;
  }
  if (notification.type == ui::notify::kValueChanged) {
    if (sender != nullptr && sender == GameListDemo) OnGameListChanged(notification.wParam);
    return;
  }
  if (notification.type != ui::notify::kClick || sender == nullptr) return;

  if (name == L"BackCloseButton") {
    OnCloseButton();
  } else if (name == L"BackMinButton") {
    SendMessage(ui::WM_SYSCOMMAND, ui::SC_MINIMIZE, 0);
  } else if (name == L"BackOptionButton") {
    menuManager.ShowMainMenu(kMainMenu, notification);
  } else if (name == L"LoginButton") {
    PostMessage(foundation::WM_SHOW_LOGIN, 0, 0);
  } else if (name == L"RegisterButton") {
    ShowRegister();
  } else if (name == L"SetNameButton") {
    OnShowNickname(0, 0);
  } else if (name == L"myGame") {
    SwitchTab(kTabMyGames);
  } else if (name == L"Store") {
    // The search type goes with the tab: item 1 for the shop, item 0 for the game library. Search
    // decides by the combo's text, not by this index.
    SetSearchType(1);
    SwitchTab(kTabShop);
  } else if (name == L"discussOp") {
    SwitchTab(kTabTopics);
  } else if (name == L"LoginUserNameButton" || name == L"LoginUserfaceBackButton") {
    OpenInMainBrowser(kTabGameLibrary, SiteUrl("AccountSiteUrl") + "MyBox/index.aspx");
    DeselectGameLibrary();
  } else if (name == L"enterGameButton") {
    if (const int id = SelectedGameId(); id != 0) {
      RunGame(id);
      PostMessage(foundation::WM_GAME_TILE_MASKS, 0, 0);
    }
  } else if (name == L"istallGameButton") {
    if (const int id = SelectedGameId(); id != 0) RunOrInstallGame(id, nullptr);
  } else if (name == L"gamesSet") {
    if (const int id = SelectedGameId(); id != 0) OnGameSettings(static_cast<win::WPARAM>(id), 0);
  } else if (name == L"setsButton") {
    PostMessage(foundation::WM_SHOW_SETTINGS, 0, 0);
  } else if (name == L"BroadcastButton") {
    // Only links that start with "http" are handed to the default browser.
    if (sloganLink.rfind("http", 0) == 0) pages->OpenInDefaultBrowser(sloganLink);
  } else if (name.rfind(L"listbutton", 0) == 0) {
    OnTileClicked(notification);
  } else if (name == L"messageButton") {
    OnShowMessageCentre(0, 0);
  } else if (name == L"downloadManager" || name == L"statusButton") {
    if (clientCore->Centre()) clientCore->Centre()->ShowWindow(hwnd_);
  } else if (name == L"gameLibrary") {
    SetSearchType(0);
    SwitchTab(kTabGameLibrary);
  } else if (name == L"gotoGameLibary") {
    SetSearchType(0);
    SelectTabOption(kTabGameLibrary);
    SwitchTab(kTabGameLibrary);
  } else if (name == L"nogamesLabel") {
    SelectTabOption(kTabGameLibrary);
    SwitchTab(kTabGameLibrary);
  } else if (name == L"reload") {
    if (ui::Control* edit = Find(L"textEdit"); edit != nullptr && !edit->GetText().empty())
      pages->LoadMainPage(kTabGameLibrary, foundation::WideToUtf8(edit->GetText()));
  } else if (name == L"logout") {
    Logout();
  } else if (name == L"leftArrow") {
    const NavigationEntry entry = history->Back();
    if (!entry.IsEmpty()) ShowHistoryEntry(entry);
    UpdateHistoryArrows();
  } else if (name == L"rightArrow") {
    const NavigationEntry entry = history->Forward();
    if (!entry.IsEmpty()) ShowHistoryEntry(entry);
    UpdateHistoryArrows();
  } else if (name == L"feedbackButton") {
    OpenFeedbackWindow(hwnd_);
  } else if (name == L"buttontest") {
    PostMessage(foundation::WM_INSTALLER_DONE, 0, 0);
  } else if (name == L"integralLabel") {
    OpenInMainBrowser(kTabGameLibrary, SiteUrl("PointsSiteUrl") + "MyBox/integal.aspx");
    DeselectGameLibrary();
  } else if (name == L"recentGameOption" || name == L"localGameOption" || name == L"buyGameOption") {
    if (name == L"recentGameOption") ShowRecentList();
    else if (name == L"localGameOption") ShowLocalList();
    else ShowBoughtList();
  } else if (name == L"searchButton") {
    Search();
  } else if (name == L"maxButton") {
    ToggleMaximise();
  } else if (name == L"cloudArchive") {
    // Signed out, the click opens the login window instead.
    if (!isLoggedIn) {
      PostMessage(foundation::WM_SHOW_LOGIN, 0, 0);
    } else if (games::GameInfo* game = SelectedGame(); game != nullptr) {
      games::GameInfo copy;
      {
        // The record is copied under the lock, so the checks and the cloud-save window work on a
        // copy that a worker cannot change underneath them.
        auto lock = games::LockRecords();
        copy = *game;
      }
      if (copy.uploadAuthority == 0)
        LOG(INFO) << "cloud saves: game " << copy.id << " does not allow them";
      else if (!copy.IsInstalled())
        LOG(INFO) << "cloud saves: game " << copy.id << " is not installed";
      else
        OpenCloudSaveWindow(hwnd_, copy, clientCore->User().userIdEncoded,
                            foundation::WideToAnsi(foundation::GetCacheFolder()));
    }
  } else if (name == L"news") {
    SwitchTab(kTabNews);
  } else if (name == L"noTorrentButton") {
    SelectTabOption(kTabGameLibrary);
    // With no game selected the URL ends at "gameid=".
    std::string url = SiteUrl("GameCatalogueSiteUrl") + "Detail/GameDetail?gameid=";
    if (const int id = SelectedGameId(); id != 0) url += std::to_string(id);
    ShowTabPage(kTabGameLibrary, url);
  }
}

void CBoxMainWindow::ShowMenuOfTile(ui::Notification& notification) {
  // The tile's game id is kept in the parent's user data; text that is not a number parses as 0.
  const ui::Control* tile = notification.sender->GetParent();
  if (tile == nullptr) return;
  const int id = std::atoi(foundation::WideToUtf8(tile->GetUserData()).c_str());
  int launchType = 0;
  int status = 0;
  {
    // Only the two fields are read under the registry lock, and the lock is released before any
    // menu opens.
    auto lock = clientCore->Registry().Lock();
    const games::GameInfo* game = clientCore->Registry().FindGame(id);
    if (game == nullptr) return;
    launchType = game->launchType;
    status = game->status;
  }
  // Games of any launch type other than 1 or 2 get no context menu.
  if (launchType != 1 && launchType != 2) return;
  switch (status) {
    case games::kStatusInstalled:
    case games::kStatusInstalledOther:
      menuManager.ShowGameMenu(kGameMenu, notification);
      break;
    case games::kStatusNotInstalled:
    case games::kStatusDownloading:
    case games::kStatusInstalling:
      // Games that are not installed, or are downloading or installing, get the delete menu only
      // when the recent list is showing.
      if (recentGameOption != nullptr && recentGameOption->IsSelected())
        menuManager.ShowDeleteMenu(kDeleteMenu, notification);
      break;
    default:
      break;
  }
}

void CBoxMainWindow::SelectTabOption(int tab) {
  if (tab >= 0 && tab < 5 && tabOptions[tab] != nullptr) tabOptions[tab]->Selected(true);
}

void CBoxMainWindow::DeselectGameLibrary() {
  if (tabOptions[kTabGameLibrary] != nullptr) tabOptions[kTabGameLibrary]->Selected(false);
}

void CBoxMainWindow::SetSearchType(int item) {
  if (searchType != nullptr) searchType->SelectItem(item);
}

void CBoxMainWindow::Search() {
  if (searchType == nullptr || searchEdit == nullptr) return;
  const std::string query = foundation::UrlEncode(foundation::WideToUtf8(searchEdit->GetText()));
  if (searchType->GetText() == L"游戏")
    OpenInMainBrowser(kTabGameLibrary, SiteUrl("GameCatalogueSiteUrl") + "Search/SearchGame?gamename=" + query);
  else
    OpenInMainBrowser(kTabShop, SiteUrl("ShopSiteUrl") + "Shop/SearchGoods.aspx?gName=" + query);
}

void CBoxMainWindow::ToggleMaximise() {
  // The window's own state decides: a window manager may have maximised or restored it.
  if (win::IsZoomed(hwnd_) || win::IsIconic(hwnd_)) win::ShowWindow(hwnd_, win::SW_RESTORE);
  else win::ShowWindow(hwnd_, win::SW_SHOWMAXIMIZED);
  ShowMaximiseButtonState();
}

void CBoxMainWindow::ShowMaximiseButtonState() {
  ui::Control* button = Find(L"maxButton");
  if (button == nullptr || win::IsIconic(hwnd_)) return;
  const wchar_t* picture = win::IsZoomed(hwnd_) ? L"max2.png" : L"max1.png";
  // The button's picture is a strip of 24-pixel frames: normal at 0–24, hot at 24–48 and pushed at
  // 48–72.
  const std::wstring file = std::wstring(L"file='") + picture + L"' source='0,";
  button->SetAttribute(L"normalimage", file + L"0,24,24'");
  button->SetAttribute(L"hotimage", file + L"24,24,48'");
  button->SetAttribute(L"pushedimage", file + L"48,24,72'");
}

// Tabs.

games::GameInfo* CBoxMainWindow::SelectedGame() {
  // The list is a fresh copy; a selectedTile outside it, including -1, gives null.
  const std::vector<int> list = CurrentList();
  if (selectedTile < 0 || selectedTile >= static_cast<int>(list.size())) return nullptr;
  return clientCore->Registry().FindGame(list[static_cast<std::size_t>(selectedTile)]);
}

int CBoxMainWindow::SelectedGameId() {
  const games::GameInfo* game = SelectedGame();
  if (game == nullptr) return 0;
  auto lock = clientCore->Registry().Lock();  // a worker may replace the record meanwhile
  return game->id;
}

std::string CBoxMainWindow::GetTabUrl(int tab) {
  const int id = SelectedGameId();
  switch (tab) {
    case kTabMyGames:
      // With no selected game the My Games tab has no URL, and ShowTabPage then stops before
      // loading a page.
      if (id == 0) return {};
      return SiteUrl("LauncherPageSiteUrl") + "launcherhtml/launcher_" + std::to_string(id) + ".html";
    case kTabGameLibrary:
      return SiteUrl("GameCatalogueSiteUrl") + "/Html/HomePage/HomePageHtml/homepage.html";
    case kTabNews:
      return SiteUrl("GameCatalogueSiteUrl") + "News/NewsListDJ";
    case kTabShop:
      // Any language other than simplified gets the Hong Kong shop.
      return SiteUrl(CLingotta().GetLanguageType() != kLanguageSimplified ? "HongKongShopSiteUrl" : "ShopSiteUrl");
    case kTabTopics: {
      std::string url = SiteUrl("TopicsPageUrl");
      if (id != 0) url += "?game_id=" + std::to_string(id);
      return url;
    }
    default:
      return {};
  }
}

void CBoxMainWindow::SwitchTab(int tab) { ShowTabPage(tab, GetTabUrl(tab)); }

std::vector<int> CBoxMainWindow::CurrentList() const {
  const auto& management = clientCore->Management();
  // listKind 0 means the recent games, 1 the local games and 2 the bought games; any other value
  // gives an empty list.
  switch (listKind) {
    case 0:
      return management ? management->RecentGames() : std::vector<int>{};
    case 1:
      return localGameIds;
    case 2:
      return management ? management->ShopGameIds() : std::vector<int>{};
    default:
      return {};
  }
}

void CBoxMainWindow::ShowTabPage(int tab, const std::string& url) {
  if (tab < 0 || tab > kTabTopics) {
    LOG(WARNING) << "main window: no tab " << tab;
    return;
  }
  // 1.
  tabUsage->SwitchTab(static_cast<unsigned>(tab));
  const int previous = currentTab;
  currentTab = tab;
  SetVisible(middleLayout, true);
  SetVisible(nogameMiddleLayout, false);
  pages->ShowMainView(false);
  // 2.
  if (tab == kTabMyGames) {
    // A selection of -1 would make SelectedGame fail, so the first tile is taken before the list
    // checks.
    if (selectedTile == -1) selectedTile = 0;
    const std::vector<int> recent =
        clientCore->Management() ? clientCore->Management()->RecentGames() : std::vector<int>{};
    // Without recent games the no-games page replaces the middle layout, and no page is loaded.
    if (recent.empty()) {
      SetVisible(nogameMiddleLayout, true);
      SetVisible(middleLayout, false);
      ShowNoGamesPage();
      return;
    }
    // The recent list is rebuilt when the tab is entered from another tab or already shows the
    // recent games; a local or bought list chosen within the tab is kept.
    if (previous != kTabMyGames || listKind == 0) ShowRecentList();
    // No tile selected, or one past the list's end: the first game. The tiles of a changed
    // list show no selection until here.
    if (selectedTile < 0 || selectedTile >= static_cast<int>(CurrentList().size())) selectedTile = 0;
    SelectTileAt(selectedTile);
    if (SelectedGame() == nullptr) {
      SetVisible(gameLayout, true);
      ShowNoGamesPage();
      return;
    }
    RefreshGamePanel();
    ShowGameVersion(SelectedGameId());
  }
  // 3.
  if (topLayout != nullptr) topLayout->SetBkImage(tab == kTabShop ? L"file='shoptop.png'" : L"file='bkgroundtop.png'");
  // 4.
  SetVisible(gameLayout, tab == kTabMyGames);
  SetVisible(areaLayout, tab == kTabMyGames);
  SetVisible(areaLayout2, false);
  if (tab == kTabMyGames && loadimage != nullptr) loadimage->SetBkImage(L"");
  // 5.
  if (url.empty()) return;
  if (tab != kTabMyGames) {
    pages->ShowGameInfoView(false);
    pages->ShowMainView(true);
    pages->FocusMainView();
    pages->LoadMainPage(tab, url);
  } else {
    pages->ShowMainView(false);
    pages->SetMainTab(kTabMyGames);
    pages->LoadGameInfo(hwnd_, url);
    pages->ShowGameInfoView(true);
    // The game page counts as not yet loaded until the flag is set again elsewhere.
    gameInfoLoaded = false;
  }
}

void CBoxMainWindow::OpenInMainBrowser(int tab, const std::string& url) {
  if (tab < 0 || tab > kTabTopics) {
    LOG(WARNING) << "main window: a page for tab " << tab << " is not opened";
    return;
  }
  // Unlike SwitchTab, this also selects the tab option and loads the given URL instead of the
  // tab's own.
  currentTab = tab;
  SelectTabOption(tab);
  ShowTabPage(tab, url);
}

// Sign-in and sign-out.

void CBoxMainWindow::ShowLogin(int autoLogin) {
  if (loginWindowOpen) return;
  // Open through the register window too: the login request it posts as it closes finds the
  // login window open.
  loginWindowOpen = true;
  // OpenLoginWindow runs modally; the sign-in record reaches OnLoginCallback through the hand-over
  // while it is still open.
  const LoginWindowResult result = OpenLoginWindow(hwnd_, autoLogin == 1, LoginHandOver(hwnd_));
  // The register window runs while loginWindowOpen is still true, so a login request it posts
  // while closing is ignored here.
  if (result.registerRequested) ShowRegister();
  loginWindowOpen = false;
  // After a register run, ShowRegister has already updated isLoggedIn and sent the follow-up
  // message.
  if (result.registerRequested) return;
  // Status 1 is the signed-in state throughout this file.
  isLoggedIn = clientCore->User().status == 1;
  if (isLoggedIn) PostMessage(foundation::WM_USER_LOGGED_IN, 0, 0);
}

void CBoxMainWindow::ShowRegister() {
  if (registerWindowOpen) return;
  registerWindowOpen = true;
  const RegisterWindowResult result = OpenRegisterWindow(hwnd_);
  registerWindowOpen = false;
  // A cancelled or failed registration leaves everything as it was.
  if (!result.registered) return;
  foundation::AccountSetting account;
  account.userName = foundation::AnsiToWide(result.registeredAccount);
  // The password saved here is the MD5 hex digest the register window stored, and auto-login stays
  // off.
  account.passWord = foundation::AnsiToWide(result.registeredPassword);
  account.isRemeberMe = true;
  account.isAutoLogin = false;
  foundation::SettingStore::Instance().SaveAccount(account);
  // One login window at a time: the register window's login request waits behind this one.
  // Its sign-in is handed over whole, the pages' web sign-in included, as any other.
  const bool loginWasOpen = loginWindowOpen;
  loginWindowOpen = true;
  OpenLoginWindow(hwnd_, false, LoginHandOver(hwnd_));
  loginWindowOpen = loginWasOpen;
  isLoggedIn = clientCore->User().status == 1;
  // The message is sent, so its handler runs before ShowRegister returns.
  SendMessage(isLoggedIn ? foundation::WM_USER_LOGGED_IN : foundation::WM_SHOW_LOGIN, 0, 0);
}

LoginCallback LoginHandOver(win::HWND mainWindow) {
  // The record is applied on the main thread before the login window goes on.
  return [mainWindow](const UserRecord& user) {
    // SendMessage blocks the calling thread until the main thread has handled the message, so the
    // pointer to the caller's user record stays valid for the whole handling.
    win::SendMessageW(mainWindow, foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
  };
}

void CBoxMainWindow::OnLoginCallback(const UserRecord& user) {
  // The record is copied into the core before OnUserLogin runs, so the core sees the new user.
  clientCore->User() = user;
  clientCore->OnUserLogin();
  pages->LoadLoginPage(user.userId, user.password);
  pages->SetMainUserId(user.userIdEncoded);
  // The account's language, then the skin of that language.
  if (user.userType == 0 || user.userType == 1) CLingotta().ChangeLanguage(kLanguageSimplified);
  else if (user.userType == 2) CLingotta().ChangeLanguage(kLanguageTraditional);
  // The skin folder is applied after the language change because it reads the language type.
  ApplySkinFolder();
  CheckMessages();
  ApplyLanguageTexts();
}

std::wstring DisplayName(const UserRecord& user) {
  if (!user.nickname.empty()) return foundation::AnsiToWide(user.nickname);
  if (!user.email.empty()) {
    const std::wstring email = foundation::AnsiToWide(user.email);
    return L"用户..." + (email.size() > 7 ? email.substr(7, 10) : std::wstring());
  }
  // Only the first three digits of a phone number are shown: "13812345678" gives "138".
  if (!user.cellphone.empty()) return L"用户..." + foundation::AnsiToWide(user.cellphone.substr(0, 3));
  return {};
}

void CBoxMainWindow::SetVipMark() {
  if (ui::Control* vip = Find(L"vipLabel")) {
    vip->SetVisible(true);
    vip->SetBkImage(clientCore->User().vip >= 1 ? L"file='vip.png'" : L"file='novip.png'");
  }
}

void CBoxMainWindow::ShowPoints() {
  if (ui::Control* count = Find(L"integralCount")) count->SetVisible(true);
  // The points query runs on a worker. The step it returns runs on the window with the user id
  // that was captured at the start.
  requests.Post([userId = clientCore->User().userIdEncoded]() -> WindowRequestQueue<CBoxMainWindow>::Step {
    const int points = webservices::GetUserPoints(userId);
    return [userId, points](CBoxMainWindow& window) { window.ShowPointsText(userId, points); };
  });
}

void CBoxMainWindow::ShowPointsText(const std::string& userId, int points) {
  // A reply that arrives after sign-out, after another sign-in or during exit is dropped.
  if (!StillSignedInAs(userId)) return;
  if (ui::Control* count = Find(L"integralCount")) {
    count->SetVisible(true);
    count->SetText(std::to_wstring(points));
  }
}

bool CBoxMainWindow::StillSignedInAs(const std::string& userId) const {
  // The record is replaced at sign-out and at the next sign-in.
  return !exiting && clientCore->User().userIdEncoded == userId;
}

void CBoxMainWindow::OnLoggedIn() {
  const UserRecord& user = clientCore->User();
  SetVisible(Find(L"LoginButton"), false);
  SetVisible(Find(L"RegisterButton"), false);
  SetVisible(Find(L"sloganLabel"), false);
  const std::wstring name = DisplayName(user);
  if (ui::Control* nameButton = Find(L"LoginUserNameButton")) {
    nameButton->SetVisible(true);
    nameButton->SetText(name);
    const ui::Size size = ui::Canvas::MeasureText(name, GetPaintManager().GetFont(-1));
    // The button is sized from the measured text: a name 200 pixels wide gets 200 × 0.9 + 10 =
    // 190.
    nameButton->SetFixedWidth(static_cast<int>(size.cx * 0.9 + 10));
  }
  // A user without a nickname is offered to set one.
  SetVisible(Find(L"SetNameButton"), user.nickname.empty());
  SetVisible(Find(L"integralLabel"), true);
  // The last user's points are not shown while this user's are on their way.
  if (ui::Control* count = Find(L"integralCount")) count->SetText(L"");
  if (ui::Control* level = Find(L"levelLabel")) {
    level->SetVisible(true);
    level->SetText(L"LV" + std::to_wstring(user.level));
  }
  ShowPoints();
  SetVipMark();
  foundation::SharedLoginInfo::Instance().Write(user.loginName, user.userIdEncoded, user.password);
  SetVisible(Find(L"UnloginUserfaceButton"), false);
  if (ui::Control* face = Find(L"LoginUserfaceBackButton")) {
    face->SetVisible(true);
    if (!user.headImage.empty()) face->SetBkImage(user.headImage);
  }
  SetVisible(Find(L"logout"), true);
  // When the My Games tab is showing, it is rebuilt so the new user's recent games appear.
  if (currentTab == kTabMyGames && selectedTile >= 0) {
    ShowRecentList();
    SwitchTab(kTabMyGames);
  }
  if (clientCore->Centre()) clientCore->Centre()->SetVipUser(user.vip > 0);
  WriteMarkerFile(user.userIdEncoded);
}

void CBoxMainWindow::ResetUserHeader() {
  for (const wchar_t* shown : {L"LoginButton", L"RegisterButton", L"sloganLabel", L"UnloginUserfaceButton"})
    SetVisible(Find(shown), true);
  for (const wchar_t* hidden :
       {L"LoginUserNameButton", L"SetNameLabel", L"SetNameButton", L"integralLabel", L"integralCount", L"logout",
        L"messageButton", L"moremessage", L"messageName", L"LoginUserfaceBackButton", L"levelLabel", L"vipLabel"})
    SetVisible(Find(hidden), false);
}

void CBoxMainWindow::Logout() {
  if (clientCore->User().status == 1) LOG(INFO) << "signed out: user " << clientCore->User().userId;
  // Replacing the record makes StillSignedInAs false for points replies that are still pending.
  clientCore->User() = UserRecord();
  clientCore->ClearUserId();
  isLoggedIn = clientCore->User().status == 1;
  pages->DeleteLoginCookie();
  // Sign-out always lands on the game library tab, with its home page when GetTabUrl gives one.
  tabUsage->SwitchTab(kTabGameLibrary);
  currentTab = kTabGameLibrary;
  SetVisible(middleLayout, true);
  SetVisible(nogameMiddleLayout, false);
  pages->ShowMainView(false);
  // The last user's game page goes with the my-games area.
  pages->ShowGameInfoView(false);
  if (topLayout != nullptr) topLayout->SetBkImage(L"file='bkgroundtop.png'");
  SetVisible(gameLayout, false);
  SetVisible(areaLayout, false);
  SetVisible(areaLayout2, false);
  const std::string home = GetTabUrl(kTabGameLibrary);
  if (!home.empty()) {
    pages->ShowMainView(true);
    pages->FocusMainView();
    pages->LoadMainPage(kTabGameLibrary, home);
  }
  SelectTabOption(kTabGameLibrary);
  // Nor are the last user's bought games and VIP downloads kept for whoever comes next.
  if (clientCore->Management()) clientCore->Management()->SetShopGameIds({});
  if (clientCore->Centre()) clientCore->Centre()->SetVipUser(false);
  foundation::SharedLoginInfo::Instance().Clear();
  ResetUserHeader();
  DeleteMarkerFile();
}

void CBoxMainWindow::WriteMarkerFile(const std::string& userId) {
  // The marker file "z" in the program folder holds the encoded user id; Logout and
  // ExitApplication delete it.
  if (!foundation::WriteStringToFile(foundation::GetProgramFolderA() + "z", userId))
    LOG(WARNING) << "the marker file of the signed-in user could not be written";
}

void CBoxMainWindow::DeleteMarkerFile() { win::DeleteFile(foundation::GetProgramFolderW() + L"z"); }

// Close and exit.

void CBoxMainWindow::OnCloseButton() {
  // Setting 1 exits and setting 2 hides the window; any other value leaves the window as it is.
  switch (foundation::SettingStore::Instance().Basic().cliclCloseButton) {
    case 1:
      ExitApplication();
      break;
    case 2:
      win::ShowWindow(hwnd_, win::SW_HIDE);
      break;
    default:
      break;
  }
}

void CBoxMainWindow::ExitApplication() {
  // The flag makes repeated exit requests return early; it also makes StillSignedInAs fail, so
  // late points replies are dropped.
  if (exiting) return;
  exiting = true;
  LOG(INFO) << "exit";
  win::ShowWindow(hwnd_, win::SW_HIDE);
  DestroyDownloadTips();
  DeleteMarkerFile();
  foundation::SharedLoginInfo::Instance().Clear();
  // A run-or-install or login worker still in its request would outlive the core and libcurl.
  WaitForWorkers();
  WaitForLoginWorkersServing(kLoginWorkersExitWait);
  if (services.removeTrayIcon) services.removeTrayIcon();
  else ui::Shell_NotifyIconW(ui::NIM_DELETE, &trayIcon.data);
  trayIcon.window = nullptr;
  // The core releases the game management (which stores the tasks) before the downloaders
  // and the engine go.
  clientCore->Shutdown();
  // The user record is read after Shutdown, for the usage report.
  const UserRecord& user = clientCore->User();
  if (services.reportUsage) services.reportUsage(user.userIdEncoded, user.password);
  else tabUsage->Report(user.userIdEncoded, user.password);
  if (services.releaseLoginSegment) services.releaseLoginSegment();
  // The default hook ends the process with _exit and never returns; without a hook the function
  // returns here.
  if (services.terminateProcess) services.terminateProcess(0);
}

}  // namespace client_ui
