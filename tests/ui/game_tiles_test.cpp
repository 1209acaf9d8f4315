// The "my games" tab headless: the tiles of the three lists, their pictures and masks, the
// selection, the panel of the selected game, and tiles that change under the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/wait_until.h"
#include "tests/ui/main_window_support.h"
#include "tests/support/recording_window.h"
#include "ui/account/personal_info_wnd.h"
#include "ui/game_layout.h"
#include "ui/hot_button.h"
#include "ui/menu_window.h"
#include "ui/game_tile.h"

namespace client_ui {
namespace {

namespace fs = std::filesystem;
using games::ScriptedDownloader;

// A PNG header of the given size (enough for the tile's check).
std::string PngHeader(int width, int height) {
  std::string bytes = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes + std::string(13, '\0');
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(TilePictureTest, OnlyAReadablePngOfReasonableSizeIsDrawn) {
  const fs::path folder = *win::ToHostPath(L"C:\\pictures");
  Write(folder / "good.png", PngHeader(64, 64));
  Write(folder / "text.png", "not a picture at all, just words");
  Write(folder / "wide.png", PngHeader(100000, 64));
  Write(folder / "big.png", PngHeader(64, 64) + std::string(kMaxTilePictureBytes, 'x'));
  fs::create_directories(folder / "folder.png");
  struct Case {
    std::wstring file;
    bool own;
  } cases[] = {
      {L"C:\\pictures\\good.png", true},   {L"C:\\pictures\\missing.png", false},
      {L"C:\\pictures\\text.png", false},  {L"C:\\pictures\\wide.png", false},
      {L"C:\\pictures\\big.png", false},   {L"C:\\pictures\\folder.png", false},
      {L"", false},                        {L"C:\\pictures\\it's.png", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TilePicture(c.file), c.own ? c.file : std::wstring(kDefaultTilePicture)) << foundation::WideToUtf8(c.file);
}

TEST(TileMaskTest, EachStateHasItsMask) {
  struct Case {
    int status;
    bool launcherPresent;
    TileMask mask;
    const wchar_t* text;
  } cases[] = {
      {games::kStatusNotInstalled, false, TileMask::kNone, L""},
      {games::kStatusInstalled, true, TileMask::kNone, L""},
      {games::kStatusInstalledOther, true, TileMask::kNone, L""},
      {games::kStatusInstalled, false, TileMask::kDamaged, L"文件损坏"},
      {games::kStatusDownloading, false, TileMask::kDownloading, L"下载中"},
      {games::kStatusInstalling, false, TileMask::kInstalling, L"安装中"},
      {games::kStatusRunning, true, TileMask::kRunning, L"运行中"},
      {99, true, TileMask::kNone, L""},
  };
  for (const Case& c : cases) {
    const TileMask mask = TileMaskOf(c.status, c.launcherPresent);
    EXPECT_EQ(mask, c.mask) << c.status;
    EXPECT_STREQ(TileMaskText(mask), c.text);
    EXPECT_EQ(std::wstring(TileMaskImage(mask)).empty(), c.mask == TileMask::kNone);
  }
}

class GameTilesTest : public MainWindowTest {
 protected:
  // The core's start replaces the registry: games are added after it.
  CBoxMainWindow& OpenWithGames(const std::vector<int>& recent) {
    AddRecentGames(recent);
    return *window_;
  }
  // An installed game: its folder, and its launcher unless `damaged`.
  games::GameInfo& AddInstalledGame(int id, bool damaged) {
    games::GameInfo& game = AddGame(id);
    const std::wstring folder = L"C:\\Games\\G" + std::to_wstring(id) + L"\\";
    fs::create_directories(*win::ToHostPath(folder));
    if (!damaged) Write(*win::ToHostPath(folder + L"run.exe"), "#!/bin/sh\n");
    // A RAR package's folder is read from the registry.
    EXPECT_TRUE(foundation::WriteRegStringIfChanged("SOFTWARE\\TesselClient\\Games\\" + std::to_string(id), "Path",
                                                    foundation::WideToAnsi(folder)));
    game.installType = games::kInstallRar;
    game.installpath = folder;
    game.gameLauncherEXE = L"run.exe";
    game.status = games::kStatusInstalled;
    return game;
  }
  CGameLayout& Tiles() {
    CGameLayout* tiles = window_->Tiles();
    EXPECT_NE(tiles, nullptr);
    return *tiles;
  }
  std::vector<int> TileIds() {
    std::vector<int> ids;
    for (int i = 0; i < Tiles().GetCount(); ++i) ids.push_back(CGameLayout::TileGameId(Tiles().GetItemAt(i)));
    return ids;
  }
  // The page view reports the load start, as it does for every page.
  void PageStarts(std::string address) {
    win::SendMessageW(window_->GetHWND(), foundation::WM_BROWSER_LOADING, reinterpret_cast<win::WPARAM>(&address), 1);
  }
  void ShowLibraryPage() {
    Click(L"gameLibrary");
    PageStarts("http://lib.test//Html/HomePage/HomePageHtml/homepage.html");
  }
  // From the game library page, with no game yet: the first game put on the recent list.
  void ExpectTheFirstRecentGameOnMyGames() {
    ASSERT_EQ(window_->CurrentTab(), 1);
    AddGame(10001);
    OpenWithGames({10001});
    Click(L"myGame");
    EXPECT_EQ(TileIds(), (std::vector<int>{10001}));
    EXPECT_TRUE(Shown(L"GameListDemo"));
    EXPECT_EQ(window_->SelectedTile(), 0);
    // The tile is drawn selected too.
    EXPECT_EQ(Tiles().SelectedIndex(), 0);
    EXPECT_TRUE(static_cast<ui::Option*>(window_->Find(L"listbutton0"))->IsSelected());
    ASSERT_FALSE(pages_->gameInfoLoads.empty());
    EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
  }
  void DoubleClick(ui::Control* control) {
    window_->GetPaintManager().UpdateLayout();
    const ui::Rect& r = control->GetPos();
    const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONUP, 0, point);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONDBLCLK, 1, point);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONUP, 0, point);
    Pump();
  }
};

TEST_F(GameTilesTest, EachGameStateFillsItsTileAndMask) {
  Open();
  const fs::path icon = *win::ToHostPath(L"C:\\icons\\10002.png");
  Write(icon, PngHeader(56, 56));
  AddGame(10001).status = games::kStatusNotInstalled;
  AddGame(10002).status = games::kStatusDownloading;
  AddGame(10003).status = games::kStatusInstalling;
  AddInstalledGame(10004, false).status = games::kStatusRunning;
  AddInstalledGame(10005, true);
  AddInstalledGame(10006, false);
  OpenWithGames({10001, 10002, 10003, 10004, 10005, 10006});
  // The recent list's change caches the pictures: the icon is set after it.
  registry_.games()[10002].icon.filePath = L"C:\\icons\\10002.png";
  Tiles().ResetTiles(core_->Management()->RecentGames());
  // The recent list puts the newest first.
  const std::vector<int> ids = TileIds();
  ASSERT_EQ(ids, (std::vector<int>{10006, 10005, 10004, 10003, 10002, 10001}));
  struct Expect {
    int id;
    TileMask mask;
    std::wstring picture;
  } expected[] = {
      {10006, TileMask::kNone, L"file='game_default.png'"},
      {10005, TileMask::kDamaged, L"file='game_default.png'"},
      {10004, TileMask::kRunning, L"file='game_default.png'"},
      {10003, TileMask::kInstalling, L"file='game_default.png'"},
      {10002, TileMask::kDownloading, L"file='C:\\icons\\10002.png'"},
      {10001, TileMask::kNone, L"file='game_default.png'"},
  };
  for (int i = 0; i < 6; ++i) {
    CHotContainer* tile = Tiles().TileAt(i);
    ASSERT_NE(tile, nullptr);
    const std::wstring n = std::to_wstring(i);
    EXPECT_EQ(tile->GetUserData(), std::to_wstring(expected[i].id));
    EXPECT_EQ(tile->GetItemAt(0)->GetName(), L"GameBackImage" + n);
    EXPECT_EQ(tile->GetItemAt(1)->GetName(), L"GameLogo" + n);
    EXPECT_EQ(tile->GetItemAt(1)->GetBkImage(), expected[i].picture) << i;
    EXPECT_EQ(tile->GetItemAt(2)->GetName(), L"GameNameButton" + n);
    EXPECT_EQ(tile->GetItemAt(2)->GetText(), L"游戏" + std::to_wstring(expected[i].id));
    EXPECT_EQ(tile->GetItemAt(5)->GetName(), L"listbutton" + n);
    EXPECT_EQ(tile->Mask(), expected[i].mask) << i;
    EXPECT_EQ(tile->GetItemAt(3)->IsVisible(), expected[i].mask != TileMask::kNone) << i;
    EXPECT_EQ(tile->GetItemAt(4)->GetText(), TileMaskText(expected[i].mask));
  }
  // A state that changes reaches its tile with the panel's refresh.
  registry_.games()[10003].status = games::kStatusNotInstalled;
  window_->RefreshGamePanel();
  EXPECT_EQ(Tiles().TileAt(3)->Mask(), TileMask::kNone);
}

TEST_F(GameTilesTest, ResetKeepsUnknownIdsAsEmptyTilesAndSetListLeavesThemOut) {
  Open();
  AddGame(10001);
  AddGame(10002);
  OpenWithGames({});
  Tiles().ResetTiles({10001, 77777, 500, 10002});
  EXPECT_EQ(TileIds(), (std::vector<int>{10001, 0, 0, 10002}));
  EXPECT_EQ(Tiles().TileAt(3)->GetItemAt(5)->GetName(), L"listbutton3");
  Tiles().SetList({10001, 77777, 10002});
  EXPECT_EQ(TileIds(), (std::vector<int>{10001, 10002}));
  // An empty list keeps the tiles and tells the window there are none.
  Tiles().SetList({});
  EXPECT_EQ(TileIds().size(), 2u);
  EXPECT_FALSE(Shown(L"GameListDemo"));
  EXPECT_TRUE(Shown(L"nogamesLabel"));
  Tiles().SetList({10002});
  EXPECT_TRUE(Shown(L"GameListDemo"));
  EXPECT_FALSE(Shown(L"nogamesLabel"));
}

TEST_F(GameTilesTest, RemovingTakesTheFirstTileOfTheIdOnly) {
  Open();
  AddGame(10001);
  AddGame(10002);
  OpenWithGames({});
  Tiles().ResetTiles({10001, 10002, 10001});
  Tiles().RemoveTile(10009);
  EXPECT_EQ(TileIds(), (std::vector<int>{10001, 10002, 10001}));
  Tiles().RemoveTile(10001);
  EXPECT_EQ(TileIds(), (std::vector<int>{10002, 10001}));
  // An id the registry does not know appends nothing.
  Tiles().AppendTile(424242);
  EXPECT_EQ(TileIds().size(), 2u);
}

TEST_F(GameTilesTest, ClickingATileSelectsItAndShowsItsLauncherPage) {
  Open();
  for (int id : {10001, 10002, 10003, 10004}) AddGame(id);
  CBoxMainWindow& window = OpenWithGames({10001, 10002, 10003, 10004});
  Click(L"myGame");
  Click(L"listbutton3");
  EXPECT_EQ(window.SelectedTile(), 3);
  EXPECT_EQ(Tiles().SelectedIndex(), 3);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(dynamic_cast<ui::Option*>(Tiles().TileAt(i)->GetItemAt(5))->IsSelected(), i == 3) << i;
  ASSERT_FALSE(pages_->gameInfoLoads.empty());
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
  Click(L"listbutton0");
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10004.html");
}

// The first game of a user who had none, put on the recent list while another tab shows.
TEST_F(GameTilesTest, TheFirstRecentGameShowsItsTileOnMyGames) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  OpenWithGames({10001});
  Click(L"myGame");
  EXPECT_EQ(TileIds(), (std::vector<int>{10001}));
  EXPECT_TRUE(Shown(L"GameListDemo"));
  EXPECT_EQ(window.SelectedTile(), 0);
  ASSERT_FALSE(pages_->gameInfoLoads.empty());
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
}

// A page of another tab shown again (at the end of the web sign-in, by the back arrow) keeps
// the tile selection: the first game put on the list afterwards shows on 我的游戏.
TEST_F(GameTilesTest, TheWebSignInLeavesTheFirstRecentGameItsTile) {
  Open();
  ShowLibraryPage();
  PageStarts("http://login.test/LayerLogin/BoxLoginInfo.aspx?msg=7&pwd=d");
  win::SendMessageW(window_->GetHWND(), foundation::WM_WEB_LOGIN_FINISHED, 0, 1);
  ExpectTheFirstRecentGameOnMyGames();
}

TEST_F(GameTilesTest, TheBackArrowLeavesTheFirstRecentGameItsTile) {
  Open();
  ShowLibraryPage();
  Click(L"news");
  PageStarts("http://lib.test/News/NewsListDJ");
  Click(L"leftArrow");
  ExpectTheFirstRecentGameOnMyGames();
}

TEST_F(GameTilesTest, TheListOptionsSwitchBetweenRecentLocalAndBoughtGames) {
  Open();
  AddGame(10001);
  AddInstalledGame(10002, false);
  AddGame(10003);
  CBoxMainWindow& window = OpenWithGames({10001});
  core_->Management()->SetShopGameIds({10003, 10001});
  Click(L"myGame");
  EXPECT_EQ(TileIds(), (std::vector<int>{10001}));
  Click(L"localGameOption");
  EXPECT_EQ(window.ListKind(), 1);
  EXPECT_EQ(TileIds(), (std::vector<int>{10002}));
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10002.html");
  Click(L"buyGameOption");
  EXPECT_EQ(window.ListKind(), 2);
  EXPECT_EQ(TileIds(), (std::vector<int>{10003, 10001}));
  Click(L"listbutton1");
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
  Click(L"recentGameOption");
  EXPECT_EQ(window.ListKind(), 0);
  EXPECT_EQ(TileIds(), (std::vector<int>{10001}));
  // A change of the recent list brings the recent tiles back from another list.
  Click(L"localGameOption");
  win::SendMessageW(window.GetHWND(), foundation::WM_GAME_TILE_MASKS, 0, 0);
  EXPECT_EQ(window.ListKind(), 0);
  EXPECT_EQ(TileIds(), (std::vector<int>{10001}));
}

TEST_F(GameTilesTest, ThePanelShowsQueuedAndRunningDownloadsAndLeavesOtherLaunchTypes) {
  Open();
  games::GameInfo& game = AddGame(10001);
  game.torrentUrl = "http://t.test/1.torrent";
  AddGame(10002).torrentUrl = "http://t.test/2.torrent";
  registry_.games()[10002].launchType = 4;
  CBoxMainWindow& window = OpenWithGames({10002, 10001});
  Click(L"myGame");
  EXPECT_TRUE(Shown(L"istallGameButton"));
  EXPECT_FALSE(Shown(L"enterGameButton"));

  struct PercentDownloader : ScriptedDownloader {
    float Percent() override { return 12.5f; }
    const wchar_t* StateText() override { return FillStateText(L"下载中"); }
  } downloader;
  auto task = AddRunningTask(10001, downloader);
  window.RefreshGamePanel();
  EXPECT_EQ(window.Find(L"statusButton")->GetText(), L"下载中(12.50%)");
  EXPECT_TRUE(Shown(L"statusButton"));
  task->taskStatus = games::kTaskQueued;
  window.RefreshGamePanel();
  EXPECT_EQ(window.Find(L"statusButton")->GetText(), L"等待下载");
  EXPECT_EQ(window.Find(L"statusButton")->GetBkImage(), L"file='loadbkimage.png'");
  EXPECT_FALSE(Shown(L"enterGameButton"));

  // A page game: the panel's buttons stay as they were.
  Click(L"listbutton1");
  window.Find(L"statusButton")->SetText(L"unchanged");
  window.RefreshGamePanel();
  EXPECT_EQ(window.Find(L"statusButton")->GetText(), L"unchanged");
  core_->Management()->DeleteTask(task);
  Pump();
}

TEST_F(GameTilesTest, ThePanelFollowsTheInstallState) {
  Open();
  games::GameInfo& game = AddInstalledGame(10001, false);
  game.torrentUrl = "http://t.test/1.torrent";
  CBoxMainWindow& window = OpenWithGames({10001});
  Click(L"myGame");
  EXPECT_TRUE(Shown(L"enterGameButton"));
  EXPECT_TRUE(window.Find(L"enterGameButton")->IsEnabled());
  EXPECT_FALSE(Shown(L"istallGameButton"));
  registry_.games()[10001].status = games::kStatusRunning;
  window.RefreshGamePanel();
  EXPECT_EQ(window.Find(L"statusButton")->GetText(), L"运行中");
  EXPECT_FALSE(window.Find(L"enterGameButton")->IsEnabled());
  // No torrent: the window is told and the panel stops there.
  registry_.games()[10001].torrentUrl.clear();
  window.RefreshGamePanel();
  EXPECT_TRUE(Shown(L"noTorrentButton"));
  EXPECT_FALSE(Shown(L"istallGameButton"));
}

TEST_F(GameTilesTest, ADoubleClickRunsOrInstallsTheTilesOwnGame) {
  Open();
  AddGame(10001).status = games::kStatusDownloading;
  AddGame(10002);
  OpenWithGames({10002, 10001});
  Click(L"myGame");
  games::BoxAnswers boxes(nullptr);
  DoubleClick(Tiles().TileAt(0)->GetItemAt(5));
  ASSERT_TRUE(test_support::WaitUntil([] { return CBoxMainWindow::RunningWorkers() == 0; }));
  Pump();
  // The worker's answer reaches the main thread, which tells the user.
  EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"该游戏已添加到下载中心"});
}

TEST_F(GameTilesTest, TilesThatChangeUnderThePointerStartNoGame) {
  Open();
  AddGame(10001).status = games::kStatusDownloading;
  AddGame(10002).status = games::kStatusDownloading;
  CBoxMainWindow& window = OpenWithGames({10002, 10001});
  Click(L"myGame");
  games::BoxAnswers boxes(nullptr);
  // The tile's game goes while the pointer is on it: the click lands on what is there now.
  window.GetPaintManager().UpdateLayout();
  const ui::Rect r = Tiles().TileAt(1)->GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::SendMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
  win::SendMessageW(window.GetHWND(), foundation::WM_DELETE_GAME, 10002, 0);
  win::SendMessageW(window.GetHWND(), foundation::WM_DELETE_GAME, 10001, 0);
  Pump();
  win::SendMessageW(window.GetHWND(), ui::WM_LBUTTONDBLCLK, 1, point);
  win::SendMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
  Pump();
  EXPECT_EQ(CBoxMainWindow::RunningWorkers(), 0);
  // An empty tile (an id the registry does not know) starts nothing either.
  Tiles().ResetTiles({55555});
  DoubleClick(Tiles().TileAt(0)->GetItemAt(5));
  EXPECT_EQ(CBoxMainWindow::RunningWorkers(), 0);
  // A click on an option whose name has no number selects nothing.
  ui::Notification odd;
  odd.type = ui::notify::kClick;
  odd.sender = Tiles().TileAt(0)->GetItemAt(5);
  odd.sender->SetName(L"listbuttonX");
  window.OnTileClicked(odd);
  EXPECT_EQ(CBoxMainWindow::RunningWorkers(), 0);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_TRUE(win::IsWindow(window.GetHWND()));
}

// A right click on a tile, as the window receives it, opens the menu its game's state asks
// for: the items of the menu now in the foreground (none when no menu opened).
std::vector<std::wstring> MenuItemsAfterRightClick(CBoxMainWindow& window, ui::Control* option) {
  window.GetPaintManager().UpdateLayout();
  const ui::Rect& r = option->GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::SetForegroundWindow(window.GetHWND());
  win::SendMessageW(window.GetHWND(), ui::WM_RBUTTONDOWN, 2, point);
  win::SendMessageW(window.GetHWND(), ui::WM_RBUTTONUP, 0, point);
  std::vector<std::wstring> items;
  const win::HWND shown = win::GetForegroundWindow();
  if (auto* menu = dynamic_cast<CMyMenuWnd*>(ui::WindowBase::FromHandle(shown))) {
    for (int i = 0; i < menu->GetList()->GetCount(); ++i) items.push_back(menu->GetList()->GetItemAt(i)->GetText());
    menu->Close();
  }
  return items;
}

TEST_F(GameTilesTest, ARightClickOnATileOpensTheMenuOfItsGamesState) {
  Open();
  const std::vector<std::wstring> gameMenu{L"运行游戏", L"游戏设置", L"创建快捷方式", L"安装目录", L"卸载游戏"};
  const std::vector<std::wstring> deleteMenu{L"删除"};
  const struct {
    int status;
    int launchType;
    std::vector<std::wstring> items;
  } cases[] = {
      {games::kStatusInstalled, 1, gameMenu},          {games::kStatusInstalledOther, 2, gameMenu},
      {games::kStatusNotInstalled, 1, deleteMenu},     {games::kStatusDownloading, 2, deleteMenu},
      {games::kStatusInstalling, 1, deleteMenu},       {games::kStatusRunning, 1, {}},
      {games::kStatusInstalled, 4, {}},                {games::kStatusNotInstalled, 4, {}},
  };
  AddInstalledGame(10001, false);
  CBoxMainWindow& window = OpenWithGames({10001});
  Click(L"myGame");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << c.status << ", launch type " << c.launchType);
    registry_.games()[10001].status = c.status;
    registry_.games()[10001].launchType = c.launchType;
    EXPECT_EQ(MenuItemsAfterRightClick(window, Tiles().TileAt(0)->GetItemAt(5)), c.items);
    Pump();
  }
  // Not installed, with the local list chosen (whose empty list leaves the tile there): the
  // delete menu belongs to the recent list only.
  registry_.games()[10001].status = games::kStatusNotInstalled;
  registry_.games()[10001].launchType = 1;
  Click(L"localGameOption");
  ASSERT_GT(Tiles().GetCount(), 0);
  EXPECT_TRUE(MenuItemsAfterRightClick(window, Tiles().TileAt(0)->GetItemAt(5)).empty());
}

TEST_F(GameTilesTest, TheHotButtonOpensTheUserCardUntilThePointerLeaves) {
  CBoxMainWindow& window = Open();
  std::unique_ptr<ui::Control> made = window.CreateControl(L"HotButton");
  auto* button = dynamic_cast<CHotButton*>(made.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(window.CreateControl(L"Button"), nullptr);
  auto* header = dynamic_cast<ui::Container*>(window.Find(L"topLayout"));
  ASSERT_NE(header, nullptr);
  button->SetFloat(true);
  button->SetFloatPos({600, 10, 640, 40});
  header->Add(std::move(made));
  window.GetPaintManager().UpdateLayout();
  const ui::Rect r = button->GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::SendMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
  ASSERT_NE(button->Card(), nullptr);
  const win::HWND card = button->Card()->GetHWND();
  EXPECT_TRUE(win::IsWindow(card));
  // A second move keeps the one card.
  win::SendMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
  EXPECT_EQ(button->Card()->GetHWND(), card);
  // The pointer leaves: the card closes itself and the button forgets it.
  win::SendMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, ui::MakePointParam(5, 300));
  ASSERT_TRUE(test_support::PumpUntil([&] { return button->Card() == nullptr; }, std::chrono::seconds(5)));
  EXPECT_FALSE(win::IsWindow(card));
}

}  // namespace
}  // namespace client_ui
