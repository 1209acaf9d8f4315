// The "my games" tab of the main window: the three lists as tiles, the selection, the panel of
// the selected game and the no-games page.
#include <glog/logging.h>

#include <cstdio>
#include <cwchar>

#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "games/game_update.h"
#include "platform/win/file_system.h"
#include "ui/box_main_window.h"
#include "ui/hot_button.h"

namespace client_ui {
namespace {

// The prefix of tile option names, which TileIndexOf looks for ahead of the index.
constexpr wchar_t kTileOptionPrefix[] = L"listbutton";

// The index in a tile option's name, -1 when the name has none.
int TileIndexOf(const std::wstring& name) {
  const std::size_t at = name.find(kTileOptionPrefix);
  if (at == std::wstring::npos) return -1;
  const std::wstring digits = name.substr(at + std::wcslen(kTileOptionPrefix));
  // Everything after the first prefix must be one to six decimal digits: "listbutton12" gives 12,
  // while "listbutton", "listbutton1a" or a seven-digit tail give -1. The six-digit cap keeps the
  // value within int before wcstol converts it.
  if (digits.empty() || digits.size() > 6 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) return -1;
  return static_cast<int>(std::wcstol(digits.c_str(), nullptr, 10));
}

// Why a panel button of the game is off ("" when it is on).
std::string SettingsOffReason(const games::GameInfo& record) {
  // Settings are on only when configExePath is set and InstalledFile resolves it to an existing
  // file that is not a folder; the two failures give different reasons.
  if (record.configExePath.empty()) return "the game has no settings program";
  const std::wstring config = record.InstalledFile(record.configExePath);
  if (config.empty() || !win::PathExists(config) || win::IsExistingFolder(config))
    return "its settings program " + foundation::WideToUtf8(record.configExePath) + " is not installed";
  return "";
}

std::string CloudOffReason(const games::GameInfo& record) {
  // Cloud saves need a nonzero uploadAuthority and any status other than not installed.
  if (record.uploadAuthority == 0) return "the game does not allow cloud saves";
  if (record.status == games::kStatusNotInstalled) return "the game is not installed";
  return "";
}

}  // namespace

// Builds the main window's own skin classes by name; the GameLayout gets the core's game registry,
// and other names give null.
std::unique_ptr<ui::Control> CBoxMainWindow::CreateControl(std::wstring_view class_name) {
  if (class_name == L"HotButton") return std::make_unique<CHotButton>();
  if (class_name == L"GameLayout") return std::make_unique<CGameLayout>(&clientCore->Registry());
  return nullptr;
}

// Tiles is null when GameListDemo is not a CGameLayout, which is why each caller checks the
// result.
CGameLayout* CBoxMainWindow::Tiles() const { return dynamic_cast<CGameLayout*>(GameListDemo); }

void CBoxMainWindow::SelectTileAt(int index) {
  // The index is stored before the layout is looked up, so it is kept even when there is no tile
  // layout.
  selectedTile = index;
  if (CGameLayout* tiles = Tiles()) tiles->SelectTile(index);
}

void CBoxMainWindow::ShowList(int kind, std::vector<int> ids) {
  // kind indexes this array, with 0 for recent, 1 for local and 2 for bought games, the same
  // numbers the three Show*List methods put in listKind.
  static constexpr const wchar_t* kListOptions[3] = {L"recentGameOption", L"localGameOption", L"buyGameOption"};
  if (auto* option = GetPaintManager().FindControlAs<ui::Option>(kListOptions[kind])) option->Selected(true);
  listKind = kind;
  // Only the local list's ids are kept in localGameIds.
  if (kind == 1) localGameIds = ids;
  if (CGameLayout* tiles = Tiles()) tiles->SetList(ids);
  // A newly shown list always starts with its first tile selected.
  selectedTile = 0;
  if (CGameLayout* tiles = Tiles()) tiles->SelectTile(0);
}

void CBoxMainWindow::ShowRecentList() {
  // Each Show*List returns early when its list is already shown, so a repeated click neither
  // reloads the ids nor switches tab.
  if (listKind == 0) return;
  const auto& management = clientCore->Management();
  // With no management object, the list is shown empty.
  ShowList(0, management ? management->RecentGames() : std::vector<int>{});
  // The first time the recent list is shown, only the list is filled; the tab switch and the
  // version display happen from the second time on.
  if (!recentListShown) {
    recentListShown = true;
    return;
  }
  SwitchTab(kTabMyGames);
  ShowGameVersion(SelectedGameId());
}

void CBoxMainWindow::ShowLocalList() {
  if (listKind == 1) return;
  const auto& management = clientCore->Management();
  ShowList(1, management ? management->GetInstalledGameIds() : std::vector<int>{});
  SwitchTab(kTabMyGames);
  ShowGameVersion(SelectedGameId());
}

void CBoxMainWindow::ShowBoughtList() {
  if (listKind == 2) return;
  const auto& management = clientCore->Management();
  ShowList(2, management ? management->ShopGameIds() : std::vector<int>{});
  SwitchTab(kTabMyGames);
  ShowGameVersion(SelectedGameId());
}

void CBoxMainWindow::OnTileClicked(ui::Notification& notification) {
  // A null sender, or a name with no tile index, passes -1 to SelectTileAt.
  SelectTileAt(TileIndexOf(notification.sender != nullptr ? notification.sender->GetName() : std::wstring()));
  // The panel and the version are refreshed only when the selection gives a nonzero game id, but
  // the my-games page is shown either way.
  if (const int id = SelectedGameId(); id != 0) {
    RefreshGamePanel();
    ShowGameVersion(id);
  }
  ShowTabPage(kTabMyGames, GetTabUrl(kTabMyGames));
}

void CBoxMainWindow::OnTileDoubleClicked(ui::Point point) {
  ui::Control* control = GetPaintManager().FindControl(point);
  // Only a double-click on a control whose name carries a tile index is handled.
  if (control == nullptr || TileIndexOf(control->GetName()) < 0) return;
  // The game of the tile itself: its index may be behind a change of the list.
  const int id = CGameLayout::TileGameId(control->GetParent());
  // A zero id, or an id the registry does not know, is logged and ignored.
  if (id == 0 || clientCore->Registry().FindGame(id) == nullptr) {
    LOG(INFO) << "game tile: double-click on a tile without a known game";
    return;
  }
  LOG(INFO) << "game tile: double-click runs or installs game " << id;
  RunOrInstallGame(id, nullptr);
}

void CBoxMainWindow::OnDoubleClick(win::WPARAM, win::LPARAM lparam) {
  // The point's coordinates are unpacked from lparam for hit-testing.
  OnTileDoubleClicked({ui::PointParamX(lparam), ui::PointParamY(lparam)});
}

void CBoxMainWindow::OnGameListChanged(ui::NotifyWParam what) {
  // 1 hides the tiles and shows the no-games label, and 2 does the reverse. 0 shows the middle
  // layout and hides the main browser view, but only while the my-games tab is selected. Any other
  // value does nothing.
  switch (what) {
    case 1:
      SetVisible(GameListDemo, false);
      SetVisible(Find(L"nogamesLabel"), true);
      break;
    case 2:
      SetVisible(GameListDemo, true);
      SetVisible(Find(L"nogamesLabel"), false);
      break;
    case 0:
      if (tabOptions[kTabMyGames] != nullptr && tabOptions[kTabMyGames]->IsSelected()) {
        SetVisible(middleLayout, true);
        SetVisible(nogameMiddleLayout, false);
        pages->ShowMainView(false);
      }
      break;
    default:
      break;
  }
}

void CBoxMainWindow::RefreshGamePanel() {
  games::GameInfo* game = SelectedGame();
  // The layout's masks are refreshed even when no game is selected.
  if (CGameLayout* tiles = Tiles()) tiles->RefreshMasks();
  if (game == nullptr) return;
  games::GameInfo record;
  {
    // The game is copied under the registry lock, so the rest of the method works on a snapshot
    // rather than on the locked entry.
    auto lock = clientCore->Registry().Lock();
    record = *game;
  }
  const std::string settingsOff = SettingsOffReason(record), cloudOff = CloudOffReason(record);
  if (ui::Control* settings = Find(L"gamesSet")) settings->SetEnabled(settingsOff.empty());
  if (ui::Control* cloud = Find(L"cloudArchive")) cloud->SetEnabled(cloudOff.empty());
  // The panel is refreshed every two seconds: a reason is logged when it changes.
  const std::string panelState = std::to_string(record.id) + "|" + settingsOff + "|" + cloudOff;
  if (panelState != loggedPanelState) {
    loggedPanelState = panelState;
    if (!settingsOff.empty()) LOG(INFO) << "game " << record.id << ": 游戏设置 is off: " << settingsOff;
    if (!cloudOff.empty()) LOG(INFO) << "game " << record.id << ": 云存档 is off: " << cloudOff;
  }
  // Without a torrent URL, the window is told to show its no-torrent state, and neither the
  // launcher panel nor the download status is touched.
  if (record.torrentUrl.empty()) {
    SendMessage(foundation::WM_SHOW_NO_TORRENT, 0, 0);
    return;
  }
  // Launch types 1 and 2 get the launcher panel, and the type also picks how the run image is set.
  if (record.launchType == 1 || record.launchType == 2) ShowLauncherPanel(record, record.launchType);
  const std::shared_ptr<games::DownloadTaskInfo> task = clientCore->FindTaskOfGame(record.id);
  // Without a download task, the panel stays as ShowLauncherPanel left it.
  if (!task) return;
  ui::Control* status = Find(L"statusButton");
  if (task->taskStatus == games::kTaskQueued || task->taskStatus == games::kTaskPaused) {
    if (status != nullptr) {
      status->SetVisible(true);
      status->SetEnabled(true);
      status->SetText(task->taskStatus == games::kTaskPaused ? L"已暂停" : L"等待下载");
      status->SetBkImage(L"file='loadbkimage.png'");
    }
  } else if (task->taskStatus == games::kTaskRunning && task->downloader != nullptr) {
    wchar_t percent[32];
    // The percentage has two decimals, so 37.5 gives a label of the state text followed by
    // "(37.50%)".
    std::swprintf(percent, 32, L"%.2f", static_cast<double>(task->downloader->Percent()));
    if (status != nullptr) {
      status->SetText(std::wstring(task->downloader->StateText()) + L"(" + percent + L"%)");
      status->SetBkImage(L"file='loadingbk.png'");
      status->SetVisible(true);
      status->SetEnabled(true);
    }
  } else {
    // For any other task state, the enter and no-torrent buttons are left as they are.
    return;
  }
  // While a task is queued, paused or running, the enter and no-torrent buttons are hidden.
  SetVisible(Find(L"enterGameButton"), false);
  SetVisible(Find(L"noTorrentButton"), false);
}

void CBoxMainWindow::ShowLauncherPanel(const games::GameInfo& game, int kind) {
  ui::Control* enter = Find(L"enterGameButton");
  ui::Control* status = Find(L"statusButton");
  ui::Control* install = Find(L"istallGameButton");
  // Each known status sets the enter, status and install buttons; an unknown status returns before
  // the no-torrent button is touched.
  switch (game.status) {
    case games::kStatusNotInstalled:
      SetVisible(enter, false);
      SetVisible(status, false);
      SetVisible(install, true);
      break;
    case games::kStatusInstalled:
    case games::kStatusInstalledOther:
      if (enter != nullptr) {
        enter->SetVisible(true);
        enter->SetEnabled(true);
        const wchar_t* image = L"file='rungame.png' source='0,0,180,50'";
        // Launch kind 1 sets the run image as the background, and other kinds set it as the
        // normal-state image.
        if (kind == 1) enter->SetBkImage(image);
        else enter->SetAttribute(L"normalimage", image);
      }
      SetVisible(status, false);
      SetVisible(install, false);
      break;
    case games::kStatusInstalling:
      if (status != nullptr) {
        status->SetVisible(true);
        status->SetEnabled(false);
        status->SetText(L"安装中");
        status->SetBkImage(L"file='loadbkimage.png'");
      }
      SetVisible(install, false);
      // A game being installed offers no start.
      SetVisible(enter, false);
      break;
    case games::kStatusRunning:
      if (status != nullptr) {
        status->SetVisible(true);
        status->SetEnabled(false);
        status->SetText(L"运行中");
        status->SetBkImage(L"file='loadbkimage.png'");
      }
      // A running game's enter button keeps its visibility but is disabled, and the install button
      // is left unchanged.
      if (enter != nullptr) enter->SetEnabled(false);
      break;
    default:
      return;
  }
  const bool installed = game.status == games::kStatusInstalled || game.status == games::kStatusInstalledOther;
  // The no-torrent button is hidden in every case except launch kind 2 with an installed game,
  // where it keeps its state.
  if (!(kind == 2 && installed)) SetVisible(Find(L"noTorrentButton"), false);
}

void CBoxMainWindow::ShowGameVersion(int id) {
  // Id 0 means no game and changes nothing.
  if (id == 0) return;
  const std::string version = games::MakeGameUpdate(id)->ReadLocalVersion();
  // An empty local version hides both the version tip and the version label.
  SetVisible(Find(L"versionTip"), !version.empty());
  if (ui::Control* label = Find(L"gameVersions")) {
    label->SetVisible(!version.empty());
    if (!version.empty()) label->SetText(foundation::AnsiToWide(version));
  }
}

void CBoxMainWindow::ShowNoGamesPage() {
  SetVisible(GameListDemo, false);
  SetVisible(Find(L"nogamesLabel"), true);
  SetVisible(areaLayout, false);
  SetVisible(areaLayout2, true);
  const std::string url = SiteUrl("GameCatalogueSiteUrl") + "MyGame/NoGame?userid=";
  // The main view is hidden before the game-info view loads the no-games page and is shown in its
  // place.
  pages->ShowMainView(false);
  pages->LoadGameInfo(hwnd_, url);
  pages->ShowGameInfoView(true);
  gameInfoLoaded = false;
}

}  // namespace client_ui
