// An uninstall that removed the game takes its download's status folder along; one that failed
// keeps it.
#include "games/uninstalled_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "games/status_folder.h"
#include "games/task_keys.h"
#include "tests/games/client_core_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_values.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::SetRegistryString;
using test_support::WaitUntil;

class UninstalledDownload : public ClientCoreTest {
 protected:
  static constexpr int kId = 10031;

  void SetUp() override {
    ClientCoreTest::SetUp();
    MakeCore().Init();
    status_ = *HostPathOf(StatusFolderOf(MakeTaskKey(kProductGame, kId)));
    fs::create_directories(status_);
    std::ofstream(status_ / "resume.dat") << "resume";
  }

  // A RAR install of the game, as the installer records it.
  GameInfo& InstalledRarGame() {
    GameInfo& game = AddGame(kId);
    game.installType = kInstallRar;
    game.installpath = install_.windows + L"\\";
    game.status = kStatusInstalled;
    const std::wstring key = L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(kId);
    SetRegistryString(win::HKEY_CURRENT_USER, key, L"Path", install_.windows);
    SetRegistryString(win::HKEY_CURRENT_USER, key, L"Created", L"1");
    std::ofstream(install_.host / "game.exe") << "x";
    return game;
  }

  // The game's task in the given state, with a downloader the test sees released.
  std::shared_ptr<DownloadTaskInfo> AddTask(int status) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = MakeTaskKey(kProductGame, kId);
    task->productID = kId;
    task->downloadFolder = downloads_.windows + L"\\";
    task->taskStatus = status == kTaskFinished ? kTaskRunning : status;
    task->downloader = &downloader_;
    core_->Management()->AddTask(false, task);
    // Finished as a download finishes: the download centre lists it under 已完成.
    if (status == kTaskFinished) core_->Management()->FinishTask(task);
    return task;
  }

  // What the main window hands over from WM_UNINSTALL_FINISHED.
  bool UninstallerEndSaysRemoved() {
    for (const Received& got : main_.Messages())
      if (got.message == WM_UNINSTALL_FINISHED) return got.lparam == 0;
    ADD_FAILURE() << "no WM_UNINSTALL_FINISHED";
    return false;
  }

  test_support::TestFolder install_{L"Downloads\\Games\\Zork"};
  ScriptedDownloader downloader_;
  fs::path status_;
};

// A RAR uninstall with no task left in the download centre takes the status folder.
TEST_F(UninstalledDownload, ARarUninstallTakesAStatusFolderNoTaskHolds) {
  GameInfo& game = InstalledRarGame();
  ASSERT_EQ(game.Uninstall(main_.hwnd).kind, UninstallOutcome::kRemoved);
  core_->OnUninstallEnded(kId, true);
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(status_); }));
}

// A finished task stays under 已完成 with its package and folder: it may be installed again.
TEST_F(UninstalledDownload, AFinishedTaskKeepsItsPackageAndFolder) {
  test_support::LogCapture log;
  GameInfo& game = InstalledRarGame();
  const auto task = AddTask(kTaskFinished);
  ASSERT_EQ(game.Uninstall(main_.hwnd).kind, UninstallOutcome::kRemoved);
  core_->OnUninstallEnded(kId, true);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("stays in the download centre") == 1; })) << log.Text();
  EXPECT_EQ(core_->FindTaskOfGame(kId), task);
  EXPECT_TRUE(fs::exists(status_ / "resume.dat"));
  EXPECT_EQ(downloader_.releaseMode, -1);
}

TEST_F(UninstalledDownload, AnUninstallerThatEndedWithTheGameGoneTakesTheStatusFolder) {
  GameInfo& game = AddGame(kId);
  game.installType = kInstallOwnSetup;
  game.installpath = install_.windows + L"\\";
  fs::remove_all(install_.host);  // what the uninstaller did
  EXPECT_FALSE(game.OnUninstallerExited(main_.hwnd, 0));
  core_->OnUninstallEnded(kId, UninstallerEndSaysRemoved());
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(status_); }));
}

TEST_F(UninstalledDownload, AFailedUninstallKeepsTheStatusFolder) {
  // The uninstaller ended with the game's folder still there.
  GameInfo& game = AddGame(kId);
  game.installType = kInstallOwnSetup;
  game.installpath = install_.windows + L"\\";
  std::ofstream(install_.host / "game.exe") << "x";
  EXPECT_TRUE(game.OnUninstallerExited(main_.hwnd, 1));
  core_->OnUninstallEnded(kId, UninstallerEndSaysRemoved());
  // A RAR uninstall without its installer record removes nothing.
  GameInfo other;
  other.id = kId;
  other.installType = kInstallRar;
  other.installpath = install_.windows + L"\\";
  EXPECT_EQ(other.Uninstall(main_.hwnd).kind, UninstallOutcome::kFailed);
  EXPECT_TRUE(fs::exists(status_ / "resume.dat"));
  EXPECT_TRUE(fs::exists(install_.host / "game.exe"));
}

TEST_F(UninstalledDownload, ADownloadStillGoingKeepsItsTaskAndFolder) {
  test_support::LogCapture log;
  InstalledRarGame();
  const auto task = AddTask(kTaskPaused);
  core_->OnUninstallEnded(kId, true);
  ASSERT_TRUE(WaitUntil([&] { return log.Count("stays in the download centre") == 1; })) << log.Text();
  EXPECT_EQ(core_->FindTaskOfGame(kId), task);
  EXPECT_TRUE(fs::exists(status_ / "resume.dat"));
  EXPECT_EQ(downloader_.releaseMode, -1);
}

}  // namespace
}  // namespace games
