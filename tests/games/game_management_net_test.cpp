// The game management over the real downloaders: torrents fetched from an HTTP server on
// 127.0.0.1, the process's BitTorrent session on 127.0.0.3 and a seed on 127.0.0.2, the
// statistics going to the platform simulator.
#include "games/game_management.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_folders.h"
#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "games/downloader_registry.h"
#include "games/status_folder.h"
#include "games/task_keys.h"
#include "platform/bt/engine.h"
#include "platform/bt/session.h"
#include "platform/win/paths.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/event_recorder.h"
#include "tests/support/http_file_server.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::EventRecorder;
using test_support::ReadBytes;
using test_support::WaitUntil;
using test_support::WriteBytes;

// Each package's data file has this size, and its bytes are RandomBytes(kSaveSize, seed), so the
// final checks can regenerate the expected contents from the same seed.
constexpr std::size_t kSaveSize = 256 * 1024;

// Management APIs take Windows-form paths, while the test builds host paths.
std::wstring Win(const fs::path& host) { return win::ToWindowsPath(host); }

class GameManagementQueueTest : public test_support::CatalogueSimulatorTest {
 protected:
  void SetUp() override {
    CatalogueSimulatorTest::SetUp();
    // The process's loopback BitTorrent engine must be running before any downloader is made.
    ASSERT_TRUE(test_support::EnsureLoopbackEngine());
    root_ = test_support::TestOwnFolder();
    save_ = Win(root_ / "downloads");
    seed_ = std::make_unique<bt::Session>(bt::LoopbackSettings("127.0.0.2"));
    // Two packages whose torrent URLs end in the same file name.
    AddPackage(10001, "a", "one.bin", 1);
    // Distinct seeds, 1 and 2, give the two packages different contents, so a file landing in the
    // wrong place fails the byte checks.
    AddPackage(10002, "b", "two.bin", 2);

    // The endpoints are copied from the simulator, with the regional web seed pointed at this
    // test's HTTP server, and are set before the management object exists.
    webservices::ServiceEndpoints endpoints;
    for (const auto& [name, url] : simulator_.Settings()) endpoints.urls[name] = url;
    endpoints.urls["RegionalWebSeedUrl"] = server_.Url("/webseed/");
    webservices::SetServiceEndpoints(endpoints);

    management_ = std::make_unique<GameManagement>(registry_);
    // The ISP returned here is one for which the regional web seed is added, as the first test
    // checks through ListHttpConnections.
    management_->SetIspSource([] { return std::string("北京鹏博士宽带"); });
    management_->Load(foundation::GetUserDataFolder());
    // The registry is filled only after Load, with the games that AddPackage made.
    for (const auto& [id, game] : games_) registry_.games()[id] = game;
    // The recorder is created last, so nothing from setup is in its log; the full-drive test
    // relies on the log starting empty.
    log_ = std::make_unique<EventRecorder>(*management_);
  }

  void TearDown() override {
    // Teardown runs in reverse dependency order: the recorder stops observing first, downloaders
    // are released while management still exists, and the seed goes before the simulator.
    log_.reset();
    DownloaderRegistry::Instance().ReleaseAll();
    management_.reset();
    seed_.reset();
    CatalogueSimulatorTest::TearDown();
  }

  void AddPackage(int id, const std::string& folder, const std::string& file, int seed) {
    const fs::path data = root_ / "seed" / folder / file;
    // The data is written, a torrent is made from it, and the torrent is served under
    // /<folder>/game.torrent, the same file name for each package.
    WriteBytes(data, test_support::RandomBytes(kSaveSize, seed));
    const fs::path torrent = root_ / (folder + ".torrent");
    test_support::MakeTorrent(data, torrent);
    server_.Serve("/" + folder + "/game.torrent", ReadBytes(torrent));
    // A zero handle means the seed session refused the torrent.
    const bt::Handle handle = seed_->AddDownloader(torrent, root_ / "seed" / folder, {});
    ASSERT_NE(handle, 0u);
    // Waiting for the seeding state ensures a later download finds a peer with every piece.
    ASSERT_TRUE(WaitUntil([&] { return seed_->GetState(handle) == bt::kStateSeeding; }));
    GameInfo game;
    game.id = id;
    game.gameName = L"游戏" + std::to_wstring(id);
    game.torrentUrl = server_.Url("/" + folder + "/game.torrent");
    game.setupFile = L"setup.exe";
    games_[id] = game;
  }

  // Connects the task's transfer to the seed and polls until it has finished.
  void DownloadToTheEnd(const std::shared_ptr<DownloadTaskInfo>& task) {
    ASSERT_NE(task->downloader, nullptr);
    // Tasks started by AddDownload carry a BitTorrentDownLoader, which the cast assumes.
    auto* downloader = static_cast<BitTorrentDownLoader*>(task->downloader);
    // The transfer is connected directly to the seed's listen port on 127.0.0.2.
    ASSERT_TRUE(bt::Engine()->ConnectPeer(downloader->KitHandle(), "127.0.0.2", seed_->ListenPort()));
    ASSERT_TRUE(WaitUntil([&] {
      // RefreshInfo runs before each Poll so that Poll sees the current transfer state.
      downloader->RefreshInfo();
      return downloader->Poll(false) == kPollFinished;
    }));
  }

  // Declared first, the scoped root outlives every other member.
  test_support::ScopedRoot scopedRoot_;
  fs::path root_;
  std::wstring save_;
  test_support::HttpFileServer server_;
  std::unique_ptr<bt::Session> seed_;
  std::map<int, GameInfo> games_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
  std::unique_ptr<EventRecorder> log_;
};

TEST_F(GameManagementQueueTest, SecondPackageWaitsAndStartsWhenTheFirstFinishes) {
  ASSERT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadStarted);
  ASSERT_EQ(management_->AddDownload(save_, games_[10002]), kAddDownloadStarted);
  // Both games come to the front, but only the first is added as running; the second is queued
  // because the single download slot is taken.
  EXPECT_EQ(log_->events, (std::vector<std::pair<int, int>>{{10001, kEventRecentFront},
                                                            {10001, kEventTaskAdded},
                                                            {10002, kEventRecentFront},
                                                            {10002, kEventTaskQueued}}));
  const auto first = management_->FindTask("g_10001");
  const auto second = management_->FindTask("g_10002");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->taskStatus, kTaskRunning);
  EXPECT_EQ(second->taskStatus, kTaskQueued);
  // A queued task has no downloader yet, while its game already shows as downloading.
  EXPECT_EQ(second->downloader, nullptr);
  EXPECT_EQ(registry_.games()[10002].status, kStatusDownloading);
  EXPECT_EQ(first->productName, L"游戏10001");
  // Same file name, different URLs: different cache files.
  EXPECT_NE(first->torrentFilePath, second->torrentFilePath);
  // The cache file keeps the URL's file name inside a folder of its own.
  EXPECT_TRUE(first->torrentFilePath.ends_with(L"\\game.torrent"));
  // The regional web seed is added for the listed ISPs.
  const auto sources = static_cast<BitTorrentDownLoader*>(first->downloader)->ListHttpConnections();
  EXPECT_NE(std::find(sources.begin(), sources.end(),
                      std::wstring(L"http://127.0.0.1:") + std::to_wstring(server_.Port()) +
                          L"/webseed/"),
            sources.end());

  // A second add of a product that already has a task is refused with kAddDownloadTaskExists.
  EXPECT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadTaskExists);

  DownloadToTheEnd(first);
  management_->FinishTask(first);
  log_->events.clear();
  management_->StartNextQueuedTask(false);
  // Starting the queued task reports a restart with game id 0, not the product's id.
  EXPECT_EQ(log_->events, (std::vector<std::pair<int, int>>{{0, kEventTaskRestarted}}));
  EXPECT_EQ(second->taskStatus, kTaskRunning);
  DownloadToTheEnd(second);
  // Both packages are saved straight into save_, each under its own file name.
  EXPECT_EQ(ReadBytes(*win::ToHostPath(save_ + L"\\two.bin")), test_support::RandomBytes(kSaveSize, 2));
  EXPECT_EQ(ReadBytes(*win::ToHostPath(save_ + L"\\one.bin")), test_support::RandomBytes(kSaveSize, 1));

}

// A paused transfer does not hold the download slot: the next download starts at once, and
// the queue goes on when the one started beside it has finished.
TEST_F(GameManagementQueueTest, APausedTransferLeavesTheSlotToTheNextDownload) {
  ASSERT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadStarted);
  const auto first = management_->FindTask("g_10001");
  ASSERT_TRUE(first && first->downloader);
  // Pausing the running transfer is what frees the slot for the next AddDownload.
  first->downloader->Pause();
  ASSERT_TRUE(first->downloader->IsPaused());

  ASSERT_EQ(management_->AddDownload(save_, games_[10002]), kAddDownloadStarted);
  const auto second = management_->FindTask("g_10002");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->taskStatus, kTaskRunning);
  EXPECT_NE(second->downloader, nullptr);
  // Pausing the downloader does not change the task's status.
  EXPECT_EQ(first->taskStatus, kTaskRunning);  // still in the list, paused

  // Resumed, it holds the slot again: a third download waits.
  first->downloader->Resume();
  DownloadToTheEnd(second);
  management_->FinishTask(second);
  // The third task reuses 10002's torrent under a new id, so its task key is g_10003.
  GameInfo third = games_[10002];
  third.id = 10003;
  registry_.games()[10003] = third;
  ASSERT_EQ(management_->AddDownload(save_, third), kAddDownloadStarted);
  // kAddDownloadStarted is returned even though the task only waits in the queue.
  EXPECT_EQ(management_->FindTask("g_10003")->taskStatus, kTaskQueued);
}

TEST_F(GameManagementQueueTest, ConcurrentAddDownloadsOfOneProductStartOneTask) {
  const std::size_t downloaders = DownloaderRegistry::Instance().Count();
  // Both results start at -1, so a call that never stored its result fails the checks below.
  int results[2] = {-1, -1};
  std::thread other([&] { results[0] = management_->AddDownload(save_, games_[10001]); });
  results[1] = management_->AddDownload(save_, games_[10001]);
  other.join();
  // Either thread may win; the sorted order relies on kAddDownloadStarted being below
  // kAddDownloadTaskExists.
  std::sort(std::begin(results), std::end(results));
  EXPECT_EQ(results[0], kAddDownloadStarted);
  EXPECT_EQ(results[1], kAddDownloadTaskExists);
  EXPECT_EQ(management_->Tasks().size(), 1u);
  // Only one downloader was registered, so the losing call made none.
  EXPECT_EQ(DownloaderRegistry::Instance().Count(), downloaders + 1);

  // Releasing the unfinished transfer sends its download log for the product.
  simulator_.ClearRequests();
  // Release(0) on a transfer that has not finished sends one statistics request naming the
  // download log and the product id.
  management_->FindTask("g_10001")->downloader->Release(0);
  const auto logs = simulator_.RequestsTo(webservices::kStatisticsServiceUrl);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].body.find("downlog"), std::string::npos);
  EXPECT_NE(logs[0].body.find("10001"), std::string::npos);
}

TEST_F(GameManagementQueueTest, MissingTorrentAndFullDriveAreRefused) {
  GameInfo missing = games_[10001];
  missing.id = 10003;
  missing.torrentUrl = server_.Url("/nowhere/game.torrent");
  EXPECT_EQ(management_->AddDownload(save_, missing), kAddDownloadNoTorrent);

  const fs::path big = root_ / "big" / "big.bin";
  // The torrent's data is 3 MiB, more than the 2 MiB free on the fake D: drive below, so the add
  // is refused for space.
  WriteBytes(big, test_support::RandomBytes(3 << 20, 9));
  // A piece size of 256 KiB is given explicitly for this torrent.
  test_support::MakeTorrent(big, root_ / "big.torrent", 256 * 1024);
  server_.Serve("/big/big.torrent", ReadBytes(root_ / "big.torrent"));
  win::Drive small;
  small.folder = root_ / "small";
  fs::create_directories(small.folder);
  small.free_bytes = 2u << 20;
  ASSERT_TRUE(win::SetDrive(L'D', small));
  GameInfo large = games_[10001];
  large.id = 10004;
  large.torrentUrl = server_.Url("/big/big.torrent");
  EXPECT_EQ(management_->AddDownload(L"D:\\", large), kAddDownloadNoSpace);
  // Neither failed add leaves a task or an event.
  EXPECT_TRUE(management_->Tasks().empty());
  EXPECT_TRUE(log_->events.empty());
  // A failed start takes away the status folder it made: nothing is left to come back as a
  // task when userdata.dat is made again.
  for (const char* key : {"g_10003", "g_10004"})
    EXPECT_FALSE(fs::exists(*HostPathOf(StatusFolderOf(key)))) << key;
}

// A status folder that was there before a failed start (another run's) is not the start's
// to take away; a started task keeps the one it made.
TEST_F(GameManagementQueueTest, AFailedStartLeavesAStatusFolderItFoundAndAStartedOneKeepsItsOwn) {
  GameInfo missing = games_[10001];
  missing.id = 10003;
  missing.torrentUrl = server_.Url("/nowhere/game.torrent");
  // This folder exists before the start, so the failed start must leave it.
  const fs::path before = *HostPathOf(StatusFolderOf("g_10003"));
  fs::create_directories(before);
  EXPECT_EQ(management_->AddDownload(save_, missing), kAddDownloadNoTorrent);
  EXPECT_TRUE(fs::is_directory(before));

  ASSERT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadStarted);
  EXPECT_TRUE(fs::is_directory(*HostPathOf(StatusFolderOf("g_10001"))));
  // The same product again: the task's folder stays.
  EXPECT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadTaskExists);
  EXPECT_TRUE(fs::is_directory(*HostPathOf(StatusFolderOf("g_10001"))));
}

// A paused task (one recovered from its status folder) is left alone by every start of the
// queue and starts only when the person resumes it.
TEST_F(GameManagementQueueTest, APausedTaskStartsOnlyWhenResumed) {
  // Built by hand like a task recovered from its status folder; its torrent file does not exist.
  auto paused = std::make_shared<DownloadTaskInfo>();
  paused->taskID = "g_10002";
  paused->productID = 10002;
  paused->torrentFilePath = Win(root_ / "missing.torrent");  // fetched again when resumed
  paused->downloadFolder = save_;
  paused->taskStatus = kTaskPaused;
  management_->AddTask(false, paused);
  // Adding a task reports queued and then front, the reverse of AddDownload's order.
  EXPECT_EQ(log_->events, (std::vector<std::pair<int, int>>{{10002, kEventTaskQueued}, {10002, kEventRecentFront}}));

  // None of these queue starts, with either argument, picks up a paused task.
  management_->ResumeQueuedTasks();
  management_->StartNextQueuedTask(false);
  management_->StartNextQueuedTask(true);
  EXPECT_EQ(paused->taskStatus, kTaskPaused);
  EXPECT_EQ(paused->downloader, nullptr);
  EXPECT_EQ(registry_.games()[10002].status, kStatusNotInstalled);
  // No g_10001 task was added, so there is nothing to resume and false comes back.
  EXPECT_FALSE(management_->ResumePausedTask(management_->FindTask("g_10001")));  // no such task

  log_->events.clear();
  ASSERT_TRUE(management_->ResumePausedTask(paused));
  EXPECT_EQ(paused->taskStatus, kTaskRunning);
  EXPECT_EQ(registry_.games()[10002].status, kStatusDownloading);
  EXPECT_EQ(log_->events, (std::vector<std::pair<int, int>>{{0, kEventTaskRestarted}}));
  // Resuming works only on a paused task; a running one gives false.
  EXPECT_FALSE(management_->ResumePausedTask(paused));  // running now: nothing
  DownloadToTheEnd(paused);
}

TEST_F(GameManagementQueueTest, QueuedTaskWithoutTorrentDoesNotBlockTheQueue) {
  ASSERT_EQ(management_->AddDownload(save_, games_[10001]), kAddDownloadStarted);
  // g_10003: its file is gone and its URL gives nothing; g_10004 comes after it.
  GameInfo broken = games_[10001];
  broken.id = 10003;
  broken.torrentUrl = server_.Url("/gone/game.torrent");
  registry_.games()[10003] = broken;
  auto stuck = std::make_shared<DownloadTaskInfo>();
  stuck->taskID = "g_10003";
  stuck->productID = 10003;
  stuck->torrentFilePath = Win(root_ / "gone.torrent");
  stuck->downloadFolder = save_;
  stuck->taskStatus = kTaskQueued;
  management_->AddTask(false, stuck);
  GameInfo next = games_[10002];
  next.id = 10004;
  registry_.games()[10004] = next;
  auto waiting = std::make_shared<DownloadTaskInfo>();
  waiting->taskID = "g_10004";
  waiting->productID = 10004;
  // b.torrent is the file AddPackage made for 10002, so this task can start.
  waiting->torrentFilePath = Win(root_ / "b.torrent");
  waiting->downloadFolder = save_;
  waiting->taskStatus = kTaskQueued;
  management_->AddTask(false, waiting);

  log_->events.clear();
  // Deleting the running task frees the slot: the queue passes over g_10003, whose torrent cannot
  // be had, and starts g_10004.
  management_->DeleteTask(management_->FindTask("g_10001"));
  EXPECT_EQ(stuck->taskStatus, kTaskQueued);
  EXPECT_EQ(waiting->taskStatus, kTaskRunning);
  ASSERT_NE(waiting->downloader, nullptr);
  EXPECT_NE(std::find(log_->events.begin(), log_->events.end(),
                      std::make_pair(0, kEventTaskRestarted)),
            log_->events.end());
  DownloadToTheEnd(waiting);
}

}  // namespace
}  // namespace games
