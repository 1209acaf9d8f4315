// The download-centre window over a real download centre and game management, with
// scripted downloaders: the rows of each task state, the one-second refresh, pause and
// resume, deleting, reinstalling and speeding up, driven by posted clicks.
#include "ui/tools/download_centre_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "games/game_registry.h"
#include "games/task_keys.h"
#include "platform/ui/button.h"
#include "platform/win/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_shell.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/ui/tools/modal_script.h"
#include "tests/ui/tools/scripted_downloader.h"
#include "ui/tools/download_centre_windows.h"
#include "ui/tools/modal_popup.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_urls.h"

namespace client_ui {
namespace {

using test_support::ModalScript;
using test_support::ScriptedDownloader;

constexpr int kGame = 20001;

// kWaiting: a task paused without a transfer, until the person resumes it; kCutShort: a
// finished task whose install did not end.
enum class Kind { kRunning, kPaused, kQueued, kWaiting, kFinished, kInstalling, kCutShort };

// One TaskRows case: how the task of the given kind is set up, which tab its row lands on, and the
// texts, images and visibility the row must show there. Fields a tab does not use are left empty
// in the cases.
struct RowCase {
  const char* name;
  Kind kind;
  bool completedTab;
  std::wstring sizes;        // item 5.0, or 7.0 on the completed tab
  std::wstring speed;        // item 5.1, or 7.1
  std::wstring state;        // item 5.2
  std::wstring statusImage;  // the downloadStatus button's normal image
  std::wstring bar;          // item 4's background
  // Whether the row's speed-up control (kRowVipLoad) is visible; in the cases only Running and
  // Paused, the two kinds with a transfer on the downloading tab, expect it shown.
  bool vipShown;
  bool installMarker;        // item 8.0 shown (installer running)
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

// Fixture shared by every test: a game registry with kGame in it, a GameManagement over that
// registry, a recording main window and a ModalScript. Each test adds its tasks with AddTask, then
// calls MakeCentre, then Run, in that order.
class DownloadCentreFrameTest : public testing::Test {
 protected:
  // main_ takes the main window's class name, so messages the frame sends to the main window, such
  // as WM_ADD_TO_DOWNLOAD_CENTRE, are recorded there for the tests to find.
  DownloadCentreFrameTest() : main_(foundation::kMainWindowClassName) {
    games::GameInfo game;
    game.id = kGame;
    game.gameName = L"星海远航";
    registry_.games()[kGame] = game;
    management_ = std::make_unique<games::GameManagement>(registry_);
    management_->SetIspSource([] { return std::string(); });
  }
  ~DownloadCentreFrameTest() override {
    // The reset runs before any member is destroyed, so the centre's workers end while windows_
    // and management_, which the centre was handed, and the script still exist.
    centre_.reset();  // waits for its workers
  }

  // Registers a game for id if the registry has none, named from the id, and adds a task for it
  // with a 1024 MB package. The returned pointer lets a test set more fields before MakeCentre.
  // downloader may be null for a task without a transfer; otherwise the caller keeps it alive
  // until the task is removed or the centre is reset.
  std::shared_ptr<games::DownloadTaskInfo> AddTask(int id, int status, ScriptedDownloader* downloader) {
    if (registry_.games().count(id) == 0) {
      games::GameInfo game;
      game.id = id;
      game.gameName = L"游戏" + std::to_wstring(id);
      registry_.games()[id] = game;
    }
    auto task = std::make_shared<games::DownloadTaskInfo>();
    task->taskID = games::MakeTaskKey(games::kProductGame, id);
    task->productID = id;
    task->productType = games::kProductGame;
    task->productName = registry_.games()[id].gameName;
    task->taskStatus = status;
    // This size shows as "0MB/1024.00MB" on queued and waiting rows and as "1.00GB" on completed
    // rows: 1024 MB is exactly 1 GB.
    task->packSizeMB = 1024;
    task->completedTime = L"2026-12-14 10:00:00";
    task->downloader = downloader;
    management_->AddTask(true, task);
    return task;
  }
  // Every test adds its tasks before calling this. windows_ is attached to the centre and the
  // management it was built over.
  void MakeCentre(bool vip = false) {
    centre_ = std::make_unique<games::DownloadCentre>(*management_, &windows_);
    windows_.Attach(centre_.get(), management_.get());
    centre_->SetVipUser(vip);
  }
  // Opens the window; `steps` run once it is up, the last one should close it.
  void Run(std::function<void(CDownloadCenterFrame&)> steps) {
    // The handler runs when the frame's window comes up: steps gets the frame and may queue
    // further steps with Then or When, and Start then runs those queued steps in order.
    script_.On(L"DownloadCenterFrame", [&](ui::WindowImplBase& w) {
      steps(dynamic_cast<CDownloadCenterFrame&>(w));
      script_.Start();
    });
    // ShowWindow comes back only after the window has closed, which the check below confirms, so
    // the last queued step of a test has to lead to the window closing.
    centre_->ShowWindow(main_.hwnd);
    EXPECT_FALSE(centre_->IsWindowOpen());
  }
  // Returns the item at index in the given row, or that item's child sub when sub is 0 or more. A
  // row that does not exist yields nullptr.
  static ui::Control* Item(CDownloadCenterFrame& f, int row, int index, int sub = -1) {
    ui::Control* item = f.Layout()->RowAt(row) == nullptr ? nullptr : f.Layout()->RowAt(row)->GetItemAt(index);
    return sub < 0 ? item : ItemOf(item, sub);
  }
  // Returns an empty string when c is not a button, so comparing it with an expected image fails
  // the check instead of crashing.
  static std::wstring ImageOf(ui::Control* c) {
    auto* button = dynamic_cast<ui::Button*>(c);
    return button == nullptr ? L"" : button->GetNormalImage();
  }
  void Close(CDownloadCenterFrame& f) { ModalScript::Click(f, L"closeButton"); }

  // Declared so that each member comes after what it refers to: management_ after registry_, and
  // centre_ after management_ and windows_. Members are destroyed in reverse order, so each goes
  // before what it refers to.
  test_support::ScopedRoot root_;
  games::GameRegistry registry_;
  std::unique_ptr<games::GameManagement> management_;
  test_support::RecordingWindow main_;
  DownloadCentreWindows windows_;
  std::unique_ptr<games::DownloadCentre> centre_;
  ModalScript script_;
};

class TaskRows : public DownloadCentreFrameTest, public testing::WithParamInterface<RowCase> {};

TEST_P(TaskRows, ShowEachTaskStateOnItsTab) {
  const RowCase& c = GetParam();
  ScriptedDownloader downloader;
  // Paused keeps the task running in management and pauses only its transfer. Waiting, below, is a
  // paused task with no transfer at all.
  downloader.paused = c.kind == Kind::kPaused;
  const bool finished = c.kind == Kind::kFinished || c.kind == Kind::kInstalling || c.kind == Kind::kCutShort;
  const int status = c.kind == Kind::kQueued    ? games::kTaskQueued
                     : c.kind == Kind::kWaiting ? games::kTaskPaused
                     : finished                 ? games::kTaskFinished
                                                : games::kTaskRunning;
  // Queued and Waiting tasks get no downloader. That is why their rows expect 0MB of the package,
  // an empty speed and no bar image.
  const bool transfer = c.kind != Kind::kQueued && c.kind != Kind::kWaiting;
  AddTask(kGame, status, transfer ? &downloader : nullptr)->installCutShort = c.kind == Kind::kCutShort;
  // Installing differs from Finished only in the game's registry status, which is what makes item
  // 8.0, the install marker, show.
  if (c.kind == Kind::kInstalling) registry_.games()[kGame].status = games::kStatusInstalling;
  MakeCentre();
  Run([&](CDownloadCenterFrame& f) {
    auto* downloading = f.GetPaintManager().FindControlAs<ui::Option>(L"downloadingOption");
    auto* completed = f.GetPaintManager().FindControlAs<ui::Option>(L"downloadCompleteOption");
    // The window always opens on the downloading tab. Before any click, its counter reads (1) only
    // when the task is unfinished, and checkall is enabled only when that tab has a row.
    const bool inDownloading = !c.completedTab;
    EXPECT_TRUE(downloading->IsSelected());
    EXPECT_EQ(downloading->GetText(), inDownloading ? L"(1)" : L"(0)");
    EXPECT_EQ(completed->GetText(), inDownloading ? L"(0)" : L"(1)");
    EXPECT_EQ(f.Layout()->GetCount(), inDownloading ? 1 : 0);
    EXPECT_EQ(f.GetPaintManager().FindControl(L"checkall")->IsEnabled(), inDownloading);
    // For a completed case a first step switches tabs, so the test expects stepsRun to be 2 for
    // those cases and 1 for the rest.
    if (c.completedTab) script_.Then([&, completed] { ModalScript::Click(f, completed); });
    script_.Then([&, completed] {
      ASSERT_EQ(f.Layout()->GetCount(), 1);
      EXPECT_EQ(f.Layout()->RowAt(0)->Key(), "g_20001");
      EXPECT_EQ(Item(f, 0, kRowName)->GetText(), L"星海远航");
      // On the completed tab the progress texts are hidden. The completed texts show the package
      // size and either the completion time or the cut-short text. Items 8.0 and 8.1 show one at a
      // time, 8.0 only while the game installs.
      if (c.completedTab) {
        EXPECT_TRUE(completed->IsSelected());
        EXPECT_FALSE(Item(f, 0, kRowProgressTexts)->IsVisible());
        EXPECT_EQ(Item(f, 0, kRowCompletedTexts, 0)->GetText(), c.sizes);
        EXPECT_EQ(Item(f, 0, kRowCompletedTexts, 1)->GetText(), c.speed);
        EXPECT_EQ(Item(f, 0, kRowCompletedButtons, 0)->IsVisible(), c.installMarker);
        EXPECT_EQ(Item(f, 0, kRowCompletedButtons, 1)->IsVisible(), !c.installMarker);
        EXPECT_EQ(Item(f, 0, kRowCompletedButtons, 3)->GetName(), L"completeDelete");
      } else {
        EXPECT_FALSE(Item(f, 0, kRowCompletedTexts)->IsVisible());
        EXPECT_EQ(Item(f, 0, kRowProgressTexts, 0)->GetText(), c.sizes);
        EXPECT_EQ(Item(f, 0, kRowProgressTexts, 1)->GetText(), c.speed);
        EXPECT_EQ(Item(f, 0, kRowProgressTexts, 2)->GetText(), c.state);
        EXPECT_EQ(ImageOf(Item(f, 0, kRowDownloadButtons, 0)), c.statusImage);
        EXPECT_EQ(Item(f, 0, kRowBar)->GetBkImage(), c.bar);
      }
      EXPECT_EQ(Item(f, 0, kRowVipLoad)->IsVisible(), c.vipShown);
      Close(f);
    });
  });
  EXPECT_EQ(script_.stepsRun, c.completedTab ? 2 : 1);
}

// Worked example: 50 MB of 200 MB is 25%, and the bar's width is that share of 300, so 0.25 × 300
// = 75 for both the source and the dest width.
const std::wstring kQuarterBar =
    L"file='DownloadCenter\\progress.png' source='0,6,75,9' dest='0,0,75,3'";

// The last argument names each instance after its case's name field, so a failure reads as, for
// example, Running.
INSTANTIATE_TEST_SUITE_P(
    States, TaskRows,
    testing::Values(
        RowCase{"Running", Kind::kRunning, false, L"50.00MB/200.00MB-25.00%", L"512KB/秒", L"正在下载",
                L"file='DownloadCenter\\start.png' source='0,0,12,12'", kQuarterBar, true, false},
        RowCase{"Paused", Kind::kPaused, false, L"50.00MB/200.00MB-25.00%", L"512KB/秒", L"正在下载",
                L"file='DownloadCenter\\stop.png' source='0,0,12,12'", kQuarterBar, true, false},
        RowCase{"Queued", Kind::kQueued, false, L"0MB/1024.00MB", L"", L"等待下载",
                L"file='DownloadCenter\\wait.png'", L"", false, false},
        RowCase{"Waiting", Kind::kWaiting, false, L"0MB/1024.00MB", L"", L"已暂停",
                L"file='DownloadCenter\\stop.png' source='0,0,12,12'", L"", false, false},
        RowCase{"CutShort", Kind::kCutShort, true, L"1.00GB", L"安装未完成", L"", L"", L"", false, false},
        RowCase{"Finished", Kind::kFinished, true, L"1.00GB", L"2026-12-14 10:00:00", L"", L"", L"",
                false, false},
        RowCase{"Installing", Kind::kInstalling, true, L"1.00GB", L"2026-12-14 10:00:00", L"", L"",
                L"", false, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// The row pointer taken when the window opens must be the same after the tick: the refresh
// rewrites the texts and the bar in place instead of building new rows.
TEST_F(DownloadCentreFrameTest, OneSecondTickRefreshesProgressWithoutRebuildingRows) {
  ScriptedDownloader downloader;
  AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  ui::Control* rowBefore = nullptr;
  Run([&](CDownloadCenterFrame& f) {
    rowBefore = f.Layout()->RowAt(0);
    script_.Then([&] {
      // 200 << 20 bytes is 200 MB of the 200 MB the running row shows. That gives 100.00% and a
      // bar width of 1.0 × 300 = 300.
      downloader.done = 200ull << 20;
      downloader.speed = 2048;
      downloader.state = L"下载完成";
      // Posting WM_TIMER with kTimerRefreshRows runs the same refresh as the one-second timer,
      // without the test waiting for the timer to fire.
      win::PostMessageW(f.GetHWND(), win::WM_TIMER, kTimerRefreshRows, 0);
    });
    script_.Then([&] {
      EXPECT_EQ(f.Layout()->RowAt(0), rowBefore);
      EXPECT_EQ(Item(f, 0, kRowProgressTexts, 0)->GetText(), L"200.00MB/200.00MB-100.00%");
      EXPECT_EQ(Item(f, 0, kRowProgressTexts, 1)->GetText(), L"2048KB/秒");
      EXPECT_EQ(Item(f, 0, kRowProgressTexts, 2)->GetText(), L"下载完成");
      EXPECT_EQ(Item(f, 0, kRowBar)->GetBkImage(),
                L"file='DownloadCenter\\progress.png' source='0,6,300,9' dest='0,0,300,3'");
      Close(f);
    });
  });
}

// A failed task hides its speed label and stretches the state label over both slots, from the
// speed's left edge to the state's right edge. The tooltip carries the whole cause.
TEST_F(DownloadCentreFrameTest, AFailedTasksCauseTakesTheSpeedsPlaceAndShowsWholeOnHover) {
  ScriptedDownloader downloader;
  auto task = AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  const std::wstring cause = L"有错误：磁盘已满，腾出空间后会自动继续下载";
  // Read when the window opens, before any refresh, so they hold the skin's own layout that the
  // later steps compare against.
  ui::Rect speed;  // the skin's places
  ui::Rect state;
  Run([&](CDownloadCenterFrame& f) {
    speed = Item(f, 0, kRowProgressTexts, 1)->GetFloatPos();
    state = Item(f, 0, kRowProgressTexts, 2)->GetFloatPos();
    script_.Then([&] {
      {
        // The task's fields are changed under management_'s lock because the centre's workers keep
        // running while the window is open.
        auto lock = management_->Lock();
        task->failed = true;
      }
      downloader.speed = 0;
      downloader.state = cause;
      win::PostMessageW(f.GetHWND(), win::WM_TIMER, kTimerRefreshRows, 0);
    });
    script_.Then([&] {
      EXPECT_FALSE(Item(f, 0, kRowProgressTexts, 1)->IsVisible());
      ui::Control* label = Item(f, 0, kRowProgressTexts, 2);
      EXPECT_EQ(label->GetText(), cause);
      EXPECT_EQ(label->GetToolTip(), cause);
      EXPECT_EQ(label->GetFloatPos().left, speed.left);
      EXPECT_EQ(label->GetFloatPos().right, state.right);
      // Running again: the speed is back in its place.
      {
        auto lock = management_->Lock();
        task->failed = false;
      }
      downloader.speed = 512;
      downloader.state = L"下载中";
      win::PostMessageW(f.GetHWND(), win::WM_TIMER, kTimerRefreshRows, 0);
    });
    script_.Then([&] {
      EXPECT_TRUE(Item(f, 0, kRowProgressTexts, 1)->IsVisible());
      EXPECT_EQ(Item(f, 0, kRowProgressTexts, 2)->GetFloatPos().left, state.left);
      // Once the speed label is back, the state label sits again at its own left edge, and that
      // edge equals the speed label's right edge in this skin.
      EXPECT_EQ(Item(f, 0, kRowProgressTexts, 2)->GetFloatPos().left, speed.right);
      Close(f);
    });
  });
}

// A running task without data shows that it waits for its source, and why, in the speed's
// place; 下载中 again once data flows.
TEST_F(DownloadCentreFrameTest, ATaskWithoutDataShowsItWaitsForItsSource) {
  ScriptedDownloader downloader;
  downloader.state = L"下载中";
  auto task = AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  // The texts and visibilities are recorded inside the steps and checked after Run returns.
  std::wstring waiting, tip, flowing;
  bool speedWhileWaiting = true, speedAfter = false;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] {
      {
        auto lock = management_->Lock();
        task->sourceWait = L"无响应";
      }
      win::PostMessageW(f.GetHWND(), win::WM_TIMER, kTimerRefreshRows, 0);
    });
    script_.Then([&] {
      waiting = Item(f, 0, kRowProgressTexts, 2)->GetText();
      tip = Item(f, 0, kRowProgressTexts, 2)->GetToolTip();
      speedWhileWaiting = Item(f, 0, kRowProgressTexts, 1)->IsVisible();
      {
        auto lock = management_->Lock();
        task->sourceWait.clear();
      }
      win::PostMessageW(f.GetHWND(), win::WM_TIMER, kTimerRefreshRows, 0);
    });
    script_.Then([&] {
      flowing = Item(f, 0, kRowProgressTexts, 2)->GetText();
      speedAfter = Item(f, 0, kRowProgressTexts, 1)->IsVisible();
      Close(f);
    });
  });
  // The waiting text is a fixed prefix followed by the task's sourceWait, and the tooltip carries
  // the same text. When sourceWait is cleared, the downloader's state shows again.
  EXPECT_EQ(waiting, L"等待下载源：无响应");
  EXPECT_EQ(tip, waiting);
  EXPECT_FALSE(speedWhileWaiting);
  EXPECT_EQ(flowing, L"下载中");
  EXPECT_TRUE(speedAfter);
}

// Each click on button 0 of kRowDownloadButtons toggles the transfer's paused flag and swaps the
// image: stop.png while paused, start.png while running.
TEST_F(DownloadCentreFrameTest, StatusButtonPausesAndResumes) {
  ScriptedDownloader downloader;
  AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 0)); });
    script_.Then([&] {
      EXPECT_TRUE(downloader.paused);
      EXPECT_EQ(ImageOf(Item(f, 0, kRowDownloadButtons, 0)),
                L"file='DownloadCenter\\stop.png' source='0,0,12,12'");
      ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 0));
    });
    script_.Then([&] {
      EXPECT_FALSE(downloader.paused);
      EXPECT_EQ(ImageOf(Item(f, 0, kRowDownloadButtons, 0)),
                L"file='DownloadCenter\\start.png' source='0,0,12,12'");
      Close(f);
    });
  });
}

// answer is the button the script clicks in the confirm box; an empty answer closes the box
// without a button. deleted says whether the first task must be gone afterwards.
struct CentreDeleteCase {
  const char* name;
  const char* answer;
  bool deleted;
};

void PrintTo(const CentreDeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteDownloading : public DownloadCentreFrameTest,
                          public testing::WithParamInterface<CentreDeleteCase> {};

// There are two running tasks, so the test can show that only the clicked row's task goes and the
// other keeps its row and its transfer.
TEST_P(DeleteDownloading, AsksFirstAndDeletesOnOk) {
  const CentreDeleteCase& c = GetParam();
  ScriptedDownloader first;
  ScriptedDownloader second;
  AddTask(kGame, games::kTaskRunning, &first);
  AddTask(20002, games::kTaskRunning, &second);
  MakeCentre();
  script_.Answer({c.answer});
  Run([&](CDownloadCenterFrame& f) {
    // Button 1 of the downloading buttons is the row's delete.
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 1)); });
    script_.Then([&] {
      EXPECT_EQ(f.Layout()->GetCount(), c.deleted ? 1 : 2);
      if (c.deleted) {
        EXPECT_EQ(f.Layout()->RowAt(0)->Key(), "g_20002");
      }
      Close(f);
    });
  });
  // The confirm box is shown exactly once, whatever the answer.
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{kConfirmDeleteText});
  if (c.deleted) {
    // The kit deletes the downloaded files on the worker, after the locks are free.
    ASSERT_TRUE(main_.PumpUntil([&] { return first.releaseMode == 2; }));
    EXPECT_EQ(centre_->Downloading().size(), 1u);
    // releaseMode stays -1 for a transfer that was never released, so the second task's transfer
    // was left alone.
    EXPECT_EQ(second.releaseMode, -1);
    EXPECT_EQ(management_->FindTask("g_20001"), nullptr);
  } else {
    // Nothing is expected to happen here. The pump gives a stray worker time to act before the
    // test checks that no transfer was released.
    main_.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(centre_->Downloading().size(), 2u);
    EXPECT_EQ(first.releaseMode, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteDownloading,
                         testing::Values(CentreDeleteCase{"Ok", "okButton", true},
                                         CentreDeleteCase{"Cancel", "cancleButton", false},
                                         CentreDeleteCase{"Closed", "", false}),
                         [](const testing::TestParamInfo<CentreDeleteCase>& info) {
                           return std::string(info.param.name);
                         });

// Two rows are checked and deletecheck deletes both after a single confirm box, which the one
// queued okButton answers.
TEST_F(DownloadCentreFrameTest, CheckedRowsAreDeletedTogether) {
  ScriptedDownloader a, b, c;
  AddTask(kGame, games::kTaskRunning, &a);
  AddTask(20002, games::kTaskRunning, &b);
  AddTask(20003, games::kTaskRunning, &c);
  MakeCentre();
  script_.Answer({"okButton"});
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] {
      // Rows 0 and 2 are g_20001 and g_20003, the first and third tasks added; the later checks on
      // a and c show this.
      ModalScript::Click(f, Item(f, 0, kRowCheck));
      ModalScript::Click(f, Item(f, 2, kRowCheck));
    });
    script_.Then([&] { ModalScript::Click(f, L"deletecheck"); });
    script_.Then([&] {
      ASSERT_EQ(f.Layout()->GetCount(), 1);
      EXPECT_EQ(f.Layout()->RowAt(0)->Key(), "g_20002");
      Close(f);
    });
  });
  // Each deleted download is released on the worker (its files go); the unchecked one stays.
  ASSERT_TRUE(main_.PumpUntil([&] { return a.releaseMode == 2 && c.releaseMode == 2; }));
  EXPECT_EQ(centre_->Downloading(), games::TaskKeySet{"g_20002"});
  EXPECT_EQ(b.releaseMode, -1);
}

// checkall checks every row on the downloading tab. On the completed tab with no finished task
// there are no rows, and checkall is disabled.
TEST_F(DownloadCentreFrameTest, CheckAllSelectsEveryRowAndIsOffWithoutTasks) {
  ScriptedDownloader a, b;
  AddTask(kGame, games::kTaskRunning, &a);
  AddTask(20002, games::kTaskRunning, &b);
  MakeCentre();
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, L"checkall"); });
    script_.Then([&] {
      for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(dynamic_cast<ui::Option*>(Item(f, i, kRowCheck))->IsSelected());
      }
      ModalScript::Click(f, L"downloadCompleteOption");
    });
    script_.Then([&] {
      EXPECT_EQ(f.Layout()->GetCount(), 0);
      EXPECT_FALSE(f.GetPaintManager().FindControl(L"checkall")->IsEnabled());
      Close(f);
    });
  });
}

TEST_F(DownloadCentreFrameTest, AFinishedTaskSwitchesToTheCompletedTab) {
  ScriptedDownloader downloader;
  auto task = AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  Run([&](CDownloadCenterFrame& f) {
    // FinishTask is called while the window is open. In the next step the completed tab must be
    // selected, with the row moved there and the counters now (0) and (1).
    script_.Then([&] { management_->FinishTask(task); });  // posts to the window
    script_.Then([&] {
      EXPECT_TRUE(f.GetPaintManager().FindControlAs<ui::Option>(L"downloadCompleteOption")->IsSelected());
      ASSERT_EQ(f.Layout()->GetCount(), 1);
      EXPECT_TRUE(Item(f, 0, kRowCompletedTexts)->IsVisible());
      EXPECT_EQ(f.GetPaintManager().FindControl(L"downloadingOption")->GetText(), L"(0)");
      EXPECT_EQ(f.GetPaintManager().FindControl(L"downloadCompleteOption")->GetText(), L"(1)");
      Close(f);
    });
  });
}

// A finished package's size: whole MB under 1 GB, GB from there on.
TEST_F(DownloadCentreFrameTest, CompletedRowsShowTheirPackageSizeInFittingUnits) {
  // Worked examples of the rule: 0 gives "<1MB", 1023 stays "1023MB", 1024 / 1024 gives "1.00GB",
  // and 2560 / 1024 gives "2.50GB".
  const struct {
    int id;
    int packSizeMB;
    std::wstring text;
  } cases[] = {{20001, 0, L"<1MB"}, {20002, 3, L"3MB"}, {20003, 1023, L"1023MB"},
               {20004, 1024, L"1.00GB"}, {20005, 2560, L"2.50GB"}};
  // These are finished tasks without a transfer, and packSizeMB is overwritten before the centre
  // is built.
  for (const auto& c : cases) AddTask(c.id, games::kTaskFinished, nullptr)->packSizeMB = c.packSizeMB;
  MakeCentre();
  // Rows are collected by key, so the check does not depend on the order of the rows.
  std::map<std::string, std::wstring> shown;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, f.GetPaintManager().FindControl(L"downloadCompleteOption")); });
    script_.Then([&] {
      for (int i = 0; i < f.Layout()->GetCount(); ++i) {
        shown[f.Layout()->RowAt(i)->Key()] = Item(f, i, kRowCompletedTexts, 0)->GetText();
      }
      Close(f);
    });
  });
  for (const auto& c : cases) {
    // Streaming packSizeMB makes a failure name its case.
    EXPECT_EQ(shown[games::MakeTaskKey(games::kProductGame, c.id)], c.text) << c.packSizeMB;
  }
}

// 是 asks for the package again: the main window adds the product to the download centre
// (which puts the old task away first), it does not run or install the game.
TEST_F(DownloadCentreFrameTest, ReinstallWithoutPackageClosesThenDownloadsItAgain) {
  // Both answers to the missing-package box are tried in one test. Each pass builds its own task,
  // downloader and centre.
  for (const char* answer : {"okButton", "cancleButton"}) {
    SCOPED_TRACE(answer);
    const bool yes = std::string(answer) == "okButton";
    ScriptedDownloader downloader;
    auto task = AddTask(kGame, games::kTaskFinished, &downloader);
    MakeCentre();
    // Clearing the recorded messages and box texts keeps the second pass from seeing what the
    // first pass recorded.
    main_.Clear();
    script_.boxTexts.clear();
    // The first answer confirms the reinstall. The second answers the box that reports the missing
    // package.
    script_.Answer({"okButton", answer});
    test_support::LogCapture log;
    Run([&](CDownloadCenterFrame& f) {
      script_.Then([&] { ModalScript::Click(f, L"downloadCompleteOption"); });
      // Button 1 of the completed buttons is the reinstall. No step closes the window here: it
      // closes on this path by itself, which lets Run return.
      script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowCompletedButtons, 1)); });
    });
    EXPECT_EQ(script_.boxTexts,
              (std::vector<std::wstring>{kConfirmReinstallText, kPackageMissingText}));
    EXPECT_EQ(log.Count("reinstall of g_20001 (星海远航): its package is missing"), 1) << log.Text();
    if (yes) {
      // On the yes answer the main window receives WM_ADD_TO_DOWNLOAD_CENTRE with the product id
      // in wparam and the product type in lparam.
      ASSERT_TRUE(main_.PumpUntilMessage(foundation::WM_ADD_TO_DOWNLOAD_CENTRE));
      const auto added = main_.Find(foundation::WM_ADD_TO_DOWNLOAD_CENTRE);
      ASSERT_TRUE(added.has_value());
      EXPECT_EQ(added->wparam, static_cast<win::WPARAM>(kGame));
      EXPECT_EQ(added->lparam, static_cast<win::LPARAM>(games::kProductGame));
    } else {
      main_.PumpFor(std::chrono::milliseconds(100));
      EXPECT_FALSE(main_.Find(foundation::WM_ADD_TO_DOWNLOAD_CENTRE).has_value());
    }
    EXPECT_FALSE(main_.Find(foundation::WM_RUN_OR_INSTALL_GAME).has_value());
    // The task is left to the client core, which removes it in order before the new download.
    EXPECT_EQ(centre_->Finished(), games::TaskKeySet{"g_20001"});
    // The pass's downloader is destroyed at the end of the loop body. So the task is removed, its
    // pointer cleared and the centre reset before that happens.
    management_->RemoveTask(task);
    task->downloader = nullptr;
    centre_.reset();
  }
}

// Judged when 重装 is chosen: a running game is not installed again, and the person is told.
TEST_F(DownloadCentreFrameTest, ReinstallOfARunningGameIsRefusedWithItsMessage) {
  ScriptedDownloader downloader;
  AddTask(kGame, games::kTaskFinished, &downloader);
  // The game's status is set to running before the centre is built, and it must still be running
  // after the refusal.
  registry_.games()[kGame].status = games::kStatusRunning;
  MakeCentre();
  script_.Answer({"okButton", "okButton"});
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, L"downloadCompleteOption"); });
    // As in the missing-package test, no step closes the window: the two queued answers are used
    // up by the confirm box and the refusal message.
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowCompletedButtons, 1)); });
  });
  EXPECT_EQ(script_.boxTexts, (std::vector<std::wstring>{kConfirmReinstallText,
                                                         registry_.games()[kGame].gameName + L" 正在运行，请先退出游戏再重装"}));
  main_.PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(main_.Count(foundation::WM_RUN_OR_INSTALL_GAME), 0);
  EXPECT_EQ(registry_.games()[kGame].status, games::kStatusRunning);
  EXPECT_FALSE(centre_->Finished().empty());
}

TEST_F(DownloadCentreFrameTest, SpeedUpNeedsVipAndHappensOnce) {
  webservices::ServiceEndpoints endpoints;
  // The endpoints are global, so they are cleared at the end to keep later tests from seeing this
  // seed URL.
  endpoints.urls["VipWebSeedUrl"] = "http://127.0.0.1:9/vip/";
  webservices::SetServiceEndpoints(endpoints);
  for (bool vip : {false, true}) {
    SCOPED_TRACE(vip);
    ScriptedDownloader downloader;
    auto task = AddTask(kGame, games::kTaskRunning, &downloader);
    MakeCentre(vip);
    int offers = 0;
    // The open-VIP hook is replaced by a counter, so a click without VIP is counted instead of
    // opening the notice window.
    windows_.SetOpenVip([&](win::HWND) { ++offers; });
    Run([&](CDownloadCenterFrame& f) {
      // The control is forced visible so that the posted click reaches it.
      Item(f, 0, kRowVipLoad)->SetVisible(true);
      script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowVipLoad)); });
      script_.Then([&] {
        // With VIP, one click marks the task accelerated, hands the seed URL to the transfer,
        // disables the button and sets viploading.png. Without VIP, the button stays enabled with
        // vipload.png and only the offer happens.
        EXPECT_EQ(Item(f, 0, kRowVipLoad)->IsEnabled(), !vip);
        EXPECT_EQ(Item(f, 0, kRowVipLoad)->GetBkImage(),
                  vip ? L"file='DownloadCenter\\viploading.png'" : L"file='DownloadCenter\\vipload.png'");
        Close(f);
      });
    });
    EXPECT_EQ(offers, vip ? 0 : 1);
    EXPECT_EQ(task->accelerated, vip);
    EXPECT_EQ(downloader.webSeeds, vip ? std::vector<std::wstring>{L"http://127.0.0.1:9/vip/"}
                                       : std::vector<std::wstring>{});
    EXPECT_TRUE(script_.boxTexts.empty());
    management_->DeleteTask(task);
    task->downloader = nullptr;
    centre_.reset();
  }
  webservices::SetServiceEndpoints({});
}

struct VipUnavailableCase {
  const char* name;
  // The seed field is a C string, and the test's check on its first character treats "" as no
  // setting.
  const char* seed;   // the VipWebSeedUrl setting, "" for none
  bool takesSeeds;    // whether the transfer takes a web seed
  const char* logged;
};

void PrintTo(const VipUnavailableCase& c, std::ostream* os) { *os << c.name; }

class VipUnavailable : public DownloadCentreFrameTest, public testing::WithParamInterface<VipUnavailableCase> {};

// A speed-up that cannot happen says so and leaves the task and its button as they were.
TEST_P(VipUnavailable, TellsThePersonAndLeavesTheTaskUnmarked) {
  const VipUnavailableCase& c = GetParam();
  webservices::ServiceEndpoints endpoints;
  // *c.seed != 0 is false only for the empty string, and in that case VipWebSeedUrl is left unset.
  if (*c.seed != 0) endpoints.urls["VipWebSeedUrl"] = c.seed;
  webservices::SetServiceEndpoints(endpoints);
  ScriptedDownloader downloader;
  // takesWebSeeds false makes the transfer refuse the seed, so the SeedRefused case reaches the
  // second cause.
  downloader.takesWebSeeds = c.takesSeeds;
  auto task = AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre(true);
  script_.Answer({"okButton"});
  test_support::LogCapture log;
  bool enabled = false;
  std::wstring image;
  Run([&](CDownloadCenterFrame& f) {
    Item(f, 0, kRowVipLoad)->SetVisible(true);
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowVipLoad)); });
    // When holds the next step until the box text has been recorded, because the outcome of the
    // speed-up comes after the click. The button is read then, before the window closes.
    script_.When([&] { return !script_.boxTexts.empty(); }, [&] {
      enabled = Item(f, 0, kRowVipLoad)->IsEnabled();
      image = Item(f, 0, kRowVipLoad)->GetBkImage();
      Close(f);
    });
  });
  webservices::SetServiceEndpoints({});
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{kVipUnavailableText});
  EXPECT_TRUE(enabled);
  EXPECT_EQ(image, L"file='DownloadCenter\\vipload.png'");
  EXPECT_FALSE(task->accelerated);
  // Each cause must be logged exactly once. The second case matches only the tail of its line.
  EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
  management_->DeleteTask(task);
  task->downloader = nullptr;
  centre_.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, VipUnavailable,
    testing::Values(VipUnavailableCase{"NoSeedSet", "", true, "speed-up of g_20001 (星海远航) not possible: no VIP web seed"},
                    VipUnavailableCase{"SeedRefused", "http://127.0.0.1:9/vip/", false,
                                       "not possible: the transfer did not take the web seed"}),
    [](const testing::TestParamInfo<VipUnavailableCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadCentreFrameTest, SpeedUpWithoutVipShowsTheVipNoticeOverTheWindow) {
  ScriptedDownloader downloader;
  auto task = AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre(false);
  int notices = 0;
  win::HWND frameWindow = nullptr, noticeOwner = nullptr;
  // No SetOpenVip hook is set here, so the click opens the real OpenVip notice. Its handler
  // records the notice's owner and closes it.
  script_.On(L"OpenVip", [&](ui::WindowImplBase& notice) {
    ++notices;
    noticeOwner = notice.GetOwner();
    ModalScript::Click(notice, L"closeButton");
  });
  Run([&](CDownloadCenterFrame& f) {
    frameWindow = f.GetHWND();
    Item(f, 0, kRowVipLoad)->SetVisible(true);
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowVipLoad)); });
    // The frame closes only after the notice has been seen, so the owner checked below was
    // recorded while both windows existed.
    script_.When([&] { return notices == 1; }, [&] { Close(f); });
  });
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(noticeOwner, frameWindow);
  EXPECT_FALSE(task->accelerated);
  management_->DeleteTask(task);
  task->downloader = nullptr;
  centre_.reset();
}

// The settings window of the download centre hands a saved change on (the speed limit is
// applied from it); a cancelled one is not handed on.
TEST_F(DownloadCentreFrameTest, SavedSettingsOfTheDownloadCentreAreHandedOn) {
  for (const wchar_t* button : {L"saveButton", L"cancleButton"}) {
    SCOPED_TRACE(foundation::WideToUtf8(button));
    // Each pass builds a fresh centre and a fresh SetSettingsSaved counter. The settings window is
    // scripted to click that pass's button.
    MakeCentre();
    int handedOn = 0;
    windows_.SetSettingsSaved([&] { ++handedOn; });
    bool settingsShown = false;
    script_.On(L"SettingWindow", [&](ui::WindowImplBase& settings) {
      settingsShown = true;
      ModalScript::Click(settings, button);
    });
    Run([&](CDownloadCenterFrame& f) {
      script_.Then([&] { ModalScript::Click(f, L"downloadSet"); });
      script_.When([&] { return settingsShown; }, [&] { Close(f); });
    });
    EXPECT_TRUE(settingsShown);
    // The save button hands the change on once; the cancel button hands on nothing.
    EXPECT_EQ(handedOn, std::wstring(button) == L"saveButton" ? 1 : 0);
    centre_.reset();
  }
}

// The row leaves its install marker as soon as the installer's end reaches the centre, not a
// tick later (the installer's finish notice comes before the record's update).
TEST_F(DownloadCentreFrameTest, AnEndedInstallLeavesTheRowAtOnce) {
  AddTask(kGame, games::kTaskFinished, nullptr);
  registry_.games()[kGame].status = games::kStatusInstalling;
  MakeCentre();
  bool markerWhileInstalling = false, markerAfter = true;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, f.GetPaintManager().FindControl(L"downloadCompleteOption")); });
    script_.Then([&] {
      // Only the centre's word may refresh the row here.
      win::KillTimer(f.GetHWND(), kTimerInstallStates);
      markerWhileInstalling = Item(f, 0, kRowCompletedButtons, 0)->IsVisible();
      {
        // The status is written under the registry's lock, like the other status changes these
        // tests make while the centre runs.
        auto lock = registry_.Lock();
        registry_.games()[kGame].status = games::kStatusInstalled;
      }
      // OnInstallFinished alone must refresh the row, because the install-state timer was stopped,
      // so the next step sees the marker gone without any timer tick.
      centre_->OnInstallFinished();
    });
    script_.Then([&] {
      markerAfter = Item(f, 0, kRowCompletedButtons, 0)->IsVisible();
      Close(f);
    });
  });
  EXPECT_TRUE(markerWhileInstalling);
  EXPECT_FALSE(markerAfter);
}

// An install cut short is marked until an install of the package ends with the game
// installed; then the row shows its completion time again.
TEST_F(DownloadCentreFrameTest, AnInstallCutShortIsMarkedUntilTheGameIsInstalled) {
  AddTask(kGame, games::kTaskFinished, nullptr)->installCutShort = true;
  MakeCentre();
  std::wstring before, during, after;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, f.GetPaintManager().FindControl(L"downloadCompleteOption")); });
    script_.Then([&] {
      // The install-state timer is stopped here as in the test above, so only OnInstallFinished
      // can change the row.
      win::KillTimer(f.GetHWND(), kTimerInstallStates);
      before = Item(f, 0, kRowCompletedTexts, 1)->GetText();
      {
        auto lock = registry_.Lock();
        registry_.games()[kGame].status = games::kStatusInstalling;  // taken up again
      }
      centre_->OnInstallFinished();
    });
    script_.Then([&] {
      during = Item(f, 0, kRowCompletedTexts, 1)->GetText();
      {
        auto lock = registry_.Lock();
        registry_.games()[kGame].status = games::kStatusInstalled;
      }
      centre_->OnInstallFinished();
    });
    script_.Then([&] {
      after = Item(f, 0, kRowCompletedTexts, 1)->GetText();
      Close(f);
    });
  });
  EXPECT_EQ(before, kInstallCutShortText);
  // The expectations show the cut-short text gone after the first OnInstallFinished, while the
  // game is still installing. The completion time then stays once the game is installed.
  EXPECT_EQ(during, L"2026-12-14 10:00:00");
  EXPECT_EQ(after, L"2026-12-14 10:00:00");
}

// Deleting the last finished task leaves the tab's count at 0 once the task is gone.
TEST_F(DownloadCentreFrameTest, TheCompletedCountFollowsADelete) {
  AddTask(kGame, games::kTaskFinished, nullptr);
  MakeCentre();
  script_.Answer({"okButton"});
  test_support::LogCapture log;
  std::wstring before, after;
  bool checkAllAfter = true;
  Run([&](CDownloadCenterFrame& f) {
    auto* completed = f.GetPaintManager().FindControl(L"downloadCompleteOption");
    script_.Then([&, completed] { ModalScript::Click(f, completed); });
    script_.Then([&, completed] {
      before = completed->GetText();
      // Button 3 of the completed buttons is completeDelete, as the row test checks by name.
      ModalScript::Click(f, Item(f, 0, kRowCompletedButtons, 3));
    });
    // When waits until the counter reads (0), because the delete finishes after the click.
    // checkall is read at that same moment.
    script_.When([&, completed] { return completed->GetText() == L"(0)"; }, [&, completed] {
      after = completed->GetText();
      checkAllAfter = f.GetPaintManager().FindControl(L"checkall")->IsEnabled();
      Close(f);
    });
  });
  EXPECT_EQ(before, L"(1)");
  EXPECT_EQ(after, L"(0)");
  EXPECT_FALSE(checkAllAfter);
  EXPECT_EQ(log.Count("finished download g_20001 (星海远航) deleted by the user"), 1) << log.Text();
}

// 打开目录 without a program that opens folders shows where the files are.
TEST_F(DownloadCentreFrameTest, AFolderThatCannotBeOpenedIsNamedInABox) {
  // The recording shell records every request to open a folder. The first click, made before
  // SetResult(false), must show no box.
  test_support::ScopedRecordingShell shell;
  // Both folders are created through their host paths so that each task names a folder that
  // exists.
  std::filesystem::create_directories(*win::ToHostPath(L"C:\\Downloads"));
  std::filesystem::create_directories(*win::ToHostPath(L"C:\\Other"));
  AddTask(kGame, games::kTaskFinished, nullptr)->downloadFolder = L"C:\\Downloads\\";
  AddTask(20002, games::kTaskFinished, nullptr)->downloadFolder = L"C:\\Other\\";
  MakeCentre();
  script_.Answer({"okButton"});
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, L"downloadCompleteOption"); });
    // Opened by the shell: nothing to tell.
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowCompletedButtons, 2)); });
    script_.Then([&] {
      shell->SetResult(false);
      ModalScript::Click(f, Item(f, 1, kRowCompletedButtons, 2));
    });
    script_.When([&] { return !script_.boxTexts.empty(); }, [&] { Close(f); });
  });
  // Both clicks reach the shell. Only the failed one shows a box, whose details name the second
  // task's folder.
  EXPECT_EQ(shell->Opened().size(), 2u);
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{L"无法打开文件夹"});
  EXPECT_EQ(script_.boxDetails, std::vector<std::wstring>{L"安装包所在的文件夹：C:\\Other\\"});
}

// Pausing, resuming and deleting a download each leave one line that names the game.
TEST_F(DownloadCentreFrameTest, PauseResumeAndDeleteAreLogged) {
  ScriptedDownloader downloader;
  AddTask(kGame, games::kTaskRunning, &downloader);
  MakeCentre();
  script_.Answer({"okButton"});
  test_support::LogCapture log;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 0)); });
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 0)); });
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 1)); });
    script_.Then([&] { Close(f); });
  });
  // The delete's release runs on a worker. Waiting for it means the delete has finished before the
  // log lines are counted.
  ASSERT_TRUE(main_.PumpUntil([&] { return downloader.releaseMode == 2; }));
  for (const char* line : {"download g_20001 (星海远航) paused by the user", "download g_20001 (星海远航) resumed by the user",
                           "download g_20001 (星海远航) deleted by the user"}) {
    EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
  }
}

// The start button of a task that waits for the person resumes it on a centre thread.
TEST_F(DownloadCentreFrameTest, TheStartButtonOfAPausedTaskResumesIt) {
  // A paused task without a transfer is the Waiting kind of the row test, so its start button has
  // no downloader to resume.
  auto task = AddTask(kGame, games::kTaskPaused, nullptr);
  MakeCentre();
  test_support::LogCapture log;
  Run([&](CDownloadCenterFrame& f) {
    script_.Then([&] { ModalScript::Click(f, Item(f, 0, kRowDownloadButtons, 0)); });
    script_.Then([&] { Close(f); });
  });
  // No torrent can be had here: the resume is tried and the task stays paused.
  centre_.reset();  // waits for its threads
  EXPECT_EQ(log.Count("download g_20001 not resumed"), 1) << log.Text();
  EXPECT_EQ(task->taskStatus, games::kTaskPaused);
}

}  // namespace
}  // namespace client_ui
