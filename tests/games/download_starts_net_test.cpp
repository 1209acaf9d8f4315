// Download starts: a paused task asked for again, a failed start's message and cause, and the
// engine's speed limit.
#include "games/download_starts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/downloader_registry.h"
#include "games/game_management.h"
#include "games/main_window_messages.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using test_support::WaitUntil;

class DownloadStartsTest : public ClientCoreTest {
 protected:
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
  }

  // A paused task of the game (one found again from its status folder) whose torrent is
  // `torrent`, known to the download centre.
  std::shared_ptr<DownloadTaskInfo> AddPausedTask(int id, const std::wstring& torrent) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = "g_" + std::to_string(id);
    task->productID = id;
    task->torrentFilePath = torrent;
    task->downloadFolder = downloads_.windows + L"\\";
    task->taskStatus = kTaskPaused;
    core_->Management()->AddTask(false, task);
    return task;
  }

  int StatusOf(const std::shared_ptr<DownloadTaskInfo>& task) {
    auto lock = core_->Management()->Lock();
    return task->taskStatus;
  }
};

// Asking for a game whose task is in the centre tells so; a paused one is resumed then, as a
// queued one starts; a running one is left as it is.
TEST_F(DownloadStartsTest, AskingAgainForAPausedDownloadResumesIt) {
  ASSERT_TRUE(test_support::EnsureLoopbackEngine());
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  const test_support::GameTorrent package = test_support::MakeGameTorrent(downloads_.host / "made", 64 * 1024, 7);
  const std::wstring readable = win::ToWindowsPath(package.torrent);
  struct Case {
    int id;
    bool running;         // a running task instead of a paused one
    bool torrentReadable;  // the paused task's torrent file can be read (no fetch needed)
    int status;            // the task's status afterwards
    const char* line;      // the log line that ends the resume; null: nothing is posted
  };
  const Case cases[] = {
      {10061, false, true, kTaskRunning, "download g_10061 resumed: running"},
      {10062, false, false, kTaskPaused, "download g_10062 not resumed: it stays paused"},
      {10063, true, true, kTaskRunning, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AddGame(c.id);  // no torrent URL: a torrent that cannot be read cannot be had
    ScriptedDownloader scripted;
    const std::wstring torrent = c.torrentReadable ? readable : downloads_.windows + L"\\none.torrent";
    const auto task = c.running ? AddRunningTask(c.id, scripted) : AddPausedTask(c.id, torrent);
    EXPECT_EQ(core.Centre()->GetTaskState(task->taskID), kTaskStateDownloading);
    test_support::LogCapture log;
    {
      BoxAnswers answers("okButton");
      core.OnDownloadRecordReady(c.id, kProductGame);
      ASSERT_EQ(answers.texts.size(), 1u);
      EXPECT_EQ(answers.texts[0], L"该游戏已添加到下载中心");
    }
    if (c.line != nullptr) {
      EXPECT_TRUE(WaitUntil([&] { return log.Count(c.line) == 1; })) << log.Text();
    }
    EXPECT_EQ(StatusOf(task), c.status);
    EXPECT_EQ(log.Count("download of g_"), 0) << log.Text();  // no second start of its own
    core.Management()->DeleteTask(task);
  }
}

TEST_F(DownloadStartsTest, EachFailureKindIsToldWithItsCause) {
  struct Case {
    int result;
    win::UINT message;     // 0: nothing told
    const wchar_t* reason;  // the box's cause for WM_DOWNLOAD_NOT_STARTED
  };
  const Case cases[] = {
      {kAddDownloadStarted, 0, nullptr},
      {kAddDownloadTaskExists, 0, nullptr},
      {kAddDownloadNoSpace, WM_DOWNLOAD_NO_SPACE, nullptr},
      {kAddDownloadNoTorrent, WM_DOWNLOAD_NOT_STARTED, kDownloadNoTorrentText},
      {kAddDownloadNoFolder, WM_DOWNLOAD_NOT_STARTED, kDownloadNoFolderText},
      {kAddDownloadNotStarted, WM_DOWNLOAD_NOT_STARTED, kDownloadNoDownloaderText},
  };
  for (const Case& c : cases) {
    for (const int type : {kProductGame, kProductPatch, kProductTools}) {
      SCOPED_TRACE(std::to_string(c.result) + " type " + std::to_string(type));
      const NotStartedMessage told = NotStartedMessageOf(type, c.result);
      EXPECT_EQ(told.message, c.message);
      if (c.reason == nullptr) continue;
      EXPECT_EQ(NotStartedProductType(told.lparam), type);
      EXPECT_EQ(std::wstring(NotStartedReason(told.lparam)), c.reason);
    }
  }
}

// A start whose torrent cannot be had: one log line, the message with its cause, no task.
TEST_F(DownloadStartsTest, AStartWithoutATorrentTellsTheWindowWhy) {
  ClientCore& core = MakeCore();
  core.Init();
  GameInfo& game = AddGame(10064);
  game.productType = kProductGame;
  DownloadStarts starts(core.Management(), [](std::int64_t) {});
  starts.SetMainWindow(main_.hwnd);
  test_support::LogCapture log;
  starts.Start(downloads_.windows + L"\\", game);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_DOWNLOAD_NOT_STARTED));
  const std::optional<Received> told = main_.Find(WM_DOWNLOAD_NOT_STARTED);
  EXPECT_EQ(told->wparam, 10064u);
  EXPECT_EQ(std::wstring(NotStartedReason(told->lparam)), kDownloadNoTorrentText);
  EXPECT_EQ(log.Count("download of g_10064 not started: the torrent could not be fetched"), 1) << log.Text();
  EXPECT_EQ(core.FindTaskOfGame(10064), nullptr);
  starts.Drain(std::chrono::seconds(5));
}

TEST_F(DownloadStartsTest, TheSpeedLimitIsAppliedOnOffAndNotTwice) {
  std::vector<std::int64_t> applied;
  DownloadStarts starts(nullptr, [&](std::int64_t bytes) { applied.push_back(bytes); });
  struct Step {
    bool on;
    int limit;
    std::vector<std::int64_t> applied;  // every limit the engine got so far
  };
  const Step steps[] = {
      {false, 300, {0}},  // off is applied at first too
      {false, 300, {0}},
      {true, 300, {0, 300 * 1024}},
      {true, 300, {0, 300 * 1024}},  // the same again
      {true, 40, {0, 300 * 1024, 40 * 1024}},
      {false, 40, {0, 300 * 1024, 40 * 1024, 0}},
  };
  for (const Step& step : steps) {
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.isSpeedLimit = step.on;
    download.speedLimit = step.limit;
    foundation::SettingStore::Instance().SaveDownload(download);
    starts.ApplySpeedLimit();
    EXPECT_EQ(applied, step.applied) << step.on << " " << step.limit;
  }
}

}  // namespace
}  // namespace games
