// The download centre's task sets, badge and window requests, driven by the game
// management's events, with test windows in place of the main and download-centre windows.
#include "games/download_centre.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "games/game_event.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/main_window_messages.h"
#include "games/task_keys.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

using test_support::PumpPending;
using test_support::RecordingWindow;

// Stands in for the centre's window factory: it counts windows made, destroyed and cleaned, keeps
// the VIP flag it was given, and runs the test's hook in place of a modal loop.
class FakeWindows : public IDownloadCentreWindows {
 public:
  // Each call puts a fresh RecordingWindow in `window`, so a test reads only the messages sent to
  // the latest centre window.
  win::HWND CreateDownloadCentre(win::HWND, bool isVipUser) override {
    ++created;
    vip = isVipUser;
    window = std::make_unique<RecordingWindow>(L"TestDownloadCentreFrame");
    return window->hwnd;
  }
  // Without a hook this returns at once, so ShowWindow goes straight on to destroy the window;
  // with one, the test acts while the window counts as open.
  void RunModal(win::HWND) override {
    if (duringModal) duringModal();
  }
  void DestroyDownloadCentre(win::HWND) override { ++destroyed; }
  void RunCleanEnvironment(win::HWND) override { ++cleanups; }

  std::unique_ptr<RecordingWindow> window;
  std::function<void()> duringModal;
  int created = 0;
  int destroyed = 0;
  int cleanups = 0;
  bool vip = false;
};

// The management reads its ISP from a source that yields an empty string; main_ is a window of the
// main window's class, and the centre's badge and open requests reach it although no handle is
// passed to the centre.
class DownloadCentreTest : public testing::Test {
 protected:
  DownloadCentreTest() : main_(kMainWindowClassName) {
    management_ = std::make_unique<GameManagement>(registry_);
    management_->SetIspSource([] { return std::string(); });
  }

  // Keys come from MakeTaskKey, so product 10001 gives the key "g_10001" that the tests compare
  // with.
  static std::shared_ptr<DownloadTaskInfo> Task(int id, int status) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = MakeTaskKey(kProductGame, id);
    task->productID = id;
    task->productType = kProductGame;
    task->taskStatus = status;
    return task;
  }

  // Sets and announces the event under the management's lock, the way the management hands events
  // to its observers.
  void Raise(int kind, const std::shared_ptr<DownloadTaskInfo>& task) {
    auto lock = management_->Lock();
    management_->SetEvent(GameEvent{task->productID, kind, task});
    management_->Notify();
  }

  // Pumps first so posted messages arrive, then clears, so each call returns only what came since
  // the last one.
  std::vector<win::UINT> MainReceived() {
    PumpPending();
    auto received = main_.Numbers();
    main_.Clear();
    return received;
  }

  test_support::ScopedRoot root_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
  RecordingWindow main_;
  FakeWindows windows_;
};

using Messages = std::vector<win::UINT>;

// Running and queued tasks land in different sets but both report kTaskStateDownloading; a key in
// no set gives kTaskStateNone.
TEST_F(DownloadCentreTest, ConstructorSortsExistingTasksByStatus) {
  management_->AddTask(true, Task(10001, kTaskRunning));
  management_->AddTask(true, Task(10002, kTaskQueued));
  management_->AddTask(true, Task(10003, kTaskFinished));
  DownloadCentre centre(*management_, &windows_);
  EXPECT_EQ(centre.Downloading(), TaskKeySet{"g_10001"});
  EXPECT_EQ(centre.Queued(), TaskKeySet{"g_10002"});
  EXPECT_EQ(centre.Finished(), TaskKeySet{"g_10003"});
  EXPECT_EQ(centre.GetTaskState("g_10001"), kTaskStateDownloading);
  EXPECT_EQ(centre.GetTaskState("g_10002"), kTaskStateDownloading);
  EXPECT_EQ(centre.GetTaskState("g_10003"), kTaskStateFinished);
  EXPECT_EQ(centre.GetTaskState("g_10004"), kTaskStateNone);
}

// Each new task posts a count change followed by an open request; an event for a key already in a
// set posts nothing.
TEST_F(DownloadCentreTest, AddedTasksBadgeAndOpenTheCentreOnce) {
  DownloadCentre centre(*management_, &windows_);
  auto running = Task(10001, kTaskRunning);
  auto queued = Task(10002, kTaskQueued);
  Raise(kEventTaskAdded, running);
  Raise(kEventTaskQueued, queued);
  EXPECT_EQ(MainReceived(), (Messages{WM_DOWNLOAD_COUNT_CHANGED, WM_OPEN_DOWNLOAD_CENTRE,
                                      WM_DOWNLOAD_COUNT_CHANGED, WM_OPEN_DOWNLOAD_CENTRE}));
  EXPECT_EQ(centre.Downloading(), TaskKeySet{"g_10001"});
  EXPECT_EQ(centre.Queued(), TaskKeySet{"g_10002"});

  Raise(kEventTaskAdded, running);  // already known: nothing
  Raise(kEventTaskQueued, queued);
  EXPECT_TRUE(MainReceived().empty());
}

// A restart moves the key from Queued to Downloading with one count change; a second restart finds
// nothing queued and posts nothing.
TEST_F(DownloadCentreTest, QueuedTaskStartedMovesToDownloading) {
  DownloadCentre centre(*management_, &windows_);
  auto queued = Task(10002, kTaskQueued);
  Raise(kEventTaskQueued, queued);
  MainReceived();
  Raise(kEventTaskRestarted, queued);
  EXPECT_EQ(MainReceived(), Messages{WM_DOWNLOAD_COUNT_CHANGED});
  EXPECT_TRUE(centre.Queued().empty());
  EXPECT_EQ(centre.Downloading(), TaskKeySet{"g_10002"});
  Raise(kEventTaskRestarted, queued);  // not queued any more
  EXPECT_TRUE(MainReceived().empty());
  EXPECT_EQ(centre.Downloading(), TaskKeySet{"g_10002"});
}

// The finish is raised while the window is open, so the window receives SHOW_COMPLETED and then
// UPDATE_COUNT.
TEST_F(DownloadCentreTest, FinishedMovesToFinishedAndAsksTheOpenWindow) {
  DownloadCentre centre(*management_, &windows_);
  auto task = Task(10001, kTaskRunning);
  Raise(kEventTaskAdded, task);
  // Runs inside RunModal; PumpPending delivers the posted message before ShowWindow goes on to
  // destroy the window.
  windows_.duringModal = [&] {
    Raise(kEventTaskFinished, task);
    PumpPending();
  };
  centre.ShowWindow(main_.hwnd);
  EXPECT_EQ(windows_.window->Numbers(),
            (Messages{WM_DOWNLOAD_CENTRE_SHOW_COMPLETED, WM_DOWNLOAD_CENTRE_UPDATE_COUNT}));
  EXPECT_TRUE(centre.Downloading().empty());
  EXPECT_EQ(centre.Finished(), TaskKeySet{"g_10001"});
  EXPECT_EQ(centre.GetTaskState("g_10001"), kTaskStateFinished);
  MainReceived();
  Raise(kEventTaskFinished, task);  // not downloading: nothing
  EXPECT_TRUE(MainReceived().empty());
}

// Each deletion from a set posts exactly one count change; deleting a key in no set posts none.
TEST_F(DownloadCentreTest, DeletedTaskLeavesItsSetWithBadge) {
  DownloadCentre centre(*management_, &windows_);
  auto running = Task(10001, kTaskRunning);
  auto queued = Task(10002, kTaskQueued);
  Raise(kEventTaskAdded, running);
  Raise(kEventTaskQueued, queued);
  MainReceived();
  Raise(kEventTaskDeleted, queued);
  EXPECT_EQ(MainReceived(), Messages{WM_DOWNLOAD_COUNT_CHANGED});
  EXPECT_TRUE(centre.Queued().empty());
  Raise(kEventTaskDeleted, running);
  EXPECT_EQ(MainReceived(), Messages{WM_DOWNLOAD_COUNT_CHANGED});
  EXPECT_TRUE(centre.Downloading().empty());
  EXPECT_EQ(centre.GetTaskState("g_10001"), kTaskStateNone);
  Raise(kEventTaskDeleted, running);  // in no set: no badge
  EXPECT_TRUE(MainReceived().empty());
}

// Removing a finished task empties Finished but sends nothing to the main window.
TEST_F(DownloadCentreTest, RemovedFinishedTaskLeavesFinished) {
  management_->AddTask(true, Task(10003, kTaskFinished));
  DownloadCentre centre(*management_, &windows_);
  auto finished = Task(10003, kTaskFinished);
  Raise(kEventTaskRemoved, finished);
  EXPECT_TRUE(centre.Finished().empty());
  EXPECT_EQ(centre.GetTaskState("g_10003"), kTaskStateNone);
  EXPECT_TRUE(MainReceived().empty());
}

// A nested ShowWindow during the modal phase creates no second window, and a call on another
// thread finishes while the first ShowWindow is still inside RunModal; if that call blocked, the
// join would never return.
TEST_F(DownloadCentreTest, ShowWindowOpensOneWindowWithoutHoldingTheLock) {
  DownloadCentre centre(*management_, &windows_);
  centre.SetVipUser(true);
  bool otherThreadRan = false;
  windows_.duringModal = [&] {
    centre.ShowWindow(main_.hwnd);  // already open: nothing
    std::thread([&] { otherThreadRan = centre.GetTaskState("g_1") == kTaskStateNone; }).join();
  };
  centre.ShowWindow(main_.hwnd);
  EXPECT_EQ(windows_.created, 1);
  EXPECT_EQ(windows_.destroyed, 1);
  EXPECT_TRUE(windows_.vip);
  EXPECT_TRUE(otherThreadRan);
  EXPECT_FALSE(centre.IsWindowOpen());
  centre.ShowWindow(main_.hwnd);  // closed: opens again
  EXPECT_EQ(windows_.created, 2);
  centre.ShowCleanEnvironment(main_.hwnd);
  EXPECT_EQ(windows_.cleanups, 1);
}

// InstallTask gives kNotStarted for a null task or a product without a record, and kRunning for a
// running game, whose status stays kStatusRunning.
TEST_F(DownloadCentreTest, InstallTaskNeedsTaskAndRecordAndAGameThatIsNotRunning) {
  DownloadCentre centre(*management_, &windows_);
  EXPECT_EQ(centre.InstallTask(nullptr), DownloadCentre::InstallResult::kNotStarted);
  // No record of 10999.
  EXPECT_EQ(centre.InstallTask(Task(10999, kTaskFinished)), DownloadCentre::InstallResult::kNotStarted);
  // A running game is not installed again over itself, its package there or not.
  {
    // The lock lives only in this block, so it is released before InstallTask is called.
    auto lock = registry_.Lock();
    GameInfo& game = registry_.games()[10998];
    game.id = 10998;
    game.productName = "Running";
    game.setupFile = L"Running\\setup.exe";
    game.status = kStatusRunning;
  }
  EXPECT_EQ(centre.InstallTask(Task(10998, kTaskFinished)), DownloadCentre::InstallResult::kRunning);
  auto lock = registry_.Lock();
  EXPECT_EQ(registry_.games()[10998].status, kStatusRunning);
}

// TaskFolderToOpen joins the folder part of setupExePath to the download folder when that folder
// exists, and otherwise falls back to the download folder.
TEST_F(DownloadCentreTest, TaskFolderIsTheSetupFolderWhenItExists) {
  const auto host = std::filesystem::temp_directory_path() / "centre_task_folder";
  // Clearing the folder first means files left over from an earlier run cannot change which cases
  // find an existing folder.
  std::filesystem::remove_all(host);
  std::filesystem::create_directories(host / "setup");
  const std::wstring download = win::ToWindowsPath(host);
  ASSERT_FALSE(download.empty());
  DownloadTaskInfo task;
  task.downloadFolder = download;
  // "setup\install.exe" maps to download + "\setup" because host/setup was created; "missing" has
  // no folder, and a bare name or an empty path has no folder part, so all three give the download
  // folder.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"setup\\install.exe", download + L"\\setup"},  // existing folder
      {L"missing\\install.exe", download},            // absent folder: the download folder
      {L"install.exe", download},
      {L"", download}};
  for (const auto& [setupExe, expected] : cases) {
    task.setupExePath = setupExe;
    EXPECT_EQ(TaskFolderToOpen(task), expected);
  }
  std::filesystem::remove_all(host);
}

}  // namespace
}  // namespace games
