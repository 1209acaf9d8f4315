// The client core without outside services: URL commands, start modes, the poll over
// scripted downloaders, launching, the speed limit and the play-time clock.
#include "games/client_core.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/task_thread_pool.h"
#include "foundation/text_conversions.h"
#include "games/task_keys.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "webservices/service_urls.h"

namespace games {
namespace {

using test_support::WriteScript;

// Gives every test here fixed service URLs, so the start pages resolve to a known host. TearDown
// shuts the core down before clearing the endpoints, so later tests start with none.
class ClientCoreUnit : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    webservices::ServiceEndpoints endpoints;
    // The start-page checks below are built from these two values. The catalogue URL gains
    // "/Html/HomePage/HomePageHtml/homepage.html". The launcher URL gains
    // "launcherhtml/launcher_<id>.html", for example "launcher_10005.html".
    endpoints.urls["GameCatalogueSiteUrl"] = "http://sites.test/lib";
    endpoints.urls["LauncherPageSiteUrl"] = "http://sites.test/";
    webservices::SetServiceEndpoints(endpoints);
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    webservices::SetServiceEndpoints({});
  }
  // A game whose own setup program is a script in the download folder.
  GameInfo& AddInstallableGame(int id) {
    GameInfo& game = AddGame(id);
    // setupFile is relative to the download folder. For id 10011 it is "Game10011\setup.exe", the
    // same file the script is written to through the host path below.
    game.setupFile = foundation::Utf8ToWide(game.productName) + L"\\setup.exe";
    std::filesystem::create_directories(downloads_.host / game.productName);
    // The script exits at once with 0, so the installer's end is reported soon after a download
    // finishes.
    WriteScript(downloads_.host / game.productName / "setup.exe", "exit 0\n");
    return game;
  }
  // The games whose installer reported its end, in order.
  std::vector<win::WPARAM> Installed() {
    // Gives the wparam (game id) of each WM_INSTALL_FINISHED in the order the main window received
    // them.
    std::vector<win::WPARAM> ids;
    for (const Received& r : main_.Messages())
      if (r.message == WM_INSTALL_FINISHED) ids.push_back(r.wparam);
    return ids;
  }
};

// cbData counts bytes, two per UTF-16 character. The result stops at the first NUL or after
// cbData/2 characters, whichever comes first. For "abc\0" with cbData 4, only two characters fit,
// which gives "ab".
TEST(CopyDataToWStringTest, TakesTheCharactersBeforeTheTerminator) {
  struct Case {
    std::u16string buffer;  // what lpData points at
    win::DWORD cbData;
    std::wstring expected;
  } cases[] = {
      {std::u16string(u"abc\0", 4), 8, L"abc"},  // n characters plus terminator: n
      {std::u16string(u"tesselclient://x\0", 17), 34, L"tesselclient://x"},
      {std::u16string(u"ab\0cd\0", 6), 12, L"ab"},  // cut at the first NUL
      {std::u16string(u"abc\0", 4), 4, L"ab"},       // no terminator within cbData
      {std::u16string(u"\0", 1), 2, L""},
  };
  for (Case& c : cases) {
    win::COPYDATASTRUCT copy;
    copy.cbData = c.cbData;
    copy.lpData = c.buffer.data();
    // cbData is streamed on failure so the failing case can be told apart.
    EXPECT_EQ(CopyDataToWString(copy), c.expected) << c.cbData;
  }
}

// query is the part after "?" in an install URL; acts says whether the user should be asked and
// the main window told.
struct InstallCase {
  const char* query;
  bool acts;
};

class InstallCommand : public ClientCoreUnit, public testing::WithParamInterface<InstallCase> {};

// BoxAnswers answers the question box with OK and records its texts. An accepted command posts the
// close of the download centre first, then run-or-install with the game id as wparam and 0 as
// lparam.
TEST_P(InstallCommand, ClosesTheDownloadCentreThenAsksForTheGame) {
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  BoxAnswers answers("okButton");
  // Dispatch is expected to return true for every query, including those that then do nothing.
  ASSERT_TRUE(options_->router->Dispatch(std::string("tesselclient://install/?") + GetParam().query));
  main_.PumpFor(std::chrono::milliseconds(50));
  if (!GetParam().acts) {
    EXPECT_TRUE(main_.Messages().empty());
    EXPECT_TRUE(answers.texts.empty());
    return;
  }
  // No game 10005 is registered in this test, yet the command still acts. The question then uses a
  // generic wording in place of a game name.
  EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"是否下载并安装该游戏？"});
  ASSERT_EQ(main_.Numbers(), (std::vector<win::UINT>{WM_CLOSE_DOWNLOAD_CENTRE, WM_RUN_OR_INSTALL_GAME}));
  EXPECT_EQ(main_.Messages()[1].wparam, 10005u);
  EXPECT_EQ(main_.Messages()[1].lparam, 0);
}

// A present but unknown type still acts, so only the absence of type stops the command. An id of
// 9999, or no id at all, also leads to no question and no message.
INSTANTIATE_TEST_SUITE_P(Queries, InstallCommand,
                         testing::Values(InstallCase{"type=game&id=10005", true},
                                         InstallCase{"type=nonsense&id=10005", true},
                                         InstallCase{"id=10005", false},
                                         InstallCase{"type=game&id=9999", false},
                                         InstallCase{"type=game", false}));

// A download asked for from outside the client starts only when the user agrees.
TEST_F(ClientCoreUnit, AnInstallCommandTheUserDeclinesDoesNothing) {
  AddGame(10005).gameName = L"星海";
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  // With either the cancel answer or a null one, the box is shown with the registered name in its
  // question, and nothing is posted.
  for (const char* button : {"cancleButton", static_cast<const char*>(nullptr)}) {
    BoxAnswers answers(button);
    options_->router->Dispatch("tesselclient://install/?type=game&id=10005");
    main_.PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"是否下载并安装星海？"});
    EXPECT_TRUE(main_.Messages().empty());
  }
}

TEST_F(ClientCoreUnit, ViewAndUninstallPutAKnownGameFirstAndPostInOrder) {
  AddGame(10001);
  AddGame(10002);
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  options_->router->Dispatch("tesselclient://viewgame?id=10001");
  options_->router->Dispatch("tesselclient://uninstall?id=10002");
  // Unknown ids, here 10077 and 9999, post nothing and do not enter the recent list.
  options_->router->Dispatch("tesselclient://uninstall?id=10077");  // not in the registry
  options_->router->Dispatch("tesselclient://viewgame?id=9999");
  main_.PumpFor(std::chrono::milliseconds(50));
  const std::vector<Received> got = main_.Messages();
  // Viewing 10001 posts one view. Uninstalling 10002 posts a view of it first, then the uninstall.
  ASSERT_EQ(main_.Numbers(), (std::vector<win::UINT>{WM_VIEW_GAME, WM_VIEW_GAME, WM_UNINSTALL_GAME}));
  EXPECT_EQ(got[0].wparam, 10001u);
  EXPECT_EQ(got[1].wparam, 10002u);
  EXPECT_EQ(got[2].wparam, 10002u);
  // The recent list is newest first. An index past its end gives INT_MAX from RecentGameIdAt and
  // null from RecentGameAt.
  EXPECT_EQ(core.Management()->RecentGames(), (std::vector<int>{10002, 10001}));
  EXPECT_EQ(core.RecentGameIdAt(0), 10002);
  EXPECT_EQ(core.RecentGameIdAt(2), INT_MAX);
  EXPECT_EQ(core.RecentGameAt(1), registry_.FindGame(10001));
  EXPECT_EQ(core.RecentGameAt(5), nullptr);
}

TEST_F(ClientCoreUnit, RunGameOpensThePageOfAPageGameOnly) {
  GameInfo& page = AddGame(10003);
  // launchType 4 with a page URL is what makes rungame open a page. Unregistered id 10004 posts
  // nothing.
  page.launchType = 4;
  page.launchPageUrl = "http://games.test/play";
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  options_->router->Dispatch("tesselclient://rungame?id=10004");
  EXPECT_TRUE(main_.Messages().empty());
  options_->router->Dispatch("tesselclient://rungame?id=10003");
  // No pumping is needed: the page message has been recorded by the time Dispatch returns, and its
  // page field carries the URL.
  ASSERT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 1);
  EXPECT_EQ(main_.Messages()[0].page, "http://games.test/play");
}

TEST_F(ClientCoreUnit, PlainStartOpensTheLibraryHomePage) {
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  // Without a command: tab 1, the library home page, no game (-1). Attaching also gives the IPC
  // channel the main window as its own window.
  EXPECT_EQ(core.StartTab(), 1);
  EXPECT_EQ(core.StartPageUrl(), "http://sites.test/lib/Html/HomePage/HomePageHtml/homepage.html");
  EXPECT_EQ(core.StartGameId(), -1);
  EXPECT_EQ(core.Ipc()->own_window(), main_.hwnd);
}

TEST_F(ClientCoreUnit, InstallModeAsksForTheGameOnlyAfterInit) {
  AddGame(10005);
  SetCommand(foundation::kModeInstall, 10005);
  ClientCore& core = MakeCore();
  foundation::CreateTaskThreadPool();
  {
    // The answers object lives only around AttachMainWindow, since the install question is asked
    // during attach and asked once.
    BoxAnswers answers("okButton");
    core.AttachMainWindow(main_.hwnd);
    EXPECT_EQ(answers.texts.size(), 1u);
  }
  EXPECT_EQ(core.StartTab(), 0);
  EXPECT_EQ(core.StartGameId(), 10005);
  // Install mode opens tab 0 on the game's launcher page and puts the game on the recent list at
  // once.
  EXPECT_EQ(core.StartPageUrl(), "http://sites.test/launcherhtml/launcher_10005.html");
  EXPECT_EQ(core.Management()->RecentGames(), std::vector<int>{10005});
  main_.PumpFor(std::chrono::milliseconds(150));
  // The run-or-install request waits for Init: nothing arrives in 150 ms before it, and it arrives
  // after it.
  EXPECT_EQ(main_.Count(WM_RUN_OR_INSTALL_GAME), 0);
  core.Init();
  ASSERT_TRUE(main_.PumpUntilMessage(WM_RUN_OR_INSTALL_GAME));
  EXPECT_EQ(main_.Messages().back().wparam, 10005u);
}

TEST_F(ClientCoreUnit, InstallModeTheUserDeclinesAsksForNothing) {
  AddGame(10005);
  SetCommand(foundation::kModeInstall, 10005);
  ClientCore& core = MakeCore();
  foundation::CreateTaskThreadPool();
  {
    BoxAnswers answers("cancleButton");
    core.AttachMainWindow(main_.hwnd);
  }
  // A declined install still keeps the game as the start game. Only the run-or-install request is
  // withheld, even after Init.
  EXPECT_EQ(core.StartGameId(), 10005);
  core.Init();
  main_.PumpFor(std::chrono::milliseconds(150));
  EXPECT_EQ(main_.Count(WM_RUN_OR_INSTALL_GAME), 0);
}

TEST_F(ClientCoreUnit, UninstallModeViewsThenUninstallsAfterInit) {
  SetCommand(foundation::kModeUninstall, 10006);
  ClientCore& core = MakeCore();
  // Init runs before the game is added, so the registry entry added next is still present when
  // attach reads it.
  core.Init();  // loads the (empty) local catalogue
  AddGame(10006);
  core.AttachMainWindow(main_.hwnd);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_GAME));
  // Uninstall mode posts a view of the game first, then its uninstall.
  EXPECT_EQ(main_.Numbers(), (std::vector<win::UINT>{WM_VIEW_GAME, WM_UNINSTALL_GAME}));
}

// Patch and tool products fall back to the library home page with no start game. An unknown type 7
// in run-game mode gives tab 0, an empty page and game id 0.
TEST_F(ClientCoreUnit, StartValuesByProductType) {
  struct Case {
    int mode;
    int type;
    int tab;
    std::string page;
    int gameId;
  } cases[] = {
      {foundation::kModeViewGame, kProductPatch, 1, "http://sites.test/lib/Html/HomePage/HomePageHtml/homepage.html", -1},
      {foundation::kModeInstall, kProductTools, 1, "http://sites.test/lib/Html/HomePage/HomePageHtml/homepage.html", -1},
      {foundation::kModeRunGame, 7, 0, "", 0},
  };
  for (const Case& c : cases) {
    SetCommand(c.mode, 10007, c.type);
    ClientCore& core = MakeCore();
    core.AttachMainWindow(main_.hwnd);
    EXPECT_EQ(core.StartTab(), c.tab) << c.type;
    EXPECT_EQ(core.StartPageUrl(), c.page) << c.type;
    EXPECT_EQ(core.StartGameId(), c.gameId) << c.type;
    // Each case builds a fresh core. Resetting it here leaves TearDown nothing to shut down. None
    // of the cases posts anything.
    core_.reset();
  }
  main_.PumpFor(std::chrono::milliseconds(60));
  EXPECT_TRUE(main_.Messages().empty());
}

// Each change of the limit, on or off, reaches the engine at once with one log line; the
// same limit again changes nothing.
TEST_F(ClientCoreUnit, EachChangeOfTheSpeedLimitIsAppliedAtOnceAndLogged) {
  ClientCore& core = MakeCore();
  struct Step {
    bool on;
    int limit;
    std::vector<std::int64_t> applied;  // every limit the engine got so far
    const char* line;                   // the log line of this step; null: none
  };
  // Limits are in KB/s and the engine gets bytes: 500 becomes 512000. Turning off sends 0. A new
  // limit while off sends nothing. Being on with a limit of 0 counts as off and sends 0.
  const Step steps[] = {
      {true, 500, {500 * 1024}, "download speed limit 500 KB/s"},
      {true, 500, {500 * 1024}, nullptr},
      {false, 500, {500 * 1024, 0}, "download speed limit off"},
      {false, 800, {500 * 1024, 0}, nullptr},  // still off
      {true, 800, {500 * 1024, 0, 800 * 1024}, "download speed limit 800 KB/s"},
      {true, 0, {500 * 1024, 0, 800 * 1024, 0}, "download speed limit off"},
  };
  for (const Step& step : steps) {
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.isSpeedLimit = step.on;
    download.speedLimit = step.limit;
    foundation::SettingStore::Instance().SaveDownload(download);
    // A fresh capture per step, so the counts cover only this call's log lines.
    test_support::LogCapture log;
    core.ApplyDownloadSpeedLimit();
    EXPECT_EQ(limits_, step.applied) << step.on << " " << step.limit;
    // Counting the shared prefix checks that a step logs exactly one limit line, or none when
    // nothing changed.
    EXPECT_EQ(log.Count("download speed limit"), step.line != nullptr ? 1 : 0) << log.Text();
    if (step.line != nullptr) {
      EXPECT_EQ(log.Count(step.line), 1) << log.Text();
    }
  }
}

TEST_F(ClientCoreUnit, TwoDownloadsFinishedTogetherAreInstalledOneTickApart) {
  ClientCore& core = MakeCore();
  core.Init();
  AddInstallableGame(10011);
  AddInstallableGame(10012);
  core.AttachMainWindow(main_.hwnd);
  ScriptedDownloader first, second;
  auto a = AddRunningTask(10011, first);
  auto b = AddRunningTask(10012, second);
  first.result = kPollFinished;
  second.result = kPollFinished;

  // One poll finishes at most one download: polling stops at the first finished task. Its info is
  // refreshed once and its average speed equals the downloader's 42.
  core.PollDownloads();
  EXPECT_EQ(a->taskStatus, kTaskFinished);
  EXPECT_EQ(b->taskStatus, kTaskRunning);
  EXPECT_EQ(registry_.games()[10012].status, kStatusDownloading);
  EXPECT_EQ(first.refreshes, 1);
  EXPECT_EQ(a->AverageSpeed(), 42u);
  EXPECT_EQ(second.polls, 0);  // the loop stopped at the first finished task
  EXPECT_EQ(core.Centre()->GetTaskState("g_10011"), kTaskStateFinished);

  // The installer of the first one reports its end; the second has no installer yet.
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  // The extra 200 ms shows the second download gets no installer until the next poll.
  main_.PumpFor(std::chrono::milliseconds(200));
  ASSERT_EQ(main_.Count(WM_INSTALL_FINISHED), 1);
  EXPECT_EQ(Installed(), std::vector<win::WPARAM>{10011});

  // The next poll finds the second finished task and installs it, giving install ends in the order
  // 10011, 10012.
  core.PollDownloads();
  EXPECT_EQ(b->taskStatus, kTaskFinished);
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_INSTALL_FINISHED) == 2; }));
  EXPECT_EQ(Installed(), (std::vector<win::WPARAM>{10011, 10012}));
  // Each finished download is expected to change the download count at least once.
  EXPECT_GE(main_.Count(WM_DOWNLOAD_COUNT_CHANGED), 2);
}

TEST_F(ClientCoreUnit, PollDoesNothingBeforeInit) {
  ClientCore& core = MakeCore();
  // Without Init there is no download centre, so polling posts nothing.
  core.PollDownloads();  // no download centre yet
  EXPECT_TRUE(main_.Messages().empty());
}

TEST_F(ClientCoreUnit, FailedDownloadIsPausedAndFreesTheSlot) {
  ClientCore& core = MakeCore();
  core.Init();
  AddGame(10013);
  ScriptedDownloader failing;
  auto task = AddRunningTask(10013, failing);
  // An error marks the task failed and pauses its downloader. The status stays running and the
  // downloader is not released, so its data is kept and the task stays listed.
  failing.result = kPollError;
  core.PollDownloads();
  EXPECT_TRUE(task->failed);
  EXPECT_TRUE(failing.paused);
  EXPECT_FALSE(failing.released);  // the data stays
  EXPECT_EQ(task->taskStatus, kTaskRunning);
  // Still listed, so the user sees it and can take it up again.
  EXPECT_EQ(core.Centre()->Downloading().count("g_10013"), 1u);
  // A failed, paused task is still polled on each tick.
  core.PollDownloads();
  EXPECT_EQ(failing.polls, 2);
  // Running again (a full disk that has space again resumes by itself): it holds a slot
  // again, once it is no longer paused.
  failing.result = kPollRunning;
  // A running answer alone does not clear the failure while the downloader is paused. Once it is
  // resumed, the next poll clears it.
  core.PollDownloads();
  EXPECT_TRUE(task->failed);
  failing.paused = false;
  core.PollDownloads();
  EXPECT_FALSE(task->failed);
}

TEST_F(ClientCoreUnit, DeleteWaitsForTheRunningPollOfItsDownloader) {
  ClientCore& core = MakeCore();
  core.Init();
  AddGame(10014);
  ScriptedDownloader downloader;
  auto task = AddRunningTask(10014, downloader);
  // With holdPoll set, Poll signals that it has been entered, then sleeps 200 ms. This gives the
  // other thread time to start the delete while the poll is still running.
  downloader.holdPoll = true;
  std::thread deleter([&] {
    downloader.WaitUntilPollEntered();
    core.Centre()->DeleteTaskAsync(task);  // its thread deletes while the poll runs
  });
  core.PollDownloads();
  deleter.join();
  // The delete is asynchronous, so the test waits for the release. Release must come after Poll
  // returned (releasedInsidePoll false), with mode 2, and the task must be gone.
  ASSERT_TRUE(test_support::WaitUntil([&] { return downloader.released.load(); }));
  EXPECT_FALSE(downloader.releasedInsidePoll);
  EXPECT_EQ(downloader.releaseMode, 2);
  EXPECT_EQ(core.FindTaskOfGame(10014), nullptr);
  downloader.holdPoll = false;
  const int polls = downloader.polls;
  // After deletion the poll count stays the same: the deleted downloader is not called again.
  core.PollDownloads();  // the deleted task is no longer polled
  EXPECT_EQ(downloader.polls, polls);
}

TEST_F(ClientCoreUnit, FindTaskOfGameByItsKey) {
  ClientCore& core = MakeCore();
  core.Init();
  AddGame(10015);
  ScriptedDownloader downloader;
  auto task = AddRunningTask(10015, downloader);
  // Tasks are found by the key "g_" plus the game id. An id with no task gives null.
  EXPECT_EQ(core.FindTaskOfGame(10015), task);
  EXPECT_EQ(core.FindTaskOfGame(10016), nullptr);
}

TEST_F(ClientCoreUnit, LaunchOfARunningGameStartsAndWatchesNothing) {
  GameInfo& game = AddGame(10020);
  game.launchType = 4;
  game.launchPageUrl = "http://games.test/page";
  game.gameLauncherEXE = L"bin\\game.exe";
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  std::vector<int> started;
  std::mutex startedMutex;
  core.Monitor()->SetCallbacks(
      [&](int id) {
        std::lock_guard lock(startedMutex);
        started.push_back(id);
      },
      [](int) {});

  // The process finder answers pid 4242 for any listed name. The launcher path "bin\game.exe" is
  // matched by its file name "game.exe".
  SetProcesses({L"game.exe"});
  {
    // Refused, told and logged.
    test_support::LogCapture log;
    BoxAnswers answers("okButton");
    ASSERT_TRUE(LaunchAndAnswer(game));
    EXPECT_EQ(answers.texts, std::vector<std::wstring>{kGameAlreadyRunningText});
    // The refusal is shown in a box and logged with the pid and the executable name.
    EXPECT_EQ(log.Count("game 10020 not started: it is already running (process 4242, game.exe)"), 1) << log.Text();
  }
  EXPECT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 0);
  // A refused launch opens no page and leaves nothing to watch: a scan reports no start. The game
  // still goes on the recent list.
  core.Monitor()->Scan();
  {
    std::lock_guard lock(startedMutex);
    EXPECT_TRUE(started.empty());
  }
  EXPECT_EQ(core.Management()->RecentGames(), std::vector<int>{10020});

  SetProcesses({});
  // With no process running, the launch opens the page. Once game.exe appears, one scan reports
  // the game as started exactly once.
  ASSERT_TRUE(LaunchAndAnswer(game));
  EXPECT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 1);
  SetProcesses({L"game.exe"});
  core.Monitor()->Scan();
  std::lock_guard lock(startedMutex);
  EXPECT_EQ(started, std::vector<int>{10020});
}

TEST_F(ClientCoreUnit, WatcherCallbacksSetTheStatusOfKnownGames) {
  // The watcher callbacks move a known game between running and installed. An unknown id changes
  // nothing and is not added to the registry.
  AddGame(10021).status = kStatusInstalled;
  ClientCore& core = MakeCore();
  core.OnGameProcessStarted(10021);
  EXPECT_EQ(registry_.games()[10021].status, kStatusRunning);
  core.OnGameProcessExited(10021);
  EXPECT_EQ(registry_.games()[10021].status, kStatusInstalled);
  core.OnGameProcessStarted(10099);
  EXPECT_EQ(registry_.games().count(10099), 0u);
}

// Minutes are whole minutes of clock seconds, rounded down: 119 s gives 1 and 3600 s gives 60.
// Each exit ends that session.
TEST_F(ClientCoreUnit, PlayTimeCountsWholeMinutesAndRestarts) {
  ClientCore& core = MakeCore();
  struct Case {
    int seconds;
    int minutes;
  } cases[] = {{59, 0}, {60, 1}, {119, 1}, {3600, 60}};
  for (const Case& c : cases) {
    core.OnGameStarted(10030);
    now_ += c.seconds;
    EXPECT_EQ(core.OnGameExited(10030), c.minutes) << c.seconds;
  }
  // Ended without a start: the clock starts now.
  EXPECT_EQ(core.OnGameExited(10031), 0);
  now_ += 61;
  EXPECT_EQ(core.OnGameExited(10031), 1);
}

TEST_F(ClientCoreUnit, ShutdownStoresTheRecentListAndStopsTheEngine) {
  {
    ClientCore& core = MakeCore();
    core.Init();
    AddGame(10040);
    core.Management()->AddRecentGame(10040);
    // Shutdown stops the engine once, drops the management object and the task thread pool, and
    // leaves polling harmless.
    core.Shutdown();
    EXPECT_EQ(engineShutdowns_, 1);
    EXPECT_EQ(core.Management(), nullptr);
    EXPECT_EQ(foundation::GetTaskThreadPool(), nullptr);
    core.PollDownloads();  // harmless after the shut-down
    // Resetting here keeps TearDown from shutting this core down a second time.
    core_.reset();
  }
  ClientCore& again = MakeCore();
  again.Init();
  // The recent list stored at shutdown is read back by the next core's Init.
  EXPECT_EQ(again.Management()->RecentGames(), std::vector<int>{10040});
}

}  // namespace
}  // namespace games
