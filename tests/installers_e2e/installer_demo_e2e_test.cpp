// The RAR and MSI demo games the whole way: the simulator's package service and web seed,
// the BitTorrent downloader, ProductInfo::Install starting the real Caskel and Tarrow
// programs (beside this test program), the install found through the per-game key, and the
// game started from the installed folder.
#include <gtest/gtest.h>
#include <httplib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/program_paths.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "games/downloader_registry.h"
#include "games/game_launchers.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "games/status_folder.h"
#include "platform/bt/engine.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_window.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"
#include "games/game_info_parser.h"

// Declared so that RunInstaller can hand this test program's own environment to the spawned
// installer through posix_spawn.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::WaitUntil;

// Each test gets a fresh simulator with the demo catalogue published, a BitTorrent engine, the
// installers' skin in the cache, and the download setting pointed at downloads_.
class InstallerDemo : public testing::Test {
 protected:
  void SetUp() override {
    // The simulator must be running before Publish, which is given it to publish the demo games.
    ASSERT_TRUE(simulator_.Start());
    ASSERT_TRUE(catalogue_.Publish(simulator_, platform_sim::InstallerDemoGames())) << catalogue_.error();
    // The engine must run before Download creates a BitTorrent downloader; TearDown stops it with
    // bt::Shutdown.
    ASSERT_TRUE(games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.3")));
    // The installers read their skin where the main program unpacks it.
    const fs::path skin = *win::ToHostPath(foundation::GetCacheFolder() + L"skin");
    fs::create_directories(skin);
    // Overwriting lets a skin left by an earlier test or run be replaced instead of making copy
    // throw.
    fs::copy(fs::path(PARVOLO_SKIN_DIR) / "skin", skin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    // The trailing backslash matches the folder form later passed to Start and Install.
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
  }
  void TearDown() override {
    // The downloaders created by Download are released first, then the engine SetUp started is
    // shut down.
    games::DownloaderRegistry::Instance().ReleaseAll();
    bt::Shutdown();
  }

  // Fetches the game's torrent from the package service, writes it beside the download folder as
  // <key>.torrent, and starts a BitTorrent downloader into downloads_, polling until it reports
  // finished or 20 seconds pass.
  void Download(const games::GameInfo& game, const std::string& key) {
    httplib::Client client("127.0.0.1", simulator_.Port(platform_sim::kPackageService));
    auto reply = client.Get(game.torrentUrl.substr(simulator_.PackageUrl().size() - 1).c_str());
    ASSERT_TRUE(reply && reply->status == 200);
    // The parent folder keeps the torrent file out of the folder the download fills.
    const fs::path torrent = downloads_.host.parent_path() / (key + ".torrent");
    test_support::WriteBytes(torrent, reply->body);
    auto* downloader = static_cast<games::BitTorrentDownLoader*>(
        games::DownloaderRegistry::Instance().Create(games::kBitTorrentDownLoader));
    downloader->SetSource(win::ToWindowsPath(torrent));
    ASSERT_TRUE(downloader->Start(downloads_.windows + L"\\", games::StatusFolderOf(key)));
    ASSERT_TRUE(WaitUntil(
        [&] {
          // Info is refreshed before each poll; on timeout the failure message shows the state
          // from one more Poll(false).
          downloader->RefreshInfo();
          return downloader->Poll(true) == games::kPollFinished;
        },
        20s))
        << "download state " << downloader->Poll(false);
  }

  // Parses the catalogue entry, checks its setup file, downloads it, installs with main_ as the
  // window that receives the result, checks the install folder and payload, then starts the game
  // and ends it.
  void InstallAndRun(std::size_t index, const wchar_t* package_file) {
    const platform_sim::DemoPackage& package = catalogue_.packages()[index];
    games::GameInfo game = games::ParseGameInfo(package.entry);
    SCOPED_TRACE(package.game.product_name);
    // The setup file is relative: the product name's folder, then the package file, e.g.
    // CrystalMine.rar.
    ASSERT_EQ(game.setupFile, foundation::Utf8ToWide(package.game.product_name) + L"\\" + package_file);
    Download(game, "g_" + std::to_string(game.id));

    // Cleared so Find sees only this install's messages, not those of a previous InstallAndRun in
    // the same test.
    main_.Clear();
    ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
    ASSERT_TRUE(main_.PumpUntilMessage(games::WM_INSTALL_FINISHED, 30s));
    // An lparam of 1 is what a successful install gives; the failing tests below expect 0.
    EXPECT_EQ(main_.Find(games::WM_INSTALL_FINISHED)->lparam, 1);
    const std::wstring folder = downloads_.windows + L"\\Games\\" + foundation::Utf8ToWide(package.game.product_name) + L"\\";
    EXPECT_EQ(game.InstallFolder(), folder);
    EXPECT_TRUE(game.IsInstalled());
    const fs::path installed = *win::ToHostPath(folder);
    // The installed payload must be exactly the catalogue's payload_bytes long, so a cut-short
    // unpack fails here.
    EXPECT_EQ(ReadFile(installed / "data" / (package.game.product_name + ".dat")).size(), package.game.payload_bytes);

    game.Launch(main_.hwnd, true);
    ASSERT_TRUE(main_.PumpUntilMessage(games::WM_GAME_STARTED, 5s));
    // The window is pumped a while so the running game is not told to stop the moment it starts.
    main_.PumpFor(300ms);
    // An empty quit file in the installed folder is what this test expects to end the game,
    // checked by WM_GAME_EXITED below.
    test_support::WriteFile(installed / "quit", "");
    ASSERT_TRUE(main_.PumpUntilMessage(games::WM_GAME_EXITED, 10s));
  }

  platform_sim::Simulator simulator_;
  // The catalogue builds its packages under PARVOLO_ROOT from the demo setup and game programs
  // named when the test was built.
  platform_sim::DemoCatalogue catalogue_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                         {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  // One folder seen two ways: host for std::filesystem, windows for the program's own calls.
  test_support::TestFolder downloads_{L"InstallerDownloads"};
  test_support::RecordingWindow main_;
};

TEST_F(InstallerDemo, TheRarGameIsUnpackedByCaskelAndRuns) {
  InstallAndRun(0, L"CrystalMine.rar");
  // Caskel's desktop shortcut opens the game's URL.
  const fs::path desktop = *win::ToHostPath(foundation::GetDesktopFolder());
  // Both shortcut forms are checked, a .url file with a CRLF line ending and a .desktop file, each
  // named after the game's product name.
  EXPECT_NE(ReadFile(desktop / "水晶矿坑.url").find("URL=tesselclient://rungame/?id=20004\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(desktop / "水晶矿坑.desktop").find("tesselclient://rungame/?id=20004"), std::string::npos);
}

TEST_F(InstallerDemo, TheMsiGameIsInstalledByTarrowAndRuns) {
  InstallAndRun(1, L"SkyFortress.msi");
}

// A cleared cache: the installers unpack the skin archive beside them first, as the main
// program does at its start.
TEST_F(InstallerDemo, InstallersWithoutUnpackedSkinsUnpackThemAndInstall) {
  const fs::path skin = *win::ToHostPath(foundation::GetCacheFolder() + L"skin");
  // The skin is removed before each package, so each installer must unpack its own rather than use
  // one the other left.
  for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
    fs::remove_all(skin);
    InstallAndRun(index, index == 0 ? L"CrystalMine.rar" : L"SkyFortress.msi");
    EXPECT_TRUE(fs::exists(skin / "Caskel" / "Caskel.xml"));
  }
}

// The system's package reader fails hard on some damaged packages: only the installer's own
// process ends, and the game is reported as not installed.
TEST_F(InstallerDemo, APackageThatBreaksThePackageReaderLeavesTheGameNotInstalled) {
  // Package 1 is the MSI game; nothing is downloaded, the damaged package is copied straight to
  // where Install looks for the setup file.
  const platform_sim::DemoPackage& package = catalogue_.packages()[1];
  games::GameInfo game = games::ParseGameInfo(package.entry);
  const fs::path setup = downloads_.host / package.game.product_name / "SkyFortress.msi";
  fs::create_directories(setup.parent_path());
  fs::copy_file(fs::path(PARVOLO_MSI_TESTDATA) / "package_reader_crash.msi", setup);

  test_support::LogCapture log;
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_INSTALL_FINISHED, 60s));
  EXPECT_EQ(main_.Find(games::WM_INSTALL_FINISHED)->lparam, 0);
  EXPECT_FALSE(game.IsInstalled());
  EXPECT_TRUE(game.InstallFolder().empty());
  EXPECT_FALSE(fs::exists(downloads_.host / "Games" / package.game.product_name));
  // Exactly one log line of the installer's end: its process ended and was reported once.
  EXPECT_EQ(log.Count("Tarrow.exe ended with exit code"), 1) << log.Text();
}

// Tarrow refuses a package whose product another game holds: with the folder of an earlier
// install still there, the game is not taken for installed and gets no launcher.
TEST_F(InstallerDemo, ARefusedReinstallIsNotTakenForAnInstall) {
  const platform_sim::DemoPackage& package = catalogue_.packages()[1];
  games::GameInfo game = games::ParseGameInfo(package.entry);
  // The package downloads normally; the lines below then fake an earlier install: a leftover file,
  // the game's Path value, and a product code key held by another game.
  Download(game, "g_" + std::to_string(game.id));
  const std::wstring folder = downloads_.windows + L"\\Games\\" + foundation::Utf8ToWide(package.game.product_name) + L"\\";
  test_support::WriteFile(*win::ToHostPath(folder + L"old.txt"), "left from before");
  const std::wstring id = std::to_wstring(game.id);
  // A launcher left by an earlier test would make the check at the end pass or fail for the wrong
  // reason.
  games::RemoveGameLaunchers(game.id);  // an earlier test's
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\" + id, L"Path", folder);
  wchar_t code[40];
  // Builds a product code from the game id, zero-padded to twelve digits: an id of 30111 gives
  // {5D3E7A10-0000-4000-8000-000000030111}, 38 characters plus the terminator within the 40.
  std::swprintf(code, 40, L"{5D3E7A10-0000-4000-8000-%012d}", game.id);
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Installer\\Products\\" + std::wstring(code),
                                  L"Game", L"29999");

  test_support::LogCapture log;
  main_.Clear();
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_INSTALL_FINISHED, 60s));
  EXPECT_EQ(main_.Find(games::WM_INSTALL_FINISHED)->lparam, 0);
  EXPECT_FALSE(game.IsInstalled());
  // Both Tarrow's own exit code and the install's failure are logged once each.
  EXPECT_EQ(log.Count("Tarrow.exe ended with exit code 3"), 1) << log.Text();
  EXPECT_EQ(log.Count("installer of product " + std::to_string(game.id) + " failed with exit code 3"), 1) << log.Text();
  EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_DATA_HOME")) / "applications" /
                          ("parvolo-game-" + std::to_string(game.id) + ".desktop")));
  // No game.exe beside old.txt: the refused package put nothing into the old folder.
  EXPECT_FALSE(fs::exists(*win::ToHostPath(folder + L"game.exe")));
}

// Runs an installer program beside this one with the arguments; its exit status, with its
// standard error in `log`.
int RunInstaller(const std::string& program, const std::vector<std::string>& arguments, std::string& log) {
  const fs::path folder = *win::ToHostPath(foundation::GetProgramFolderW());
  const fs::path log_file = fs::path(std::getenv("PARVOLO_ROOT")) / (program + ".log");
  std::vector<std::string> argv = {(folder / program).string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  // The char pointers point into argv's strings, so argv must outlive posix_spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  log = ReadFile(log_file);
  // A program ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallerPrograms, MissingArgumentsEndAtOnceWithAMessage) {
  std::string log;
  // With too few arguments each program ends at once with exit status 0; the message names how
  // many it expects and, when some were given, how many it got.
  EXPECT_EQ(RunInstaller("Caskel", {}, log), 0);
  EXPECT_NE(log.find("expects six arguments"), std::string::npos) << log;
  EXPECT_EQ(RunInstaller("Caskel", {"C:\\a.rar", "C:\\G\\"}, log), 0);
  EXPECT_NE(log.find("got 2"), std::string::npos) << log;
  EXPECT_EQ(RunInstaller("Tarrow", {"C:\\a.msi"}, log), 0);
  EXPECT_NE(log.find("expects five arguments"), std::string::npos) << log;
}

// Where no window can be made (no skin archive beside the program and none unpacked), the
// installer ends with its own exit code and says why.
TEST(InstallerPrograms, WithoutAnySkinTheyFailWithAnExitCode) {
  // Each program is copied alone into a folder with no skin archive beside it, and the unpacked
  // skin is removed, so neither source of a skin is there.
  const fs::path programs = *win::ToHostPath(foundation::GetProgramFolderW());
  const fs::path alone = fs::path(std::getenv("PARVOLO_ROOT")) / "alone";
  fs::create_directories(alone);
  std::error_code ignored;
  fs::remove_all(*win::ToHostPath(foundation::GetCacheFolder() + L"skin"), ignored);
  for (const std::string program : {"Caskel", "Tarrow"}) {
    fs::copy_file(programs / program, alone / program, fs::copy_options::overwrite_existing);
    test_support::StartedProgram run(alone / program,
                                     {"C:\\a.pkg", "C:\\G\\", "Game", "20099", "C:\\icon.png", "C:\\G\\g.exe"},
                                     alone, alone / (program + "-output"));
    // Both programs are expected to end with exit code 2 and the message saying nothing was
    // installed.
    EXPECT_EQ(run.Wait(60s), 2) << program;
    EXPECT_NE(run.Errors().find("cannot create its window, nothing installed"), std::string::npos) << run.Errors();
  }
}

}  // namespace
