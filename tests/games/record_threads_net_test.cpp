// Game records and the game management under several threads at once, as the client runs
// them: exit callbacks against the tracker's scan, refreshes against launch and install,
// observers that come and go while events arrive. The assertions check the outcome; the
// ThreadSanitizer run of the suite reports any access outside the locks or a lock-order
// inversion.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/file_helpers.h"
#include "games/download_centre.h"
#include "games/game_actions.h"
#include "games/game_launcher.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/game_tracker.h"
#include "games/main_window_messages.h"
#include "games/user_game.h"
#include "platform/win/registry.h"
#include "tests/games/client_core_support.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/held_gate.h"
#include "tests/support/recording_window.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using platform_sim::CatalogueFamily;

class RecordThreadsTest : public test_support::CatalogueSimulatorTest {
 protected:
  void SetUp() override {
    CatalogueSimulatorTest::SetUp();
    catalogue_->SetGames({CatalogueFamily::SampleGame(10001), CatalogueFamily::SampleGame(10002)});
    for (const int id : {10001, 10002}) {
      GameInfo& game = registry_.games()[id];
      game.id = id;
      game.installType = kInstallRar;  // folder from SOFTWARE\TesselClient\Games\<id>
      ASSERT_TRUE(foundation::CreateDirectories(FolderOf(id)));
      test_support::SetRegistryString(win::HKEY_CURRENT_USER,
                                      L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(id), L"Path",
                                      FolderOf(id));
    }
    management_ = std::make_unique<GameManagement>(registry_);
    management_->SetIspSource([] { return std::string(); });
  }

  static std::wstring FolderOf(int id) { return L"C:\\Games\\Game" + std::to_wstring(id); }

  test_support::ScopedRoot root_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
};

TEST_F(RecordThreadsTest, ExitCallbacksAndTheScanLeaveTheRecordWhole) {
  GameTracker tracker(*management_);
  GameInfo* game = registry_.FindGame(10001);
  ASSERT_NE(game, nullptr);
  std::atomic<bool> stop{false};
  std::thread scanner([&] {
    while (!stop) tracker.Scan();
  });
  // The waiting threads of an installer, the game and an uninstaller, one after the other.
  for (int round = 0; round < 40; ++round) {
    std::thread installer([&] { InstallerExitCallback(game, nullptr, 0); });
    std::thread player([&] { GameExitCallback(game, nullptr); });
    std::thread uninstaller([&] { game->OnUninstallerExited(nullptr); });
    installer.join();
    player.join();
    uninstaller.join();
  }
  stop = true;
  scanner.join();
  auto lock = registry_.Lock();
  EXPECT_EQ(game->installpath, FolderOf(10001) + L"\\");
  EXPECT_EQ(game->status, kStatusInstalled);
}

TEST_F(RecordThreadsTest, RefreshesWhileTheMainThreadLaunchesAndInstalls) {
  test_support::RecordingWindow main(kMainWindowClassName);
  GameInfo* game = registry_.FindGame(10002);
  ASSERT_NE(game, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> refreshes{0};
  std::thread refresher([&] {
    while (!stop) {
      if (registry_.RefreshGame(10002)) ++refreshes;
      registry_.RefreshGameList();
    }
  });
  ASSERT_TRUE(main.PumpUntil([&] { return refreshes > 0; }));
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    // No launcher in the folder and no question (silent): back to the download centre.
    game->Launch(main.hwnd, true);
    // No package in the download folder: nothing starts.
    EXPECT_FALSE(game->Install(L"C:\\Downloads\\", main.hwnd));
  }
  stop = true;
  refresher.join();
  EXPECT_EQ(main.Count(WM_ADD_TO_DOWNLOAD_CENTRE), kRounds);
  for (const test_support::Received& got : main.Messages()) EXPECT_EQ(got.wparam, 10002u);
  auto lock = registry_.Lock();
  EXPECT_EQ(game->gameName, L"游戏 10002");  // the catalogue's record, whole
  EXPECT_EQ(game->installpath, FolderOf(10002) + L"\\");
}

// Observers are made and destroyed while another thread raises events: none sees a
// half-built or half-destroyed observer, and the centre's start takes the locks in the
// management's order.
TEST_F(RecordThreadsTest, ObserversComeAndGoWhileEventsArrive) {
  std::atomic<bool> stop{false};
  std::thread events([&] {
    while (!stop) {
      management_->AddRecentGame(10001);
      management_->AddRecentGame(10002);
      auto task = std::make_shared<DownloadTaskInfo>();
      task->taskID = "g_10001";
      task->productID = 10001;
      task->taskStatus = kTaskQueued;
      management_->AddTask(true, task);
      management_->DeleteTask(task);
    }
  });
  for (int round = 0; round < 100; ++round) {
    DownloadCentre centre(*management_);
    GameLauncher launcher(*management_);
    UserGame user(*management_);
    GameTracker tracker(*management_);
  }
  stop = true;
  events.join();
  EXPECT_TRUE(management_->Tasks().empty());
}

// A transfer whose release takes a while, as a kit deleting a large download does: it
// goes on until the test lets it end.
class SlowReleaseDownloader : public ScriptedDownloader {
 public:
  int Release(int mode) override {
    releasing.Pass();
    return ScriptedDownloader::Release(mode);
  }
  test_support::HeldGate releasing;
};

TEST_F(RecordThreadsTest, ADeleteReleasesItsTransferWithoutHoldingTheLocks) {
  DownloadCentre centre(*management_);
  SlowReleaseDownloader downloader;
  auto task = std::make_shared<DownloadTaskInfo>();
  task->taskID = "g_10001";
  task->productID = 10001;
  task->taskStatus = kTaskRunning;
  task->downloader = &downloader;
  management_->AddTask(false, task);
  ASSERT_EQ(centre.GetTaskState("g_10001"), kTaskStateDownloading);

  centre.DeleteTaskAsync(task);
  ASSERT_TRUE(downloader.releasing.WaitEntered());
  // The release is still going on; what the one-second tick and the windows ask answers
  // meanwhile (under the locks it would wait for the release).
  EXPECT_EQ(management_->FindTask("g_10001"), nullptr);
  EXPECT_TRUE(management_->Tasks().empty());
  EXPECT_TRUE(centre.Downloading().empty());
  EXPECT_TRUE(downloader.releasing.Holding()) << "answered only after the release";
  EXPECT_FALSE(downloader.released);
  downloader.releasing.Release();
  ASSERT_TRUE(test_support::WaitUntil([&] { return downloader.released.load(); }));
  EXPECT_EQ(downloader.releaseMode, 2);
}

}  // namespace
}  // namespace games
