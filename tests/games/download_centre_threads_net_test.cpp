// The download centre's delete and remove threads over the process's BitTorrent engine on
// 127.0.0.3: the work they do, and taking the centre and the management down after them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "games/download_centre.h"
#include "games/downloader_registry.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/status_folder.h"
#include "games/task_keys.h"
#include "platform/bt/engine.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {
namespace fs = std::filesystem;
using test_support::WaitUntil;

constexpr std::size_t kSize = 64 * 1024;
constexpr auto kWorkTimeout = std::chrono::seconds(20);

class DownloadCentreThreadsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::EnsureLoopbackEngine());
    root_ = test_support::TestOwnFolder();
    management_ = std::make_unique<GameManagement>(registry_);
    management_->SetIspSource([] { return std::string(); });
    centre_ = std::make_unique<DownloadCentre>(*management_);
  }

  void TearDown() override {
    centre_.reset();
    management_.reset();
    DownloaderRegistry::Instance().ReleaseAll();
  }

  // A task of product `id` whose package (a torrent of its own) is on disk; a running one
  // has its transfer started.
  std::shared_ptr<DownloadTaskInfo> AddTask(int id, int status) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = MakeTaskKey(kProductGame, id);
    task->productID = id;
    task->productType = kProductGame;
    task->taskStatus = status;
    task->downloadFolder = win::ToWindowsPath(Folder(id));
    test_support::WriteBytes(Folder(id) / "game.bin", test_support::RandomBytes(kSize, id));
    const fs::path torrent = root_ / (std::to_string(id) + ".torrent");
    test_support::MakeTorrent(Folder(id) / "game.bin", torrent);
    // A queued task without a torrent cannot be started by the management in between.
    if (status != kTaskQueued) task->torrentFilePath = win::ToWindowsPath(torrent);
    if (status == kTaskRunning) {
      IDownloader* downloader = DownloaderRegistry::Instance().Create(kBitTorrentDownLoader);
      downloader->SetSource(task->torrentFilePath);
      EXPECT_TRUE(downloader->Start(task->downloadFolder, StatusFolderOf(task->taskID)));
      task->downloader = downloader;
    }
    management_->AddTask(false, task);
    return task;
  }

  fs::path Folder(int id) const { return root_ / std::to_string(id); }
  bool HasPackage(int id) const { return fs::exists(Folder(id) / "game.bin"); }
  bool Gone(const std::shared_ptr<DownloadTaskInfo>& task) {
    return management_->FindTask(task->taskID) == nullptr &&
           centre_->GetTaskState(task->taskID) == kTaskStateNone;
  }

  fs::path root_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
  std::unique_ptr<DownloadCentre> centre_;
};

TEST_F(DownloadCentreThreadsTest, DeleteAndRemoveThreadsTakeTheTasksAwayWithTheirFiles) {
  auto running = AddTask(10001, kTaskRunning);
  auto queued = AddTask(10002, kTaskQueued);
  auto finished = AddTask(10003, kTaskFinished);
  ASSERT_EQ(centre_->GetTaskState(running->taskID), kTaskStateDownloading);
  ASSERT_EQ(centre_->GetTaskState(queued->taskID), kTaskStateDownloading);
  management_->FinishTask(finished);
  ASSERT_EQ(centre_->Finished(), TaskKeySet{finished->taskID});

  centre_->DeleteTaskAsync(running);
  centre_->DeleteTaskAsync(queued);
  centre_->RemoveTaskAsync(finished);
  // The transfers are released (deleting the files) after the tasks left the lists.
  ASSERT_TRUE(WaitUntil(
      [&] { return Gone(running) && Gone(queued) && Gone(finished) && !HasPackage(10001) && !HasPackage(10003); },
      kWorkTimeout));
  EXPECT_TRUE(management_->Tasks().empty());
  EXPECT_TRUE(centre_->Downloading().empty());
  EXPECT_TRUE(centre_->Queued().empty());
  EXPECT_TRUE(centre_->Finished().empty());

  centre_.reset();  // waits for threads still finishing their work
  EXPECT_EQ(running->downloader, nullptr);
  EXPECT_FALSE(HasPackage(10001));  // the transfer was released deleting its files
  EXPECT_TRUE(HasPackage(10002));   // a queued task has no transfer: its files stay
  EXPECT_EQ(finished->downloader, nullptr);
  EXPECT_FALSE(HasPackage(10003));  // deleted through a fresh transfer
}

TEST_F(DownloadCentreThreadsTest, TheCentreAndTheManagementCanGoRightAfterTheThreadsStart) {
  auto running = AddTask(10001, kTaskRunning);
  auto finished = AddTask(10003, kTaskFinished);
  management_->FinishTask(finished);
  centre_->DeleteTaskAsync(running);
  centre_->RemoveTaskAsync(finished);
  centre_.reset();
  // The threads had finished with the management, the centre still observing, when the
  // centre was gone.
  EXPECT_EQ(management_->FindTask(running->taskID), nullptr);
  EXPECT_EQ(management_->FindTask(finished->taskID), nullptr);
  management_.reset();
  EXPECT_EQ(running->downloader, nullptr);
  EXPECT_FALSE(HasPackage(10001));
  EXPECT_FALSE(HasPackage(10003));
}

}  // namespace
}  // namespace games
