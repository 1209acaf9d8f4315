// The client core against the platform simulator on 127.0.0.1, a torrent server and the
// process's BitTorrent session on 127.0.0.3.
#include "games/client_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/digests.h"
#include "games/bit_torrent_engine.h"
#include "games/downloader_registry.h"
#include "games/local_game_database.h"
#include "games/status_folder.h"
#include "platform/bt/engine.h"
#include "platform/httpdl/transfer_limits.h"
#include "platform/ui/button.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/des_text.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/families/statistics_family.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"
#include "webservices/transfer_settings.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::DesCbcDecryptHex;
using test_support::ReadBytes;
using test_support::WaitUntil;
using test_support::WriteBytes;

class ClientCoreNet : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts();
    catalogue_ = simulator_.Family<platform_sim::CatalogueFamily>();
    statistics_ = simulator_.Family<platform_sim::StatisticsFamily>();
    ASSERT_TRUE(catalogue_ && statistics_);
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
    test_support::StopSimulatedServices(simulator_);
  }

  std::vector<std::string> DataRequestCodes() const {
    std::vector<std::string> codes;
    for (const auto& request : simulator_.RequestsTo(webservices::kDataServiceUrl)) {
      const auto at = request.body.find("\"code\":\"");
      if (at != std::string::npos) codes.push_back(request.body.substr(at + 8, 5));
    }
    return codes;
  }

  void StartEngine() {
    ASSERT_TRUE(test_support::EnsureLoopbackEngine());
  }

  // A torrent of a small package served over HTTP; returns its URL and keeps the file.
  std::string ServeTorrent(const std::string& name, std::uint32_t seed) {
    const fs::path data = root_.path() / "seed" / name / (name + ".bin");
    WriteBytes(data, test_support::RandomBytes(64 * 1024, seed));
    const fs::path torrent = root_.path() / (name + ".torrent");
    test_support::MakeTorrent(data, torrent);
    server_.Serve("/" + name + "/game.torrent", ReadBytes(torrent));
    return server_.Url("/" + name + "/game.torrent");
  }

  // What the main window does with the records AddToDownloadCentre's worker looked up.
  void RouteRecordsToCore(ClientCore& core) {
    main_.onMessage = [&core](const Received& got) {
      if (got.message == WM_DOWNLOAD_RECORD_READY)
        core.OnDownloadRecordReady(static_cast<int>(got.wparam), static_cast<int>(got.lparam));
    };
  }
  // What the main window does when the user data came.
  void RouteUserDataToCore(ClientCore& core) {
    main_.onMessage = [&core](const Received& got) {
      if (got.message == WM_USER_DATA_LOADED) core.OnUserDataLoaded();
    };
  }

  platform_sim::Simulator simulator_;
  platform_sim::CatalogueFamily* catalogue_ = nullptr;
  platform_sim::StatisticsFamily* statistics_ = nullptr;
  test_support::HttpFileServer server_;
};

TEST_F(ClientCoreNet, InitLoadsTheCatalogueOnlyWhenTheServerHasANewerVersion) {
  catalogue_->SetVersion(5);
  catalogue_->SetGames({platform_sim::CatalogueFamily::SampleGame(10001),
                        platform_sim::CatalogueFamily::SampleGame(10002)});
  ClientCore& first = MakeCore();
  first.Init();
  EXPECT_TRUE(first.InitFinished());
  EXPECT_EQ(DataRequestCodes(), (std::vector<std::string>{"10004", "10003"}));
  EXPECT_NE(registry_.FindGame(10001), nullptr);
  EXPECT_NE(registry_.FindGame(10002), nullptr);
  auto* database = dynamic_cast<LocalGameDatabase::LocalGameDatabaseImpl*>(registry_.Database());
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->ReadVersion(), 5);
  core_.reset();

  struct Case {
    int server;
    std::vector<std::string> codes;
    int stored;
  } cases[] = {
      {5, {"10004"}, 5},           // equal: the local games stay
      {4, {"10004"}, 5},           // older: likewise
      {6, {"10004", "10003"}, 6},  // newer: loaded again
  };
  for (const Case& c : cases) {
    catalogue_->SetVersion(c.server);
    simulator_.ClearRequests();
    ClientCore& core = MakeCore();
    core.Init();
    EXPECT_EQ(DataRequestCodes(), c.codes) << c.server;
    EXPECT_EQ(database->ReadVersion(), c.stored) << c.server;
    EXPECT_NE(registry_.FindGame(10002), nullptr) << c.server;  // from the local database
    core_.reset();
  }
}

TEST_F(ClientCoreNet, AnUnreachableCatalogueKeepsTheLocalGames) {
  platform_sim::ScriptedReply reply;
  reply.delivery = platform_sim::Delivery::DropConnection;
  reply.use = platform_sim::ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  ClientCore& core = MakeCore();
  core.Init();
  EXPECT_TRUE(core.InitFinished());
  const std::vector<std::string> codes = DataRequestCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "10004"), static_cast<long>(codes.size()));
  EXPECT_TRUE(registry_.games().empty());
}

TEST_F(ClientCoreNet, AGameInTheDownloadListIsNotAddedTwice) {
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  AddGame(10003);
  ScriptedDownloader downloader;
  AddRunningTask(10003, downloader);
  RouteRecordsToCore(core);
  BoxAnswers answers("okButton");
  core.AddToDownloadCentre(10003, kProductGame);
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_DOWNLOAD_RECORD_READY) == 1; }));
  EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"该游戏已添加到下载中心"});
  EXPECT_EQ(core.Management()->Tasks().size(), 1u);
  core.AddToDownloadCentre(10003, 9);  // no such product type: nothing
  EXPECT_EQ(answers.texts.size(), 1u);
}

TEST_F(ClientCoreNet, AFinishedTaskWhosePackageIsGoneIsDownloadedAgain) {
  StartEngine();
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  GameInfo& game = AddGame(10004);
  game.torrentUrl = ServeTorrent("again", 4);
  game.setupFile = L"Game10004\\setup.exe";  // never downloaded

  ScriptedDownloader finished;
  const auto old = AddRunningTask(10004, finished);
  finished.result = kPollFinished;
  core.PollDownloads();
  ASSERT_EQ(core.Centre()->GetTaskState("g_10004"), kTaskStateFinished);

  RouteRecordsToCore(core);
  core.AddToDownloadCentre(10004, kProductGame);
  ASSERT_TRUE(main_.PumpUntil([&] {
    const auto task = core.FindTaskOfGame(10004);
    return task != nullptr && task != old;
  }));
  const auto task = core.FindTaskOfGame(10004);
  EXPECT_NE(task, old);
  EXPECT_EQ(task->taskStatus, kTaskRunning);
  EXPECT_NE(task->downloader, nullptr);
  EXPECT_EQ(core.Centre()->GetTaskState("g_10004"), kTaskStateDownloading);
  EXPECT_EQ(core.Centre()->Finished().count("g_10004"), 0u);
  EXPECT_EQ(finished.releaseMode, 2);  // the old files went with the old task
}

// Each start's icon comes from a picture server that holds its replies: the downloads start
// all the same, and each icon is given up after the short bound with a log line.
TEST_F(ClientCoreNet, AHeldPictureServerDoesNotHoldTheStarts) {
  using namespace std::chrono_literals;
  StartEngine();
  test_support::HttpFileServer pictures;
  test_support::HttpFileServer::File held;
  held.bytes = std::string(4096, 'p');
  held.held = true;
  pictures.Serve("/icon1.png", held);
  pictures.Serve("/icon2.png", held);
  pictures.Hold(true);
  ClientCore& core = MakeCore([](ClientCoreSetup& setup) { setup.iconFetchBound = 2000ms; });
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  RouteRecordsToCore(core);
  const int ids[] = {10031, 10032};
  for (int i = 0; i < 2; ++i) {
    GameInfo& game = AddGame(ids[i]);
    game.torrentUrl = ServeTorrent("icon" + std::to_string(i), 31 + i);
    game.icon.url = pictures.Url("/icon" + std::to_string(i + 1) + ".png");
  }
  test_support::LogCapture log;
  core.AddToDownloadCentre(ids[0], kProductGame);
  core.AddToDownloadCentre(ids[1], kProductGame);
  // Both downloads start, though the picture server answers nothing (it holds for 60 s).
  ASSERT_TRUE(main_.PumpUntil([&] {
    return core.FindTaskOfGame(ids[0]) != nullptr && core.FindTaskOfGame(ids[1]) != nullptr;
  }, 40s)) << log.Text();
  {
    // One download slot: one runs, the other may wait in the queue.
    auto lock = core.Management()->Lock();
    EXPECT_TRUE(core.FindTaskOfGame(ids[0])->taskStatus == kTaskRunning ||
                core.FindTaskOfGame(ids[1])->taskStatus == kTaskRunning);
  }
  // Each icon is asked for, given up after the bound and not cached.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("not cached: timed out after 2000 ms") == 2; }, 40s)) << log.Text();
  EXPECT_EQ(pictures.RequestCount(), 2);
  auto lock = registry_.Lock();
  EXPECT_TRUE(registry_.FindGame(ids[0])->icon.filePath.empty());
}

// A running download that gets no data for the bound is marked and logged once as waiting for
// its source, with the cause; data coming again clears the mark with a line; a pause does not
// count as waiting.
TEST_F(ClientCoreNet, ADownloadWithoutDataWaitsForItsSourceUntilDataComes) {
  using namespace std::chrono_literals;
  ClientCore& core = MakeCore([](ClientCoreSetup& setup) { setup.sourceStallBound = 300ms; });
  core.Init();
  AddGame(10035);
  ScriptedDownloader downloader;
  downloader.downloaded = 1000;
  const auto task = AddRunningTask(10035, downloader);
  test_support::LogCapture log;
  auto waiting = [&] {
    core.PollDownloads();
    auto lock = core.Management()->Lock();
    return !task->sourceWait.empty();
  };
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil(waiting, 20s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  {
    auto lock = core.Management()->Lock();
    EXPECT_EQ(task->sourceWait, L"无可用源");
  }
  for (int i = 0; i < 3; ++i) core.PollDownloads();
  EXPECT_EQ(log.Count("download g_10035 waits for its source: no data for "), 1) << log.Text();
  EXPECT_EQ(log.Count(" s (无可用源)"), 1) << log.Text();
  EXPECT_EQ(log.Count("waits for its source"), 1) << log.Text();

  downloader.downloaded = 2000;
  EXPECT_FALSE(waiting());
  EXPECT_EQ(log.Count("download g_10035 receives data again"), 1) << log.Text();

  // Paused: not waiting for a source however long it stands.
  downloader.paused = true;
  const auto pausedAt = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - pausedAt < 600ms) EXPECT_FALSE(waiting());
  EXPECT_EQ(log.Count("waits for its source"), 1) << log.Text();
}

TEST_F(ClientCoreNet, AFailedDownloadLetsTheNextQueuedOneStart) {
  StartEngine();
  ClientCore& core = MakeCore();
  core.Init();
  AddGame(10005);
  GameInfo& next = AddGame(10006);
  next.torrentUrl = ServeTorrent("next", 6);

  ScriptedDownloader failing;
  const auto broken = AddRunningTask(10005, failing);
  ASSERT_EQ(core.Management()->AddDownload(downloads_.windows + L"\\", next), kAddDownloadStarted);
  const auto queued = core.FindTaskOfGame(10006);
  ASSERT_NE(queued, nullptr);
  ASSERT_EQ(queued->taskStatus, kTaskQueued);  // the failing one holds the slot
  core.PollDownloads();
  EXPECT_EQ(queued->taskStatus, kTaskQueued);  // still running: no change

  failing.result = kPollError;
  core.PollDownloads();
  ASSERT_TRUE(WaitUntil([&] {
    auto lock = core.Management()->Lock();
    return queued->taskStatus == kTaskRunning;
  }));
  EXPECT_NE(queued->downloader, nullptr);
  EXPECT_TRUE(broken->failed);
  EXPECT_TRUE(failing.paused);
  // The centre hears of the start by the management's event, which may come a moment later.
  EXPECT_TRUE(WaitUntil([&] { return core.Centre()->Downloading() == TaskKeySet{"g_10005", "g_10006"}; }))
      << core.Centre()->Downloading().size();
}

TEST_F(ClientCoreNet, ANewerVersionIsOfferedInsteadOfStartingTheGame) {
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  GameInfo& game = AddGame(10007);
  game.launchType = 4;
  game.launchPageUrl = "http://games.test/page";
  game.gameLauncherEXE = L"game.exe";
  platform_sim::ScriptedReply reply;
  reply.body = R"({"resultCode":1,"result":{"XP_ID":20001,"XP_Version":"2.0","XP_Name":"补丁"}})";
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  {
    BoxAnswers answers("cancleButton");
    ASSERT_TRUE(LaunchAndAnswer(game));
    EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"发现新版本，是否更新？"});
  }
  EXPECT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 0);
  EXPECT_EQ(DataRequestCodes(), std::vector<std::string>{"10007"});

  // No newer package: the game starts.
  simulator_.ClearRequests();
  reply.body = R"({"resultCode":1,"result":{"XP_ID":20001}})";
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  ASSERT_TRUE(LaunchAndAnswer(game));
  EXPECT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 1);
}

// A server that takes its time holds no main-thread call: the update checks before two starts
// and the recent-games reports run on workers, and their effects arrive in the order of the
// calls.
TEST_F(ClientCoreNet, ASlowServerDoesNotHoldTheMainThread) {
  using namespace std::chrono_literals;
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  core.UserGameIds()->SetUserId("player%40mail");
  for (const int id : {10011, 10012}) {
    GameInfo& game = AddGame(id);
    game.launchType = 4;
    game.launchPageUrl = "http://games.test/page" + std::to_string(id);
  }
  // The replies are held until released; a call that waited for one would wait out the
  // requests' total time.
  constexpr auto kTransferTimeout = 20s;
  test_support::UseShortTimeouts(kTransferTimeout);
  platform_sim::ScriptedReply slow;
  slow.body = R"({"resultCode":1,"result":{"XP_ID":20001}})";
  slow.held = true;
  slow.use = platform_sim::ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, slow));
  slow.body = R"({"resultCode":1})";
  ASSERT_TRUE(simulator_.Script(webservices::kEditServiceUrl, slow));
  main_.onMessage = [&](const Received& got) {
    if (got.message == WM_GAME_UPDATE_CHECKED)
      core.OnGameUpdateChecked(static_cast<int>(got.wparam), got.lparam != 0);
  };

  const auto start = std::chrono::steady_clock::now();
  core.LaunchGame(registry_.FindGame(10011));  // also a recent-games report each
  core.LaunchGame(registry_.FindGame(10012));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kTransferTimeout / 2);
  ASSERT_TRUE(WaitUntil([&] { return !simulator_.RequestsTo(webservices::kDataServiceUrl).empty(); }, 15s));
  test_support::PumpPending();
  EXPECT_EQ(main_.Count(WM_OPEN_GAME_PAGE), 0);

  simulator_.ReleaseHeldReplies();
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_OPEN_GAME_PAGE) == 2; }, 15s));
  std::vector<std::string> pages;
  for (const Received& got : main_.Messages())
    if (got.message == WM_OPEN_GAME_PAGE) pages.push_back(got.page);
  EXPECT_EQ(pages, (std::vector<std::string>{"http://games.test/page10011", "http://games.test/page10012"}));
  ASSERT_TRUE(WaitUntil([&] { return simulator_.RequestsTo(webservices::kEditServiceUrl).size() == 2; },
                        std::chrono::seconds(15)));
  const auto reports = simulator_.RequestsTo(webservices::kEditServiceUrl);
  EXPECT_NE(reports[0].body.find("\"GameId\":10011"), std::string::npos);
  EXPECT_NE(reports[1].body.find("\"GameId\":10012"), std::string::npos);
}

// A torrent trickling from its server holds only the download starts: a record asked for
// meanwhile comes at once, and the fetch gives up at its total time.
TEST_F(ClientCoreNet, ASlowTorrentServerDoesNotHoldOtherRequests) {
  using namespace std::chrono_literals;
  const httpdl::TransferLimits before = httpdl::CurrentTransferLimits();
  httpdl::TransferLimits limits = before;
  limits.file_total_time = 4s;
  httpdl::SetTransferLimits(limits);
  struct Restore {
    httpdl::TransferLimits limits;
    ~Restore() { httpdl::SetTransferLimits(limits); }
  } restore{before};
  test_support::HttpFileServer::File trickle;
  trickle.bytes = std::string(64 * 1024, 'd');
  trickle.bytes_per_second = 600;
  server_.Serve("/slow/game.torrent", trickle);

  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  GameInfo& slow = AddGame(10021);
  slow.torrentUrl = server_.Url("/slow/game.torrent");
  AddGame(10022);
  test_support::LogCapture log;
  core.StartGameDownload(downloads_.windows + L"\\", slow);
  ASSERT_TRUE(WaitUntil([&] { return server_.RequestCount() == 1; }, 10s));
  core.AddToDownloadCentre(10022, kProductGame);
  EXPECT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_DOWNLOAD_RECORD_READY) == 1; }, 2s))
      << "the record waited for the torrent";
  ASSERT_TRUE(WaitUntil([&] { return log.Count("failed: timed out after 4000 ms") == 1; }, 15s)) << log.Text();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("download of g_10021 not started") == 1; }, 5s)) << log.Text();
}

// Two starts, the first one's torrent server holding its reply: the second start does not
// wait for it and runs; the first follows once its torrent comes, queued behind the second.
TEST_F(ClientCoreNet, AStartWhoseTorrentServerIsSlowDoesNotHoldTheNextStart) {
  using namespace std::chrono_literals;
  StartEngine();
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  const fs::path data = root_.path() / "seed" / "held" / "held.bin";
  WriteBytes(data, test_support::RandomBytes(64 * 1024, 41));
  test_support::MakeTorrent(data, root_.path() / "held.torrent");
  platform_sim::ScriptedReply held;
  held.body = ReadBytes(root_.path() / "held.torrent");
  held.content_type = "application/x-bittorrent";
  held.held = true;
  const platform_sim::Route route{"data", "/held/game.torrent"};
  simulator_.Script(route, held);
  GameInfo& slow = AddGame(10041);
  slow.torrentUrl = simulator_.BaseUrl("data") + route.path;
  GameInfo& fast = AddGame(10042);
  fast.torrentUrl = ServeTorrent("fast", 42);

  core.StartGameDownload(downloads_.windows + L"\\", slow);
  ASSERT_TRUE(WaitUntil([&] { return !simulator_.RequestsTo(route).empty(); }, 15s));
  core.StartGameDownload(downloads_.windows + L"\\", fast);
  ASSERT_TRUE(WaitUntil([&] { return core.FindTaskOfGame(10042) != nullptr; }, 15s))
      << "the second start waited for the first one's torrent";
  EXPECT_EQ(core.FindTaskOfGame(10042)->taskStatus, kTaskRunning);
  EXPECT_EQ(core.FindTaskOfGame(10041), nullptr);

  simulator_.ReleaseHeldReplies();
  ASSERT_TRUE(WaitUntil([&] { return core.FindTaskOfGame(10041) != nullptr; }, 15s));
  EXPECT_EQ(core.FindTaskOfGame(10041)->taskStatus, kTaskQueued);
  EXPECT_EQ(main_.Count(WM_DOWNLOAD_NOT_STARTED), 0);
}

// A torrent that cannot be fetched: one log line with the cause, the person is told in a box
// with the game's name and the cause, and nothing of the start is left behind.
TEST_F(ClientCoreNet, AStartWhoseTorrentCannotBeFetchedIsShownWithItsCause) {
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  GameInfo& game = AddGame(10043);
  game.torrentUrl = server_.Url("/missing/game.torrent");
  test_support::LogCapture log;
  core.StartGameDownload(downloads_.windows + L"\\", game);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_DOWNLOAD_NOT_STARTED));
  const std::optional<Received> told = main_.Find(WM_DOWNLOAD_NOT_STARTED);
  EXPECT_EQ(told->wparam, 10043u);
  const std::vector<std::string> lines = log.LinesWith("download of g_10043 not started");
  ASSERT_EQ(lines.size(), 1u) << log.Text();
  EXPECT_NE(lines[0].find("the torrent could not be fetched from " + game.torrentUrl), std::string::npos) << lines[0];
  {
    BoxAnswers answers("okButton");
    core.OnDownloadNotStarted(static_cast<int>(told->wparam), told->lparam);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], L"游戏10043 下载未能开始");
    ASSERT_EQ(answers.smallTexts.size(), 1u);
    EXPECT_EQ(answers.smallTexts[0], kDownloadNoTorrentText);
  }
  EXPECT_EQ(core.FindTaskOfGame(10043), nullptr);
  EXPECT_EQ(game.status, kStatusNotInstalled);
  EXPECT_FALSE(fs::exists(*HostPathOf(StatusFolderOf("g_10043"))));
  EXPECT_EQ(main_.Count(WM_DOWNLOAD_NO_SPACE), 0);
}

TEST_F(ClientCoreNet, LoginSendsTheUserToThePlatformAndReportsInTheBackground) {
  RecordingWindow platform(L"Orvandel_test_peer");
  server_.Serve("/heads/face.png", std::string("\x89PNG picture", 12));
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  AddGame(10008).status = kStatusInstalled;
  core.Ipc()->SetPeerWindow(platform.hwnd);
  ClientCore::UserRecord& user = core.User();
  user.userId = "player@mail";
  user.userIdEncoded = "player%40mail";
  user.password = "5F4DCC3B5AA765D61D8327DEB882CF99";
  user.headUrl = server_.Url("/heads/face.png");
  RouteUserDataToCore(core);
  core.OnUserLogin();

  EXPECT_EQ(core.UserGameIds()->UserId(), "player%40mail");
  const std::vector<Received> sent = platform.Messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, kIpcUserLoggedIn);
  EXPECT_EQ(sent[0].copied, "player%40mail");
  const std::wstring picture = foundation::GetImageCacheFolder() + L"face.png";
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_USER_DATA_LOADED) == 1; }));
  EXPECT_EQ(user.headImage, L"file='" + picture + L"'");
  EXPECT_TRUE(fs::exists(*win::ToHostPath(picture)));

  ASSERT_TRUE(WaitUntil([&] { return statistics_->Reports().size() >= 2; }, std::chrono::seconds(10)));
  const auto reports = statistics_->Reports();
  EXPECT_EQ(reports[0].action, "installed");
  EXPECT_EQ(reports[1].action, "hardware_config");

  core.ClearUserId();
  EXPECT_EQ(core.UserGameIds()->UserId(), "");
}

// The head picture's name is written between quotes into the image text: a name holding a
// quote could add attributes, so such a picture is not used.
TEST_F(ClientCoreNet, AHeadPictureNamedWithAQuoteIsNotUsed) {
  server_.Serve("/heads/x'corner='9.png", std::string("\x89PNG picture", 12));
  server_.Serve("/heads/plain.png", std::string("\x89PNG picture", 12));
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  RouteUserDataToCore(core);
  ClientCore::UserRecord& user = core.User();
  user.headUrl = server_.Url("/heads/x'corner='9.png");
  core.LoadUserData();
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_USER_DATA_LOADED) == 1; }));
  EXPECT_EQ(user.headImage, L"");
  user.headUrl = server_.Url("/heads/plain.png");
  core.LoadUserData();
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_USER_DATA_LOADED) == 2; }));
  EXPECT_EQ(user.headImage, L"file='" + foundation::GetImageCacheFolder() + L"plain.png'");
}

TEST_F(ClientCoreNet, PlayTimeIsReportedInWholeMinutesWhileSignedIn) {
  ClientCore& core = MakeCore();
  core.OnGameStarted(10009);
  now_ += 59;
  core.User().userIdEncoded = "player%40mail";
  EXPECT_EQ(core.OnGameExited(10009), 0);
  EXPECT_TRUE(statistics_->PlayTimes().empty());

  now_ += 60;  // the exit restarted the clock
  EXPECT_EQ(core.OnGameExited(10009), 1);
  ASSERT_TRUE(WaitUntil([&] { return !statistics_->PlayTimes().empty(); }));
  ASSERT_EQ(statistics_->PlayTimes().size(), 1u);
  const platform_sim::PlayTimeReport report = statistics_->PlayTimes()[0];
  EXPECT_EQ(report.game_id, 10009);
  EXPECT_EQ(report.user_id, "player%40mail");
  EXPECT_EQ(DesCbcDecryptHex(report.game_time, foundation::CurrentDesCipherSettings()), "1");

  core.User().userIdEncoded.clear();  // signed out: counted, not sent
  now_ += 600;
  EXPECT_EQ(core.OnGameExited(10009), 10);
  EXPECT_EQ(statistics_->PlayTimes().size(), 1u);
}

}  // namespace
}  // namespace games
