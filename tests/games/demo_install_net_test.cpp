// A demo game the whole way from the simulator's package service to a running game, with the
// real parts: the BitTorrent downloader fetching from the torrent's web seed alone (no peer),
// the package's own setup program started by ProductInfo::Install, the install found where
// the catalogue entry says, and the game launched and ending by itself.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "games/downloader_registry.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "games/status_folder.h"
#include "platform/bt/engine.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_files.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"
#include "games/game_info_parser.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadBytes;
using test_support::WaitUntil;

class DemoInstall : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator_.Start());
    const platform_sim::DemoGame game{.id = 20011, .product_name = "SkyHarbor",
                                      .game_name = "天空港湾", .payload_bytes = 300 * 1024,
                                      .run_seconds = 1};
    ASSERT_TRUE(catalogue_.Publish(simulator_, {game})) << catalogue_.error();
    ASSERT_TRUE(games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.3")));
  }
  void TearDown() override {
    games::DownloaderRegistry::Instance().ReleaseAll();
    bt::Shutdown();
  }

  // The torrent as the client gets it: over HTTP from the entry's URL.
  fs::path FetchTorrent(const games::GameInfo& game) {
    httplib::Client client("127.0.0.1", simulator_.Port(platform_sim::kPackageService));
    auto reply = client.Get(game.torrentUrl.substr(simulator_.PackageUrl().size() - 1).c_str());
    EXPECT_TRUE(reply && reply->status == 200);
    const fs::path file = downloads_.host.parent_path() / "SkyHarbor.torrent";
    test_support::WriteBytes(file, reply ? reply->body : std::string());
    return file;
  }

  platform_sim::Simulator simulator_;
  platform_sim::DemoCatalogue catalogue_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                         {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  test_support::TestFolder downloads_{L"Downloads"};
  test_support::RecordingWindow main_;
};

TEST_F(DemoInstall, DownloadsFromTheWebSeedInstallsAndRuns) {
  games::GameInfo game = games::ParseGameInfo(catalogue_.packages()[0].entry);
  ASSERT_EQ(game.setupFile, L"SkyHarbor\\setup.exe");

  auto* downloader = static_cast<games::BitTorrentDownLoader*>(
      games::DownloaderRegistry::Instance().Create(games::kBitTorrentDownLoader));
  downloader->SetSource(win::ToWindowsPath(FetchTorrent(game)));
  ASSERT_TRUE(downloader->Start(downloads_.windows + L"\\", games::StatusFolderOf("g_20011")));
  ASSERT_TRUE(WaitUntil(
      [&] {
        downloader->RefreshInfo();
        return downloader->Poll(true) == games::kPollFinished;
      },
      60s));
  const fs::path package = catalogue_.packages()[0].folder;
  // The programs of the package keep their executable attribute.
  EXPECT_EQ(access((downloads_.host / "SkyHarbor" / "setup.exe").c_str(), X_OK), 0);
  EXPECT_NE(access((downloads_.host / "SkyHarbor" / "setup.ini").c_str(), X_OK), 0);
  for (const char* file : {"setup.exe", "setup.ini", "SkyHarbor.exe", "SkyHarbor.dat"})
    EXPECT_TRUE(ReadBytes(downloads_.host / "SkyHarbor" / file) == ReadBytes(package / file)) << file;
  // Only the package service served the pieces.
  bool ranged = false;
  for (const auto& request : simulator_.Requests())
    if (request.service == platform_sim::kPackageService && request.target.rfind("/SkyHarbor/", 0) == 0)
      ranged = true;
  EXPECT_TRUE(ranged);

  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_INSTALL_FINISHED, 60s));
  EXPECT_EQ(main_.Find(games::WM_INSTALL_FINISHED)->lparam, 1);
  EXPECT_EQ(game.status, games::kStatusInstalled);
  EXPECT_EQ(game.InstallFolder(), L"C:\\Games\\SkyHarbor\\");
  EXPECT_TRUE(game.IsInstalled());
  const fs::path installed = *win::ToHostPath(L"C:\\Games\\SkyHarbor");
  EXPECT_TRUE(ReadBytes(installed / "SkyHarbor.dat") == ReadBytes(package / "SkyHarbor.dat"));

  game.Launch(main_.hwnd, true);
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_GAME_STARTED, 60s));
  {
    // The game's exit callback writes the record on the process-waiting thread.
    auto lock = games::LockRecords();
    EXPECT_EQ(game.status, games::kStatusRunning);
  }
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_GAME_EXITED, 60s));  // its run time is 1 s
  EXPECT_EQ(game.status, games::kStatusInstalled);
  EXPECT_NE(ReadBytes(installed / "game.log").find("quit: time"), std::string::npos);

  // The game's own uninstaller removes what its setup installed, and the log tells the end.
  test_support::LogCapture log;
  main_.Clear();
  ASSERT_TRUE(game.Uninstall(main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(games::WM_UNINSTALL_FINISHED, 60s));
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_EQ(game.InstallFolder(), L"");
  EXPECT_EQ(log.Count("INFO: uninstall ended: game 20011: the uninstaller ended with exit code 0; folder "
                      "C:\\Games\\SkyHarbor\\ removed"),
            1)
      << log.Text();
}

}  // namespace
