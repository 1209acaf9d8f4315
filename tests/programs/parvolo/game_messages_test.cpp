// The interim main window with a client core: the poll timer, forwarded URL commands, the
// game messages, boxes answered without a display, and the exit path.
#include "programs/parvolo/game_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "foundation/single_instance.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "programs/parvolo/headless_boxes.h"
#include "programs/parvolo/startup_window.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "ui/common_msgbox.h"

namespace parvolo {
namespace {

using games::ScriptedDownloader;

// The core and the interim window over it; the test's own main window is not used.
class InterimWindow : public games::ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    // The interim window takes the main window's class.
    win::DestroyWindow(main_.hwnd);
    main_.hwnd = nullptr;
    win::UnregisterClassW(games::kMainWindowClassName);
  }
  void TearDown() override {
    window_.reset();
    ClientCoreTest::TearDown();
  }
  StartupWindow& Open() {
    games::ClientCore& core = MakeCore();
    core.Init();
    window_ = std::make_unique<StartupWindow>(options_, &core);
    EXPECT_TRUE(window_->Create());
    return *window_;
  }
  // Serves the messages already queued.
  static void Pump() {
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  }

  std::unique_ptr<StartupWindow> window_;
};

TEST_F(InterimWindow, TheCoreTickPollsTheDownloads) {
  StartupWindow& window = Open();
  AddGame(10001);
  ScriptedDownloader downloader;
  auto task = AddRunningTask(10001, downloader);
  downloader.result = games::kPollFinished;
  win::SendMessageW(window.hwnd(), win::WM_TIMER, 7, 0);  // another timer: nothing
  EXPECT_EQ(downloader.polls, 0);
  win::SendMessageW(window.hwnd(), win::WM_TIMER, StartupWindow::kCoreTickTimer, 0);
  EXPECT_EQ(downloader.polls, 1);
  EXPECT_EQ(task->taskStatus, games::kTaskFinished);
}

TEST_F(InterimWindow, AForwardedCommandReachesTheCoresHandlers) {
  StartupWindow& window = Open();
  AddGame(10002);
  foundation::ForwardCommandLine(window.hwnd(), L"tesselclient://viewgame/?id=10002");
  EXPECT_EQ(core_->Management()->RecentGames(), std::vector<int>{10002});
  // Only the start-up handlers record the command in the options.
  EXPECT_EQ(options_->id, INT_MAX);
  Pump();
}

TEST_F(InterimWindow, ARepeatedRunOrInstallWithinFiveSecondsIsDropped) {
  StartupWindow& window = Open();
  GameMessages messages(*core_, window.hwnd());
  struct Step {
    int advance;
    bool started;
  } steps[] = {{0, true}, {1, false}, {4, false}, {1, true}, {0, true}, {3, false}};
  for (const Step& step : steps) {
    now_ += step.advance;
    EXPECT_EQ(messages.RunOrInstallGame(10003), step.started) << now_;
  }
  EXPECT_TRUE(messages.RunOrInstallGame(10004));  // another game has its own clock
  // Without a catalogue service the workers find no record and end.
  EXPECT_TRUE(test_support::WaitUntil([] { return GameMessages::RunningWorkers() == 0; }));
  Pump();
}

TEST_F(InterimWindow, TheResultOfARefreshAddsStartsOrTells) {
  StartupWindow& window = Open();
  games::GameInfo& page = AddGame(10005);
  page.launchType = 4;
  page.launchPageUrl = "http://games.test/p";
  GameMessages messages(*core_, window.hwnd());
  games::BoxAnswers boxes(nullptr);
  messages.OnRunOrInstallResult(10005, games::kStatusDownloading);
  EXPECT_EQ(boxes.texts.size(), 1u);
  messages.OnRunOrInstallResult(10005, games::kStatusRunning);  // nothing to do
  messages.OnRunOrInstallResult(10099, games::kStatusInstalled);  // unknown game
  EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(InterimWindow, PlayTimeRunsFromStartToExitMessage) {
  StartupWindow& window = Open();
  core_->User().userIdEncoded.clear();
  win::SendMessageW(window.hwnd(), foundation::WM_GAME_STARTED, 10006, 0);
  now_ += 125;
  win::SendMessageW(window.hwnd(), foundation::WM_GAME_EXITED, 10006, 0);
  // The exit restarted the clock.
  EXPECT_EQ(core_->Stopwatch().Elapsed("10006"), 0);
}

TEST_F(InterimWindow, ExitShutsTheCoreDown) {
  StartupWindow& window = Open();
  win::PostMessageW(window.hwnd(), foundation::WM_EXIT, 0, 0);
  EXPECT_EQ(window.RunMessageLoop(), 0);
  EXPECT_EQ(engineShutdowns_, 1);
  EXPECT_EQ(core_->Management(), nullptr);
  core_.reset();
}

// The catalogue does not answer (no service here): a game the registry already knows is run
// or installed from its known record; an unknown one is dropped.
class RunOrInstallWorker : public games::ClientCoreTest {};

TEST_F(RunOrInstallWorker, AFailedRefreshUsesTheKnownRecord) {
  AddGame(10007).status = games::kStatusInstalled;
  GameMessages::RunOrInstallWorker(registry_, main_.hwnd, 10007);
  GameMessages::RunOrInstallWorker(registry_, main_.hwnd, 10008);
  ASSERT_TRUE(main_.PumpUntilMessage(foundation::WM_RUN_OR_INSTALL_RESULT));
  main_.PumpFor(std::chrono::milliseconds(50));
  ASSERT_EQ(main_.Count(foundation::WM_RUN_OR_INSTALL_RESULT), 1);
  EXPECT_EQ(main_.Messages()[0].wparam, 10007u);
  EXPECT_EQ(main_.Messages()[0].lparam, games::kStatusInstalled);
}

TEST(HeadlessBoxes, TheLastButtonAnswers) {
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  AnswerMessageBoxesInTheLog();
  EXPECT_EQ(client_ui::ShowChoiceBox(L"无法定位游戏运行程序", L"手动定位", L"重新下载", nullptr),
            client_ui::kMessageBoxCancel);
  EXPECT_EQ(client_ui::ShowConfirmBoxEx(L"您确定要卸载游戏吗?", L"确定", L"取消", nullptr),
            client_ui::kMessageBoxCancel);
  EXPECT_EQ(client_ui::ShowInfoBox(L"该游戏已添加到下载中心", nullptr), client_ui::kMessageBoxOk);
  ui::SetModalHook(nullptr);
}

}  // namespace
}  // namespace parvolo
