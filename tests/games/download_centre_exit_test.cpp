// The download centre going away while its delete threads run: the wait is bounded, a file
// deletion not begun within it is skipped with its folder logged, and the task list keeps the
// delete.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "games/download_centre.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "tests/games/client_core_support.h"
#include "tests/support/held_gate.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A downloader whose release (the deletion of its files) goes on until the test lets it end.
class SlowReleaseDownloader : public ScriptedDownloader {
 public:
  int Release(int mode) override {
    releaseBegun = true;
    releasing.Pass();
    return ScriptedDownloader::Release(mode);
  }
  std::atomic<bool> releaseBegun{false};
  test_support::HeldGate releasing;
};

class DownloadCentreExit : public testing::Test {
 protected:
  void SetUp() override {
    management_ = std::make_unique<GameManagement>(registry_);
    centre_ = std::make_unique<DownloadCentre>(*management_);
  }
  void TearDown() override {
    centre_.reset();
    management_.reset();
  }

  std::shared_ptr<DownloadTaskInfo> AddRunningTask(int id, IDownloader& downloader) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = "g_" + std::to_string(id);
    task->productID = id;
    task->downloadFolder = L"C:\\Downloads\\Game" + std::to_wstring(id) + L"\\";
    task->taskStatus = kTaskRunning;
    task->downloader = &downloader;
    management_->AddTask(false, task);
    return task;
  }

  // Destroys the centre on a thread of its own; returns how long the destructor took.
  std::thread DestroyCentre(std::chrono::milliseconds& took) {
    return std::thread([this, &took] {
      const auto start = Clock::now();
      centre_.reset();
      took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    });
  }

  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
  std::unique_ptr<DownloadCentre> centre_;
};

TEST_F(DownloadCentreExit, ADeleteNotYetAtItsFilesIsLeftWithItsFolderLogged) {
  test_support::LogCapture log;
  SlowReleaseDownloader downloader;
  downloader.releasing.Release();
  const auto task = AddRunningTask(10061, downloader);
  std::chrono::milliseconds took{0};
  std::thread destroying;
  {
    // The delete thread waits for the management until the centre's exit wait is over.
    auto lock = management_->Lock();
    centre_->DeleteTaskAsync(task);
    destroying = DestroyCentre(took);
    EXPECT_TRUE(test_support::WaitUntil([&] { return log.Count("still running at exit") > 0; }));
  }
  destroying.join();
  EXPECT_GE(took, DownloadCentre::kExitWait);
  EXPECT_LT(took, DownloadCentre::kExitWait + DownloadCentre::kReleaseWait);
  EXPECT_FALSE(downloader.releaseBegun);
  EXPECT_EQ(management_->FindTask("g_10061"), nullptr);  // the delete itself went through
  EXPECT_EQ(log.Count("files of g_10061 not deleted at exit; they are left in C:\\Downloads\\Game10061\\"), 1)
      << log.Text();
}

TEST_F(DownloadCentreExit, ADeleteStillRunningAfterTheExitWaitIsLoggedAndEnds) {
  test_support::LogCapture log;
  SlowReleaseDownloader downloader;
  const auto task = AddRunningTask(10062, downloader);
  centre_->DeleteTaskAsync(task);
  ASSERT_TRUE(downloader.releasing.WaitEntered());
  std::chrono::milliseconds took{0};
  std::thread destroying = DestroyCentre(took);
  // The release ends only once the centre's exit wait is over.
  EXPECT_TRUE(test_support::WaitUntil([&] { return log.Count("still running at exit") > 0; }));
  downloader.releasing.Release();
  destroying.join();
  EXPECT_GE(took, DownloadCentre::kExitWait);
  EXPECT_LT(took, DownloadCentre::kExitWait + DownloadCentre::kReleaseWait);
  EXPECT_TRUE(downloader.released);
  EXPECT_EQ(log.Count("delete of g_10062 in C:\\Downloads\\Game10062\\ still running at exit"), 1) << log.Text();
  EXPECT_EQ(log.Count("left running"), 0);
}

}  // namespace
}  // namespace games
