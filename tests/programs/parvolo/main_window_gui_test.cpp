// The running Parvolo program's main window on a display, against the platform simulator with
// its demo catalogue: the home page, the tabs clicked with the mouse, a second instance's URL
// command, maximised and restored by a window manager, the exit item of the option menu, the
// option and tile menus closing, a tile's uninstall, a question over an open dialog, SIGTERM
// while a dialog is open, and the first game installed after a sign-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/win/paths.h"
#include "tests/programs/parvolo/program_copy.h"
#include "tests/support/gui_session.h"
#include "tests/support/logged_at.h"
#include "tests/support/openbox_config.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/account_users.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_endpoints.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_support::WaitUntil;

constexpr wchar_t kMainClass[] = L"VantoParvoloUIMainFrame";

// Centres of the controls in the main window's skin (client coordinates).
struct Point {
  int x, y;
};
constexpr Point kTabCentres[5] = {{148, 74}, {244, 74}, {340, 74}, {436, 74}, {532, 74}};
constexpr Point kOptionButton{966, 20};
// The first two tiles of the my-games list, on the list's dark background.
constexpr Point kFirstTile{64, 197};
constexpr Point kSettingsButton{1058, 678};
constexpr Point kSecondTile{169, 197};
constexpr std::uint32_t kListColour = 0xFF161D2A;
// The list options of the my-games tab, and the header's sign-in and sign-out buttons.
constexpr Point kRecentOption{58, 128};
constexpr Point kBoughtOption{242, 128};
constexpr Point kLoginButton{790, 22};
constexpr Point kLogoutButton{897, 22};
// The pages' blue header band, where the game page (right of the list) writes its
// "帕沃洛游戏平台 · 已登录" and the home page (from the window's left edge) has ended its line.
constexpr std::uint32_t kPageHeaderColour = 0xFF2D5D9F;
constexpr Point kGamePageHeaderText{316, 106};
// Where the home page's line "帕沃洛游戏平台 · 未登录 登录" ends (the shorter "· 已登录" has ended).
constexpr Point kSignedOutLineEnd{200, 106};

// Whether the tile centred at `tile` shows the selected frame: its top edge is painted in the
// selection's light blue.
bool TileSelected(const fs::path& png, Point tile) {
  const std::uint32_t edge = test_support::PngPixel(png, tile.x, tile.y - 44);
  return (edge & 0xFF) > 0xC0 && ((edge >> 16) & 0xFF) < 0xA0;
}
// The option menu: five items of 25 pixels, the exit item last.
constexpr Point kMenuExitItem{45, 112};

// The simulator with the demo accounts and catalogue, its settings where the program reads them.
void StartSimulator(platform_sim::Simulator& sim) {
  platform_sim::SimulatorOptions options;
  options.settings_file = webservices::DefaultServiceEndpointsPath();
  ASSERT_TRUE(sim.Start(options));
  platform_sim::PublishDemoAccounts(sim);
  platform_sim::DemoCatalogue demo(win::ParvoloRoot() / "platform-sim" / "demo",
                                   {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME});
  ASSERT_TRUE(demo.Publish(sim, platform_sim::StandardDemoGames())) << demo.error();
  // The BitTorrent engine stays on the loopback interface.
  std::string settings = test_support::ReadFile(options.settings_file);
  settings.replace(settings.find('{'), 1, "{\"BitTorrentLocalAddress\": \"127.0.0.4\", ");
  test_support::WriteFile(options.settings_file, settings);
}

// Openbox on the test's display, with the keys of kOpenboxMaximiseKeys; it ends with the
// returned program. Empty when it did not come up.
std::unique_ptr<test_support::StartedProgram> StartOpenbox(const std::string& name) {
  const fs::path folder = fs::path(testing::TempDir()) / ("parvolo-main-" + name);
  fs::create_directories(folder);
  test_support::WriteFile(folder / "rc.xml", test_support::kOpenboxMaximiseKeys);
  auto manager = std::make_unique<test_support::StartedProgram>(
      "/usr/bin/openbox", std::vector<std::string>{"--config-file", (folder / "rc.xml").string()}, fs::path(),
      folder);
  const bool up = WaitUntil([] {
    std::string out;
    return test_support::RunX({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out) == 0 &&
           out.find("window id") != std::string::npos;
  }, 15s);
  if (!up) return nullptr;
  return manager;
}

// Clicks `at` in `window` until a menu opens (a click that comes before the window takes input
// on a loaded machine is lost: the person clicks again). The menu, or nothing after three tries.
std::optional<test_support::XWindowId> OpenMenuAt(test_support::XWindowId window, Point at, int button = 1) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!test_support::ClickAt(window, at.x, at.y, button)) return std::nullopt;
    if (auto menu = test_support::FindWindowByClass(L"UIMenuWnd", std::chrono::seconds(10))) return menu;
  }
  return std::nullopt;
}

// The download centre a download opened, if it comes within `appear`, goes by its close button
// (clicked again when a click is lost). False when it stays.
bool CloseDownloadCentre(std::chrono::milliseconds appear) {
  if (!test_support::FindWindowByClass(L"DownloadCenterFrame", appear)) return true;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto centre = test_support::FindWindowByClass(L"DownloadCenterFrame", std::chrono::seconds(1));
    if (!centre) return true;
    if (!test_support::ClickAt(*centre, 495, 20)) return false;
    if (test_support::WaitWindowGone(L"DownloadCenterFrame", std::chrono::seconds(5))) return true;
  }
  return false;
}

// True once the simulator's sites listener has served a page whose path ends with `path`.
bool Served(platform_sim::Simulator& sim, const std::string& path) {
  for (const auto& request : sim.Requests()) {
    const std::string_view at = request.Path();
    if (request.service == "sites" && at.size() >= path.size() && at.substr(at.size() - path.size()) == path)
      return true;
  }
  return false;
}

// The windows of the class on screen now.
std::vector<test_support::XWindowId> WindowsOfClass(const std::string& class_name) {
  std::string out;
  test_support::RunX({"xdotool", "search", "--onlyvisible", "--classname", "^" + class_name + "$"}, &out);
  std::vector<test_support::XWindowId> ids;
  std::istringstream lines(out);
  for (test_support::XWindowId id = 0; lines >> id;) ids.push_back(id);
  return ids;
}

// The window manager's stacking order of its windows, bottom first.
std::vector<test_support::XWindowId> StackingOrder() {
  std::string out;
  test_support::RunX({"xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"}, &out);
  std::vector<test_support::XWindowId> ids;
  for (std::size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
    ids.push_back(std::stoul(out.substr(at), nullptr, 16));
  return ids;
}

class MainWindowOnScreen : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(test_support::StartGuiSession());
    sim_ = new platform_sim::Simulator();
    StartSimulator(*sim_);
    program_ = new fs::path(test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE));
    // A marker file left by an earlier session: the exit removes it.
    test_support::WriteFile(program_->parent_path() / "z", "left-over");
    first_ = new test_support::StartedProgram(*program_, {}, {}, win::ParvoloRoot() / "first");
  }
  static void TearDownTestSuite() {
    delete first_;
    first_ = nullptr;
    if (sim_ != nullptr) sim_->Stop();
    delete sim_;
    sim_ = nullptr;
    delete program_;
    program_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(first_, nullptr);
    ASSERT_FALSE(first_->Wait(0ms)) << "Parvolo has ended: " << first_->Errors();
    // Start-up (the web engine, the client core) takes long on a busy machine.
    window_ = test_support::FindWindowByClass(kMainClass, 120s);
    ASSERT_TRUE(window_) << first_->Errors();
  }

  // True once the sites listener has served a page whose path ends with `path`.
  static bool SiteRequested(const std::string& path) {
    for (const auto& request : sim_->Requests()) {
      const std::string_view served = request.Path();
      if (request.service == "sites" && served.size() >= path.size() &&
          served.substr(served.size() - path.size()) == path)
        return true;
    }
    return false;
  }

  fs::path Shot(const std::string& name) {
    const fs::path png = fs::path(testing::TempDir()) / ("parvolo-main-" + name + ".png");
    std::this_thread::sleep_for(400ms);  // let it paint
    EXPECT_TRUE(test_support::ScreenshotWindow(*window_, png)) << name;
    return png;
  }

  static platform_sim::Simulator* sim_;
  static fs::path* program_;
  static test_support::StartedProgram* first_;
  std::optional<test_support::XWindowId> window_;
};

platform_sim::Simulator* MainWindowOnScreen::sim_ = nullptr;
fs::path* MainWindowOnScreen::program_ = nullptr;
test_support::StartedProgram* MainWindowOnScreen::first_ = nullptr;

using test_support::LoggedAt;

TEST_F(MainWindowOnScreen, AppearsWithTheHomePage) {
  // No splash window on this desktop: the window is shown as soon as it is ready, not after
  // the 5.5 s that a splash window is given.
  ASSERT_TRUE(WaitUntil([] { return first_->Errors().find("main window shown") != std::string::npos; }, 60s))
      << first_->Errors();
  const double ready = LoggedAt(first_->Errors(), "main window ready");
  const double shown = LoggedAt(first_->Errors(), "main window shown");
  ASSERT_GE(ready, 0);
  ASSERT_GE(shown, ready);
  EXPECT_LT(shown - ready, 5.0) << first_->Errors();
  const auto geometry = test_support::WindowGeometry(*window_);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 1100);
  EXPECT_EQ(geometry->height, 700);
  EXPECT_TRUE(WaitUntil([] { return SiteRequested("/Html/HomePage/HomePageHtml/homepage.html"); }, 60s));
  // The blue login button of the header is painted (the first paint may take a moment).
  std::uint32_t login = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        login = test_support::PngPixel(Shot("home"), 790, 22);
        return (login & 0xFF) > 0xC0 && ((login >> 16) & 0xFF) < 0x80;
      },
      15s, 200ms))
      << std::hex << login;
}

TEST_F(MainWindowOnScreen, EachTabClickedLoadsItsPage) {
  const struct {
    int tab;
    const char* path;  // empty: my games without any game shows the no-games page
  } cases[] = {
      {2, "/News/NewsListDJ"}, {3, "/shop/"}, {4, "/bbs/topics.html"}, {0, ""}, {1, "/homepage.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    sim_->ClearRequests();
    ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[c.tab].x, kTabCentres[c.tab].y));
    if (*c.path != '\0') {
      EXPECT_TRUE(WaitUntil([&] { return SiteRequested(c.path); }, 30s)) << c.path;
    } else {
      // The no-games page's button to the game library is painted where the pages lie.
      const fs::path png = Shot("my-games");
      const std::uint32_t button = test_support::PngPixel(png, 550, 452);
      EXPECT_GT((button >> 8) & 0xFF, 0x80u) << "green 去游戏库: " << std::hex << button;
    }
  }
}

TEST_F(MainWindowOnScreen, ASecondInstanceHandsItsUrlCommandToTheFirst) {
  test_support::StartedProgram second(*program_, {"tesselclient://rungame/?id=20001"}, {},
                                      win::ParvoloRoot() / "second");
  // The running window asks about the game that is not installed yet.
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 60s);
  ASSERT_TRUE(box) << first_->Errors();
  // The log goes to standard error at once (its file is written later).
  EXPECT_NE(first_->Errors().find("command line from a second instance: tesselclient://rungame/?id=20001"),
            std::string::npos);
  // The running client took the command: the second instance ends with success while the
  // question is still open, however long the person takes to answer.
  EXPECT_EQ(second.Wait(20s), 0) << second.Errors();
  EXPECT_EQ(second.Errors().find("could not be handed"), std::string::npos) << second.Errors();
  ASSERT_TRUE(test_support::FindWindowByClass(L"CommonMsgBox", 1s)) << "the question stays until answered";
  test_support::ScreenshotWindow(*box, fs::path(testing::TempDir()) / "parvolo-main-second-instance-question.png");
  ASSERT_TRUE(test_support::PressKeys(*box, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"CommonMsgBox"));
  EXPECT_FALSE(first_->Wait(0ms)) << "the first instance goes on";
  // The log names the command handed over and how its question was answered.
  EXPECT_TRUE(WaitUntil([] { return first_->Errors().find("URL command dispatched: rungame?id=20001") != std::string::npos; }, 20s))
      << first_->Errors();
  EXPECT_NE(first_->Errors().find("\": closed without a button's answer"), std::string::npos) << first_->Errors();
}

TEST_F(MainWindowOnScreen, ADoubleClickOnAGameTileDownloadsAndInstallsTheGameAndTheNextStartsIt) {
  // The game on the recent list by a second instance's view command; the window shows it
  // on the my-games tab.
  test_support::StartedProgram viewer(*program_, {"tesselclient://viewgame/?id=20003"}, {},
                                      win::ParvoloRoot() / "viewer");
  EXPECT_EQ(viewer.Wait(20s), 0) << viewer.Errors();
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  // The first tile is painted (its picture or the default one) on the dark list.
  const std::uint32_t listColour = 0xFF161D2A;
  EXPECT_TRUE(WaitUntil(
      [&] { return test_support::CountPixelsUnlike(Shot("tile"), kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, listColour) > 400; },
      15s, 300ms));
  auto doubleClick = [&] {
    ASSERT_TRUE(test_support::MoveMouseTo(*window_, kFirstTile.x, kFirstTile.y));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(test_support::RunX({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
  };
  // Not installed: the download tip spins while the game is looked up, then the game is
  // downloaded and its setup installs it.
  doubleClick();
  // (The tip itself may be gone again before a window search sees it: the look-up answers at
  // once and the download is added on the core's worker; the main-window tests check the tip.)
  EXPECT_TRUE(WaitUntil([&] { return first_->Errors().find("run or install: worker started for game 20003") != std::string::npos; }, 20s))
      << first_->Errors();
  ASSERT_TRUE(WaitUntil([&] { return first_->Errors().find("installed: game 20003") != std::string::npos; }, 90s))
      << first_->Errors();
  EXPECT_NE(first_->Errors().find("game tile: double-click runs or installs game 20003"), std::string::npos);
  const fs::path folder = *win::ToHostPath(L"C:\\Games\\PixelRacer");
  EXPECT_TRUE(fs::exists(folder / "PixelRacer.dat"));
  Shot("tile-installed");
  // The download centre the download opened goes by its close button.
  if (const auto centre = test_support::FindWindowByClass(L"DownloadCenterFrame", 2s)) {
    std::this_thread::sleep_for(300ms);
    test_support::ScreenshotWindow(*centre, fs::path(testing::TempDir()) / "parvolo-main-download-centre.png");
    ASSERT_TRUE(test_support::ClickAt(*centre, 495, 20));
    ASSERT_TRUE(test_support::WaitWindowGone(L"DownloadCenterFrame"));
  }
  // Installed: the same double-click starts the game (6 s after the first, which the
  // window would drop as a repeat).
  std::this_thread::sleep_for(6s);
  doubleClick();
  EXPECT_TRUE(WaitUntil([&] { return test_support::ReadFile(folder / "game.log").find("running") != std::string::npos; }, 30s))
      << first_->Errors();
  test_support::WriteFile(folder / "quit", "\n");
}

// In a screenshot of the window `size` big: the bottom bar lies along its bottom edge (dark,
// where the page is light) with the settings button painted at its right end, and the close
// button sits at the right end of the header. Empty when so, else what is wrong.
std::string BarsAcross(const fs::path& png, const test_support::XGeometry& size) {
  const int w = size.width, h = size.height;
  const std::uint32_t bar = test_support::PngPixel(png, w / 2, h - 22);
  if ((bar & 0xFF) >= 0x40) return "no bottom bar at the bottom";
  if (test_support::CountPixelsUnlike(png, w - 66, h - 36, 50, 28, bar) <= 40) return "no settings button";
  const std::uint32_t header = test_support::PngPixel(png, w - 120, 40);
  if (test_support::CountPixelsUnlike(png, w - 44, 6, 28, 28, header) <= 20) return "no close button";
  return "";
}

// Maximised by a window manager, the window lays its controls out over the whole screen:
// the header and the bottom bar (downloads, feedback, settings) span it; restored, it is as
// before.
TEST_F(MainWindowOnScreen, MaximisedAndRestoredByAWindowManagerKeepsItsBarsAcrossTheWindow) {
  const auto manager = StartOpenbox("openbox");
  ASSERT_TRUE(manager) << "openbox did not start";
  EXPECT_TRUE(WaitUntil([] { return SiteRequested("/Html/HomePage/HomePageHtml/homepage.html"); }, 60s));
  const std::string id = std::to_string(*window_);
  auto geometry = [&] { return test_support::WindowGeometry(*window_).value_or(test_support::XGeometry{}); };
  test_support::XGeometry maximised, restored;
  for (int attempt = 0; attempt < 3 && maximised.width <= 1100; ++attempt) {
    test_support::RunX({"xdotool", "windowactivate", "--sync", id});
    test_support::PressKeys(*window_, "super+Up");
    WaitUntil([&] { return geometry().width > 1100; }, 10s);
    maximised = geometry();
  }
  ASSERT_GT(maximised.width, 1100);
  // The window paints at its new size a moment after the manager's change.
  std::string wrong;
  EXPECT_TRUE(WaitUntil([&] { return (wrong = BarsAcross(Shot("maximised"), maximised)).empty(); }, 20s))
      << wrong << " (maximised " << maximised.width << "x" << maximised.height << ")";
  for (int attempt = 0; attempt < 3 && restored.width != 1100; ++attempt) {
    test_support::PressKeys(*window_, "super+Down");
    WaitUntil([&] { return geometry().width == 1100; }, 10s);
    restored = geometry();
  }
  EXPECT_EQ(restored.width, 1100);
  EXPECT_EQ(restored.height, 700);
  EXPECT_TRUE(WaitUntil([&] { return (wrong = BarsAcross(Shot("restored"), restored)).empty(); }, 20s))
      << wrong << " (restored)";
}

// A termination signal while the settings window runs modally ends its run, then the
// program takes the exit road of its option menu.
TEST_F(MainWindowOnScreen, SigtermWithTheSettingsWindowOpenEndsTheProgramInOrder) {
  const fs::path marker = program_->parent_path() / "z";
  ASSERT_TRUE(fs::exists(marker));
  std::optional<test_support::XWindowId> settings;
  for (int attempt = 0; attempt < 3 && !settings; ++attempt) {
    ASSERT_TRUE(test_support::ClickAt(*window_, kSettingsButton.x, kSettingsButton.y));
    settings = test_support::FindWindowByClass(L"SettingWindow", 10s);
  }
  ASSERT_TRUE(settings) << first_->Errors();
  ASSERT_EQ(kill(first_->pid(), SIGTERM), 0);
  EXPECT_EQ(first_->Wait(60s), 0) << first_->Errors();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_NE(first_->Errors().find("] exit"), std::string::npos) << first_->Errors();
}

TEST_F(MainWindowOnScreen, AViewGameCommandSelectsItsTile) {
  auto view = [&](int id) {
    test_support::StartedProgram viewer(*program_, {"tesselclient://viewgame/?id=" + std::to_string(id)}, {},
                                        win::ParvoloRoot() / "viewer");
    EXPECT_EQ(viewer.Wait(20s), 0) << viewer.Errors();
  };
  // Two games in the recent list: 20002 at its front, 20003 after it.
  view(20003);
  view(20002);
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  // The person selects the second tile.
  ASSERT_TRUE(WaitUntil([&] { return test_support::CountPixelsUnlike(Shot("tiles"), kSecondTile.x - 40, kSecondTile.y - 40, 80, 80, kListColour) > 400; },
                        15s, 300ms));
  ASSERT_TRUE(test_support::ClickAt(*window_, kSecondTile.x, kSecondTile.y));
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));  // off the tiles: no hover frame
  ASSERT_TRUE(WaitUntil([&] {
    const fs::path png = Shot("second-tile-selected");
    return TileSelected(png, kSecondTile) && !TileSelected(png, kFirstTile);
  }, 15s, 300ms));
  // A page's view-game link for the first tile's game selects that tile and shows its page.
  sim_->ClearRequests();
  view(20002);
  EXPECT_TRUE(WaitUntil([] { return SiteRequested("launcher_20002.html"); }, 30s));
  fs::path png;
  EXPECT_TRUE(WaitUntil([&] {
    png = Shot("view-game-selected");
    return TileSelected(png, kFirstTile) && !TileSelected(png, kSecondTile);
  }, 15s, 300ms)) << png;
}

// 已购 without bought games shows its notice (the no-games page); 最近 then answers the first
// click: its game's tile and page come back.
TEST_F(MainWindowOnScreen, AfterTheBoughtListsEmptyNoticeTheRecentListAnswersAClick) {
  test_support::StartedProgram viewer(*program_, {"tesselclient://viewgame/?id=20003"}, {},
                                      win::ParvoloRoot() / "viewer");
  EXPECT_EQ(viewer.Wait(90s), 0) << viewer.Errors();
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  ASSERT_TRUE(WaitUntil([&] { return test_support::CountPixelsUnlike(Shot("recent-tile"), kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) > 400; },
                        15s, 300ms));
  sim_->ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window_, kBoughtOption.x, kBoughtOption.y));
  ASSERT_TRUE(WaitUntil([] { return SiteRequested("/MyGame/NoGame"); }, 30s)) << first_->Errors();
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));  // off the list: no hover frame
  ASSERT_TRUE(WaitUntil([&] { return test_support::CountPixelsUnlike(Shot("bought-notice"), kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) < 40; },
                        15s, 300ms))
      << "the bought list shows a tile";
  sim_->ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window_, kRecentOption.x, kRecentOption.y));
  EXPECT_TRUE(WaitUntil([] { return SiteRequested("launcher_20003.html"); }, 30s))
      << "最近 did not answer the click after the notice: " << first_->Errors();
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));
  fs::path png;
  EXPECT_TRUE(WaitUntil([&] {
    png = Shot("recent-after-bought-notice");
    return test_support::CountPixelsUnlike(png, kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) > 400 &&
           TileSelected(png, kFirstTile);
  }, 15s, 300ms)) << png;
}

TEST_F(MainWindowOnScreen, TheOptionMenusExitItemEndsTheProgram) {
  const fs::path marker = program_->parent_path() / "z";
  ASSERT_TRUE(fs::exists(marker));
  ASSERT_TRUE(test_support::ClickAt(*window_, kOptionButton.x, kOptionButton.y));
  const auto menu = test_support::FindWindowByClass(L"UIMenuWnd", 10s);
  ASSERT_TRUE(menu);
  const auto geometry = test_support::WindowGeometry(*menu);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 90);
  EXPECT_EQ(geometry->height, 125);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(test_support::ClickAt(*menu, kMenuExitItem.x, kMenuExitItem.y));
  EXPECT_EQ(first_->Wait(60s), 0) << first_->Errors();
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_NE(first_->Errors().find("] exit"), std::string::npos);
}

// The option menu ☰ closes on a click elsewhere in the window and on Escape (the keyboard focus
// left on the window); a second click on ☰ leaves one menu, not two.
TEST_F(MainWindowOnScreen, TheOptionMenuClosesOnAClickElsewhereOrEscapeAndASecondClickLeavesOne) {
  ASSERT_TRUE(WaitUntil([] { return SiteRequested("/Html/HomePage/HomePageHtml/homepage.html"); }, 60s));
  // A click that comes before the window takes input (a loaded machine) is lost: the person
  // clicks again.
  auto openMenu = [&] { return OpenMenuAt(*window_, kOptionButton); };
  ASSERT_TRUE(openMenu()) << first_->Errors();
  test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-main-option-menu.png");
  ASSERT_TRUE(test_support::ClickAt(*window_, 700, 400));  // on the home page
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "a click on the page left the menu open";

  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(test_support::PressKeys(*window_, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "Escape left the menu open";

  const auto first = openMenu();
  ASSERT_TRUE(first);
  ASSERT_TRUE(test_support::ClickAt(*window_, kOptionButton.x, kOptionButton.y));
  // The first menu goes and a new one opens in its place.
  std::vector<test_support::XWindowId> menus;
  EXPECT_TRUE(WaitUntil([&] {
    menus = WindowsOfClass("UIMenuWnd");
    return menus.size() == 1 && menus[0] != *first;
  }, 15s)) << menus.size() << " menus";
  test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-main-option-menu-again.png");
  ASSERT_TRUE(test_support::PressKeys(*window_, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s));
  EXPECT_FALSE(first_->Wait(0ms)) << "nothing was chosen: the program goes on";
}

// Under a window manager: a second instance's URL command with ☰ open closes the menu (the
// hand-over brings the window forward on its own thread) and its question stands above the
// window; afterwards a click in the window, Escape, and a click on the desktop each close ☰.
TEST_F(MainWindowOnScreen, AHandOverWithTheOptionMenuOpenClosesItAndLaterClicksAndEscapeStillDo) {
  const auto manager = StartOpenbox("hand-over-menu");
  ASSERT_TRUE(manager) << "openbox did not start";
  ASSERT_TRUE(WaitUntil([] { return SiteRequested("/Html/HomePage/HomePageHtml/homepage.html"); }, 60s));
  auto openMenu = [&] { return OpenMenuAt(*window_, kOptionButton); };
  ASSERT_TRUE(openMenu()) << first_->Errors();

  test_support::StartedProgram second(*program_, {"tesselclient://rungame/?id=20001"}, {},
                                      win::ParvoloRoot() / "second");
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 60s);
  ASSERT_TRUE(box) << first_->Errors();
  EXPECT_EQ(second.Wait(90s), 0) << second.Errors();
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "the hand-over left the menu open";
  std::vector<test_support::XWindowId> stacking;
  auto boxAbove = [&] {
    stacking = StackingOrder();
    const auto b = std::find(stacking.begin(), stacking.end(), *box);
    const auto w = std::find(stacking.begin(), stacking.end(), *window_);
    return b != stacking.end() && w != stacking.end() && b > w;
  };
  EXPECT_TRUE(WaitUntil(boxAbove, 15s)) << "the question is not above the window";
  test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-main-hand-over-question.png");
  ASSERT_TRUE(test_support::PressKeys(*box, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"CommonMsgBox", 10s));

  // The window takes clicks and keys as before the hand-over.
  ASSERT_TRUE(openMenu()) << "☰ opens no menu after the hand-over";
  ASSERT_TRUE(test_support::ClickAt(*window_, 700, 400));  // on the home page
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "a click in the window left the menu open";
  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(test_support::PressKeys(*window_, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "Escape left the menu open";

  // A click on the desktop (the root window, beside the centred window) closes it too.
  ASSERT_TRUE(openMenu());
  test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-main-menu-before-desktop-click.png");
  ASSERT_EQ(test_support::RunX({"xdotool", "mousemove", "20", "20", "click", "1"}), 0);
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "a click on the desktop left the menu open";
  test_support::ScreenshotScreen(fs::path(testing::TempDir()) / "parvolo-main-menu-after-desktop-click.png");
  // Back in the window, ☰ opens again.
  ASSERT_TRUE(openMenu());
  ASSERT_TRUE(test_support::PressKeys(*window_, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s));
  EXPECT_FALSE(first_->Wait(0ms)) << "the program goes on";
}

// A right click on an installed game's tile opens the game menu beside the pointer; a click
// elsewhere or Escape closes it; its 卸载游戏 asks whether to uninstall, and 确定 uninstalls
// the game, whose tile leaves the recent list.
TEST_F(MainWindowOnScreen, ARightClickOnAnInstalledGamesTileOpensItsMenuWhoseUninstallAsksAndUninstalls) {
  test_support::StartedProgram viewer(*program_, {"tesselclient://viewgame/?id=20003"}, {},
                                      win::ParvoloRoot() / "viewer");
  EXPECT_EQ(viewer.Wait(90s), 0) << viewer.Errors();  // a second program's start is slow on a loaded machine
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  ASSERT_TRUE(WaitUntil(
      [&] { return test_support::CountPixelsUnlike(Shot("menu-tile"), kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) > 400; },
      15s, 300ms));
  // Installed first (a double-click downloads and installs it).
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, kFirstTile.x, kFirstTile.y));
  ASSERT_EQ(test_support::RunX({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return first_->Errors().find("installed: game 20003") != std::string::npos; }, 120s))
      << first_->Errors();
  // The download centre the download opened goes by its close button.
  ASSERT_TRUE(CloseDownloadCentre(5s));

  auto openMenu = [&] { return OpenMenuAt(*window_, kFirstTile, 3); };
  auto menu = openMenu();
  ASSERT_TRUE(menu) << "a right click on the tile opened no menu: " << first_->Errors();
  const auto window = test_support::WindowGeometry(*window_);
  std::optional<test_support::XGeometry> place;
  EXPECT_TRUE(WaitUntil([&] {
    place = test_support::WindowGeometry(*menu);
    return place && place->height == 150;
  }, 10s));
  ASSERT_TRUE(window && place);
  EXPECT_EQ(place->width, 120);
  EXPECT_EQ(place->x, window->x + kFirstTile.x);  // its corner at the pointer
  EXPECT_EQ(place->y, window->y + kFirstTile.y);
  // Five items, each with its text painted.
  const fs::path shot = fs::path(testing::TempDir()) / "parvolo-main-game-menu.png";
  EXPECT_TRUE(WaitUntil([&] {
    if (!test_support::ScreenshotWindow(*menu, shot)) return false;
    for (int item = 0; item < 5; ++item)
      if (test_support::CountPixelsUnlike(shot, 28, 2 + 25 * item + 6, 60, 13, 0xFFFFFFFF) < 15) return false;
    return true;
  }, 15s, 300ms)) << shot;

  // A click elsewhere (the empty list below the tiles) closes it, and so does Escape.
  ASSERT_TRUE(test_support::ClickAt(*window_, kFirstTile.x, 560));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "a click elsewhere left the menu open";
  menu = openMenu();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(test_support::PressKeys(*window_, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s)) << "Escape left the menu open";

  // 卸载游戏, the fifth item; the question, answered 确定.
  menu = openMenu();
  ASSERT_TRUE(menu);
  ASSERT_TRUE(WaitUntil([&] {
    place = test_support::WindowGeometry(*menu);
    return place && place->height == 150;
  }, 10s));
  ASSERT_TRUE(test_support::ClickAt(*menu, 60, 2 + 25 * 4 + 12));
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 30s);
  ASSERT_TRUE(box) << "卸载游戏 asked nothing: " << first_->Errors();
  EXPECT_TRUE(test_support::WaitWindowGone(L"UIMenuWnd", 10s));
  test_support::ScreenshotWindow(*box, fs::path(testing::TempDir()) / "parvolo-main-uninstall-question.png");
  ASSERT_TRUE(test_support::ClickAt(*box, 211, 175));  // 确定
  EXPECT_TRUE(test_support::WaitWindowGone(L"CommonMsgBox", 10s));
  EXPECT_TRUE(WaitUntil([&] { return first_->Errors().find("uninstall started: game 20003") != std::string::npos; }, 30s))
      << first_->Errors();
  EXPECT_NE(first_->Errors().find("uninstall game 20003"), std::string::npos);
  // Its tile has left the recent list: the list is empty where it was.
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));
  EXPECT_TRUE(WaitUntil(
      [&] { return test_support::CountPixelsUnlike(Shot("menu-uninstalled"), kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) < 40; },
      15s, 300ms));
}

// A URL command's question while the settings window runs modally, under a window manager:
// the question comes up above the settings window and its buttons answer the first click.
TEST_F(MainWindowOnScreen, AUrlCommandsQuestionOverTheOpenSettingsWindowIsOnTopAndAnswersAClick) {
  const auto manager = StartOpenbox("question-over-settings");
  ASSERT_TRUE(manager) << "openbox did not start";
  ASSERT_TRUE(WaitUntil([] { return SiteRequested("/Html/HomePage/HomePageHtml/homepage.html"); }, 60s));
  std::optional<test_support::XWindowId> settings;
  for (int attempt = 0; attempt < 3 && !settings; ++attempt) {
    ASSERT_TRUE(test_support::ClickAt(*window_, kSettingsButton.x, kSettingsButton.y));
    settings = test_support::FindWindowByClass(L"SettingWindow", 10s);
  }
  ASSERT_TRUE(settings) << first_->Errors();

  test_support::StartedProgram second(*program_, {"tesselclient://rungame/?id=20001"}, {},
                                      win::ParvoloRoot() / "second");
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 60s);
  ASSERT_TRUE(box) << first_->Errors();
  EXPECT_EQ(second.Wait(90s), 0) << second.Errors();
  // The window manager stacks the question above the settings window.
  std::vector<test_support::XWindowId> stacking;
  auto above = [&] {
    stacking = StackingOrder();
    const auto b = std::find(stacking.begin(), stacking.end(), *box);
    const auto s = std::find(stacking.begin(), stacking.end(), *settings);
    return b != stacking.end() && s != stacking.end() && b > s;
  };
  EXPECT_TRUE(WaitUntil(above, 15s)) << "the question is not above the settings window";
  const fs::path shot = fs::path(testing::TempDir()) / "parvolo-main-question-over-settings.png";
  test_support::ScreenshotScreen(shot);
  // The question's own pixels are on screen where it stands: its light panel, not the
  // settings window's.
  if (const auto place = test_support::WindowGeometry(*box)) {
    const fs::path own = fs::path(testing::TempDir()) / "parvolo-main-question-own.png";
    ASSERT_TRUE(test_support::ScreenshotWindow(*box, own));
    EXPECT_EQ(test_support::PngPixel(shot, place->x + 180, place->y + 120),
              test_support::PngPixel(own, 180, 120));
  }
  // One click on its close button answers it (and asks for nothing more); the settings
  // window takes the input again.
  ASSERT_TRUE(test_support::ClickAt(*box, 336, 20));
  EXPECT_TRUE(test_support::WaitWindowGone(L"CommonMsgBox", 10s)) << "the question did not take the click";
  EXPECT_EQ(WindowsOfClass("SettingWindow").size(), 1u);
  ASSERT_TRUE(test_support::PressKeys(*settings, "Escape"));
  EXPECT_TRUE(test_support::WaitWindowGone(L"SettingWindow", 10s))
      << "the settings window stayed frozen: " << first_->Errors();
  EXPECT_FALSE(first_->Wait(0ms)) << "the program goes on";
}

// The person signs in with a demo account through the login window of the header's 登录.
void SignIn(test_support::XWindowId window, test_support::StartedProgram& parvolo) {
  // 登录 in the header; the account, Return, the password, Return. A click that comes before
  // the window takes input (a loaded machine) is lost: the person clicks again.
  std::optional<test_support::XWindowId> login;
  for (int attempt = 0; attempt < 3 && !login; ++attempt) {
    ASSERT_TRUE(test_support::ClickAt(window, kLoginButton.x, kLoginButton.y));
    login = test_support::FindWindowByClass(L"LoginFrameWnd", 10s);
  }
  ASSERT_TRUE(login) << parvolo.Errors();
  std::this_thread::sleep_for(500ms);  // mapped; let it take input
  ASSERT_TRUE(test_support::ClickAt(*login, 200, 109));
  ASSERT_TRUE(test_support::TypeText(*login, "13800138000"));
  ASSERT_TRUE(test_support::PressKeys(*login, "Return"));
  ASSERT_TRUE(test_support::TypeText(*login, "parvolo123"));
  ASSERT_TRUE(test_support::PressKeys(*login, "Return"));
  ASSERT_TRUE(WaitUntil([&] { return parvolo.Errors().find("web sign-in finished") != std::string::npos; }, 60s))
      << parvolo.Errors();
}

// The program on a simulator of its own, signed in with the demo account through its login
// window once its start page has loaded (the sign-in ends on that page again).
class SignedInOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartGuiSession());
    StartSimulator(sim_);
    if (HasFatalFailure()) return;
    program_ = test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE);
    parvolo_ = std::make_unique<test_support::StartedProgram>(program_, std::vector<std::string>{}, fs::path(),
                                                              win::ParvoloRoot() / "signed-in");
    window_ = test_support::FindWindowByClass(kMainClass, 120s);
    ASSERT_TRUE(window_) << parvolo_->Errors();
    ASSERT_TRUE(WaitUntil([&] { return parvolo_->Errors().find("page loaded: ") != std::string::npos; }, 90s))
        << parvolo_->Errors();
    SignIn(*window_, *parvolo_);
  }

  platform_sim::Simulator sim_;
  fs::path program_;
  std::unique_ptr<test_support::StartedProgram> parvolo_;
  std::optional<test_support::XWindowId> window_;
};

// The person signs in through the login window on the game library's page, then installs
// the first game: 我的游戏 shows its tile, selected, and its launcher page (not the no-games
// page) without a restart.
TEST_F(SignedInOnScreen, TheFirstGameInstalledAfterTheSignInShowsItsTileOnMyGames) {
  // The first game by an install command, answered 下载 (left of 取消).
  test_support::StartedProgram installer(program_, {"tesselclient://install/?type=game&id=20001"}, {},
                                         win::ParvoloRoot() / "installer");
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 60s);
  ASSERT_TRUE(box) << parvolo_->Errors();
  bool gone = false;
  for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
    ASSERT_TRUE(test_support::ClickAt(*box, 210, 175));
    gone = test_support::WaitWindowGone(L"CommonMsgBox", 5s);
  }
  ASSERT_TRUE(gone);
  ASSERT_TRUE(WaitUntil([&] { return parvolo_->Errors().find("installed: game 20001") != std::string::npos; }, 120s))
      << parvolo_->Errors();
  ASSERT_TRUE(CloseDownloadCentre(5s));

  sim_.ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  EXPECT_TRUE(WaitUntil([&] { return Served(sim_, "launcher_20001.html"); }, 30s)) << parvolo_->Errors();
  EXPECT_FALSE(Served(sim_, "/MyGame/NoGame"));
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));  // off the tiles: no hover frame
  const fs::path png = fs::path(testing::TempDir()) / "parvolo-main-signed-in-first-game.png";
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (!test_support::ScreenshotWindow(*window_, png)) return false;
        return test_support::CountPixelsUnlike(png, kFirstTile.x - 40, kFirstTile.y - 40, 80, 80, kListColour) > 400 &&
               TileSelected(png, kFirstTile);
      },
      15s, 300ms))
      << png;
  sim_.Stop();
}

// Signed in, on 我的游戏 with a game's page: 注销 leaves the home page and the signed-out
// header, and no game page of the last user over it.
TEST_F(SignedInOnScreen, SigningOutFromMyGamesLeavesNoGamePage) {
  test_support::StartedProgram viewer(program_, {"tesselclient://viewgame/?id=20003"}, {},
                                      win::ParvoloRoot() / "viewer");
  EXPECT_EQ(viewer.Wait(90s), 0) << viewer.Errors();
  sim_.ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window_, kTabCentres[0].x, kTabCentres[0].y));
  ASSERT_TRUE(WaitUntil([&] { return Served(sim_, "launcher_20003.html"); }, 30s)) << parvolo_->Errors();
  ASSERT_TRUE(test_support::MoveMouseTo(*window_, 300, 20));
  auto shot = [&](const std::string& name) {
    const fs::path png = fs::path(testing::TempDir()) / ("parvolo-main-" + name + ".png");
    EXPECT_TRUE(test_support::ScreenshotWindow(*window_, png));
    return png;
  };
  // The game page right of the list, its header line written where the home page's has ended.
  auto gamePageShown = [&](const fs::path& png) {
    const int unlike = test_support::CountPixelsUnlike(png, kGamePageHeaderText.x, kGamePageHeaderText.y, 100, 26,
                                                       kPageHeaderColour);
    return unlike > 40 && unlike < 2000;  // the band, and text on it
  };
  ASSERT_TRUE(WaitUntil([&] { return gamePageShown(shot("signed-in-game-page")); }, 30s, 300ms));

  sim_.ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window_, kLogoutButton.x, kLogoutButton.y));
  ASSERT_TRUE(WaitUntil([&] { return parvolo_->Errors().find("signed out: user") != std::string::npos; }, 30s))
      << parvolo_->Errors();
  EXPECT_TRUE(WaitUntil([&] { return Served(sim_, "/Html/HomePage/HomePageHtml/homepage.html"); }, 30s));
  // The home page across the page area (its header band painted at the left), the blue 登录
  // of the signed-out header, and no game page.
  fs::path png;
  std::string wrong;
  EXPECT_TRUE(WaitUntil([&] {
    png = shot("signed-out-from-my-games");
    const std::uint32_t login = test_support::PngPixel(png, kLoginButton.x, kLoginButton.y);
    if ((login & 0xFF) <= 0xC0 || ((login >> 16) & 0xFF) >= 0x80) wrong = "no 登录 button";
    else if (test_support::CountPixelsUnlike(png, 4, 102, 8, 4, kPageHeaderColour) != 0) wrong = "no home page";
    else if (gamePageShown(png)) wrong = "the last user's game page is still shown";
    else if (test_support::CountPixelsUnlike(png, kSignedOutLineEnd.x, kSignedOutLineEnd.y, 30, 26, kPageHeaderColour) < 20)
      wrong = "the home page does not say 未登录 登录";
    else wrong.clear();
    return wrong.empty();
  }, 30s, 300ms)) << wrong << ": " << png;
  sim_.Stop();
}

// At 1920x1080 the game bar of 我的游戏 spans the window and keeps its buttons at its right
// end, as at the default size: 下载游戏 ends 24 pixels from the window's right edge.
TEST(FullHdOnScreen, TheGameBarsButtonsKeepToItsRightEnd) {
  test_support::SetGuiScreenSize(1920, 1080);
  ASSERT_TRUE(test_support::StartGuiSession());
  platform_sim::Simulator sim;
  StartSimulator(sim);
  if (testing::Test::HasFatalFailure()) return;
  const fs::path program = test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE);
  test_support::StartedProgram parvolo(program, {}, {}, win::ParvoloRoot() / "full-hd");
  const auto window = test_support::FindWindowByClass(kMainClass, 120s);
  ASSERT_TRUE(window) << parvolo.Errors();
  const auto manager = StartOpenbox("full-hd");
  ASSERT_TRUE(manager) << "openbox did not start";
  test_support::StartedProgram viewer(program, {"tesselclient://viewgame/?id=20003"}, {},
                                      win::ParvoloRoot() / "viewer");
  EXPECT_EQ(viewer.Wait(90s), 0) << viewer.Errors();
  const std::string id = std::to_string(*window);
  test_support::XGeometry size;
  for (int attempt = 0; attempt < 3 && size.width != 1920; ++attempt) {
    test_support::RunX({"xdotool", "windowactivate", "--sync", id});
    test_support::PressKeys(*window, "super+Up");
    WaitUntil([&] {
      size = test_support::WindowGeometry(*window).value_or(test_support::XGeometry{});
      return size.width == 1920;
    }, 10s);
  }
  ASSERT_EQ(size.width, 1920);
  ASSERT_EQ(size.height, 1080);
  sim.ClearRequests();
  ASSERT_TRUE(test_support::ClickAt(*window, kTabCentres[0].x, kTabCentres[0].y));
  ASSERT_TRUE(WaitUntil([&] { return Served(sim, "launcher_20003.html"); }, 30s)) << parvolo.Errors();
  ASSERT_TRUE(test_support::MoveMouseTo(*window, 300, 20));
  // The bar: 80 high above the bottom bar, right of the list; its colour beside the buttons.
  const int barTop = size.height - 44 - 80;
  const fs::path png = fs::path(testing::TempDir()) / "parvolo-main-full-hd-game-bar.png";
  std::string wrong;
  EXPECT_TRUE(WaitUntil([&] {
    if (!test_support::ScreenshotWindow(*window, png)) return false;
    const std::uint32_t bar = test_support::PngPixel(png, 1200, barTop + 6);
    // 下载游戏 at the right end, 游戏设置 and 云存档 left of it; nothing where they stood at the
    // default size.
    if (test_support::CountPixelsUnlike(png, size.width - 190, barTop + 24, 156, 32, bar) < 1500) wrong = "no 下载游戏 at the right end";
    else if (test_support::CountPixelsUnlike(png, size.width - 376, barTop + 26, 72, 28, bar) < 40) wrong = "no 游戏设置 beside it";
    else if (test_support::CountPixelsUnlike(png, 300 + 420, barTop + 20, 356, 40, bar) > 20) wrong = "buttons at the default size's place";
    else wrong.clear();
    return wrong.empty();
  }, 30s, 300ms)) << wrong << ": " << png;
  // The game's page above the bar spans it too: its header band reaches the window's right edge.
  const fs::path page = fs::path(testing::TempDir()) / "parvolo-main-full-hd-game-page.png";
  EXPECT_TRUE(WaitUntil([&] {
    return test_support::ScreenshotWindow(*window, page) &&
           test_support::CountPixelsUnlike(page, size.width - 40, 104, 30, 4, kPageHeaderColour) == 0 &&
           test_support::CountPixelsUnlike(page, 310, barTop - 30, 30, 20, 0xFFF3F5F8) == 0;
  }, 30s, 300ms)) << page;
  sim.Stop();
}

// The X server goes while a message box runs modally over the main window: the box's run
// ends, then the program takes its exit road, without a crash.
TEST(ParvoloOnADisplayThatGoes, TheXServerKilledWithAMessageBoxOpenEndsWithoutACrash) {
  const test_support::XServer server = test_support::StartSecondXServer();
  ASSERT_FALSE(server.display.empty());
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  platform_sim::Simulator sim;
  StartSimulator(sim);
  const fs::path program = test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE);
  test_support::StartedProgram first(program, {}, {}, win::ParvoloRoot() / "first");
  ASSERT_TRUE(test_support::FindWindowByClass(kMainClass, 120s)) << first.Errors();
  // The running window asks about the game that is not installed yet.
  test_support::StartedProgram second(program, {"tesselclient://rungame/?id=20001"}, {},
                                      win::ParvoloRoot() / "second");
  ASSERT_TRUE(test_support::FindWindowByClass(L"CommonMsgBox", 60s)) << first.Errors();
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(kill(server.pid, SIGKILL), 0);
  const auto code = first.Wait(60s);
  ASSERT_TRUE(code.has_value()) << "Parvolo did not end after its display was lost: " << first.Errors();
  EXPECT_EQ(*code, 0) << first.Errors();
  EXPECT_NE(first.Errors().find("was lost"), std::string::npos) << first.Errors();
  EXPECT_NE(first.Errors().find("] exit"), std::string::npos) << first.Errors();
  sim.Stop();
}

}  // namespace
