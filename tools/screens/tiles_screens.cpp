// The main window's "my games" tab with tiles in each state (plain, downloading, installing,
// running, damaged, with its own picture and with the default one), as it appears on screen.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "games/client_core.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "platform/win/paths.h"
#include "tools/screens/screen_capture.h"
#include "ui/box_main_window.h"

namespace {

namespace fs = std::filesystem;

// No web pages: the page area stays as the skin draws it.
class QuietPages : public client_ui::IMainWindowPages {
 public:
  // Every page callback does nothing, so no web view is created or loaded.
  void CreateMainView(win::HWND, int, const std::string&) override {}
  void LoadMainPage(int, const std::string&) override {}
  void LoadMainUrl(const std::string&) override {}
  void ShowMainView(bool) override {}
  void FocusMainView() override {}
  void SetMainTab(int) override {}
  void FitMainViewToParent() override {}
  void LoadLoginPage(const std::string&, const std::string&) override {}
  void SetMainUserId(const std::string&) override {}
  void LoadGameInfo(win::HWND, const std::string&) override {}
  void ShowGameInfoView(bool) override {}
  void ResizeGameInfoView() override {}
  void OpenInDefaultBrowser(const std::string&) override {}
  void DeleteLoginCookie() override {}
};

// Dispatches only what is already queued and returns without waiting, letting pending work settle
// between steps.
void Pump() {
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

// An installed game's folder, as the registry points at it; the launcher left out when damaged.
void Install(games::GameInfo& game, bool damaged) {
  // Each game gets a folder named after its id; id 20001 gives C:\Games\G20001\.
  const std::wstring folder = L"C:\\Games\\G" + std::to_wstring(game.id) + L"\\";
  const fs::path host = *win::ToHostPath(folder);
  // The folder is made on the host side of the path mapping, so the registry entry points at a
  // directory that exists.
  fs::create_directories(host);
  // A damaged game has no run.exe, while its registry entry and status still say installed.
  if (!damaged) std::ofstream(host / "run.exe") << "#!/bin/sh\n";
  foundation::WriteRegStringIfChanged("SOFTWARE\\TesselClient\\Games\\" + std::to_string(game.id), "Path",
                                      foundation::WideToAnsi(folder));
  game.installType = games::kInstallRar;
  game.installpath = folder;
  game.gameLauncherEXE = L"run.exe";
  game.status = games::kStatusInstalled;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out;
  if (!screens::Start(argc, argv, &out)) return 2;
  // All state lives in a per-process folder under the temp directory, emptied first; PARVOLO_ROOT
  // and XDG_CONFIG_HOME are pointed at it before the core starts.
  const fs::path root = fs::temp_directory_path() / ("parvolo-screens-tiles-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  setenv("PARVOLO_ROOT", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  games::GameRegistry registry;
  games::ClientCoreSetup setup;
  setup.registry = &registry;
  // The engine hooks and the process list are stubbed out, so no download limit, shutdown or
  // process lookup takes effect.
  setup.engine.setDownloadSpeedLimit = [](std::int64_t) {};
  setup.engine.shutdown = [] {};
  setup.processNames = [] { return std::vector<std::wstring>(); };
  auto core = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), setup);
  core->Init();

  const wchar_t* names[] = {L"星海远航", L"龙城传说", L"像素赛车", L"水晶矿坑", L"天空要塞", L"幻境奇缘"};
  // Ids 20001 to 20006 take the six names in order; 20006 is then given no state or install below.
  for (int i = 0; i < 6; ++i) {
    games::GameInfo& game = registry.games()[20001 + i];
    game.id = 20001 + i;
    game.gameName = names[i];
    game.productName = "Demo" + std::to_string(i);
    game.torrentUrl = "http://127.0.0.1/demo.torrent";
  }
  // This gives 20001 installed, 20002 downloading, 20003 installing, 20004 installed then marked
  // running, and 20005 installed without its launcher.
  Install(registry.games()[20001], false);
  registry.games()[20002].status = games::kStatusDownloading;
  registry.games()[20003].status = games::kStatusInstalling;
  Install(registry.games()[20004], false);
  registry.games()[20004].status = games::kStatusRunning;
  Install(registry.games()[20005], true);
  // The program's own mark stands for a catalogue picture.
  const std::wstring skins = ui::PaintManager::GetResourcePath();
  // A skin path starting with / is used as it is; any other is mapped from a Windows path, and one
  // that cannot be mapped leaves just about_logo.png, which the exists check below then fails.
  const fs::path logo = (skins.starts_with(L"/") ? fs::path(foundation::WideToUtf8(skins))
                                                 : win::ToHostPath(skins).value_or(fs::path())) / "about_logo.png";

  client_ui::MainWindowServices services;
  services.addTrayIcon = [](const client_ui::TrayIconRequest&) {};
  services.removeTrayIcon = [] {};
  services.reportUsage = [](const std::string&, const std::string&) { return 1; };
  services.releaseLoginSegment = [] {};
  services.terminateProcess = [](int) {};
  client_ui::CBoxMainWindow window(core.get(), std::make_unique<QuietPages>(), services);
  if (window.CreateMainWindow() == nullptr) return 1;
  // The recent games are added in reverse id order, 20006 first.
  for (int id : {20006, 20005, 20004, 20003, 20002, 20001}) core->Management()->AddRecentGame(id);
  Pump();
  // Only when the logo exists does 20006 get a picture; the tiles are then rebuilt from the recent
  // list so the new icon path is used.
  if (fs::exists(logo)) {
    registry.games()[20006].icon.filePath = win::ToWindowsPath(logo);
    if (client_ui::CGameLayout* tiles = window.Tiles()) tiles->ResetTiles(core->Management()->RecentGames());
  }
  win::SendMessageW(window.GetHWND(), foundation::WM_MENU_MY_GAMES, 0, 0);
  win::ShowWindow(window.GetHWND(), win::SW_SHOWNORMAL);
  // The first picture comes before the first paint on screen; the second one is kept.
  screens::CaptureWindow(window.GetHWND(), out / "my-games-recent.png");
  screens::CaptureWindow(window.GetHWND(), out / "my-games-recent.png");
  // A tile selected: its panel follows the game's state.
  auto select = [&](int index) {
    client_ui::CGameLayout* tiles = window.Tiles();
    if (tiles == nullptr || tiles->TileAt(index) == nullptr) return;
    ui::Notification click;
    click.type = ui::notify::kClick;
    click.sender = tiles->TileAt(index)->GetItemAt(5);
    window.OnTileClicked(click);
  };
  // Indexes are tile positions in the layout, not game ids.
  select(3);
  screens::CaptureWindow(window.GetHWND(), out / "my-games-running-selected.png");
  select(2);
  screens::CaptureWindow(window.GetHWND(), out / "my-games-installing-selected.png");
  select(1);
  screens::CaptureWindow(window.GetHWND(), out / "my-games-downloading-selected.png");
  window.ShowLocalList();
  screens::CaptureWindow(window.GetHWND(), out / "my-games-local.png");
  window.ExitApplication();
  // The core is destroyed before its temp folder is removed.
  core.reset();
  fs::remove_all(root);
  return screens::Failures();
}
