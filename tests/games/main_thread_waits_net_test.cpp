// The client core's calls from the main thread against slow servers on 127.0.0.1: each returns at
// once, its network and disk work runs on a worker, and its effects come back to the main window
// by message, in order.
#include <gtest/gtest.h>
#include <json/writer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_folders.h"
#include "games/client_core.h"
#include "games/downloader_registry.h"
#include "games/picture_cache.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "webservices/service_settings.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;

// The slow files are held until the test lets them go: a call that waited for one would wait
// out the transfer's stall time (30 s), so half of that bounds a call that did not wait.
constexpr auto kQuick = 15s;

class MainThreadWaits : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts(5000ms);
    catalogue_ = simulator_.Family<platform_sim::CatalogueFamily>();
    ASSERT_NE(catalogue_, nullptr);
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
    test_support::StopSimulatedServices(simulator_);
  }

  // A picture held until Release().
  std::string SlowPicture(const std::string& name) {
    test_support::HttpFileServer::File file{.bytes = "PNG-" + name.substr(0, 8)};
    file.bytes.resize(12, '.');
    file.held = true;
    server_.Serve("/img/" + name, file);
    return server_.Url("/img/" + name);
  }
  static bool PictureCached(const std::string& url) {
    const auto host = win::ToHostPath(foundation::GetImageCacheFolder() + PictureCacheName(url));
    return host && fs::exists(*host);
  }

  // A torrent of a small package held until Release().
  std::string SlowTorrent(const std::string& name) {
    const fs::path data = root_.path() / "seed" / name / (name + ".bin");
    test_support::WriteBytes(data, test_support::RandomBytes(64 * 1024, 7));
    const fs::path torrent = root_.path() / (name + ".torrent");
    test_support::MakeTorrent(data, torrent);
    test_support::HttpFileServer::File file{.bytes = test_support::ReadBytes(torrent)};
    file.held = true;
    server_.Serve("/" + name + "/game.torrent", file);
    return server_.Url("/" + name + "/game.torrent");
  }

  // A queued task of product `id` in the download folder, added to `core`'s task list.
  std::shared_ptr<DownloadTaskInfo> AddQueuedTask(ClientCore& core, int id) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = "g_" + std::to_string(id);
    task->productID = id;
    task->downloadFolder = downloads_.windows + L"\\";
    task->taskStatus = kTaskQueued;
    core.Management()->AddTask(false, task);
    return task;
  }

  void Release() { server_.Hold(false); }

  static std::chrono::milliseconds Took(const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  platform_sim::Simulator simulator_;
  platform_sim::CatalogueFamily* catalogue_ = nullptr;
  test_support::HttpFileServer server_;
};

// The record comes from the worker (a missing patch is asked for) before the main thread
// decides what to do with it; the icons are cached beside, on a worker too.
TEST_F(MainThreadWaits, AddingToTheDownloadCentreFetchesTheRecordAndIconOnAWorker) {
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  GameInfo& game = AddGame(10021);
  game.icon.url = SlowPicture("game10021.png");
  ScriptedDownloader downloader;
  AddRunningTask(10021, downloader);
  Json::Value patch = platform_sim::CatalogueFamily::SamplePatch(32);
  patch["IconImgUrl"] = SlowPicture("patch32.png");
  catalogue_->SetPatch(32, patch);

  struct Handled {
    int id;
    bool recordThere;
    bool iconThere;
  };
  std::vector<Handled> handled;
  main_.onMessage = [&](const Received& got) {
    if (got.message != WM_DOWNLOAD_RECORD_READY) return;
    const int id = static_cast<int>(got.wparam);
    const int type = static_cast<int>(got.lparam);
    std::string icon;
    bool recordThere = false;
    {
      auto lock = registry_.Lock();
      if (type == kProductGame) {
        recordThere = registry_.games().count(id) != 0;
        icon = game.icon.url;
      } else if (registry_.patches().count(id) != 0) {
        recordThere = true;
        icon = registry_.patches()[id].icon.url;
      }
    }
    handled.push_back({id, recordThere, !icon.empty() && PictureCached(icon)});
    core.OnDownloadRecordReady(id, type);
  };

  BoxAnswers answers("okButton");
  EXPECT_LT(Took([&] {
              core.AddToDownloadCentre(10021, kProductGame);
              core.AddToDownloadCentre(32, kProductPatch);
            }),
            kQuick);
  EXPECT_TRUE(answers.texts.empty());
  Release();
  ASSERT_TRUE(main_.PumpUntil([&] { return handled.size() == 2; }, 20s));
  ASSERT_EQ(handled[0].id, 10021);
  ASSERT_EQ(handled[1].id, 32);
  EXPECT_TRUE(handled[1].recordThere);
  EXPECT_TRUE(test_support::WaitUntil([&] {
    auto lock = registry_.Lock();
    return PictureCached(game.icon.url) && PictureCached(registry_.patches()[32].icon.url);
  }, 20s));
  // The game is in the centre already: the main thread told the user, once.
  EXPECT_EQ(answers.texts, std::vector<std::wstring>{L"该游戏已添加到下载中心"});
}

// The recent games' pictures are cached on a worker; each game's change reaches the main window
// after its pictures, in the order of the recent list.
TEST_F(MainThreadWaits, TheLauncherFetchesTheRecentGamesPicturesOnAWorker) {
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  for (const int id : {10031, 10032}) {
    AddGame(id).icon.url = SlowPicture("tile" + std::to_string(id) + ".png");
    core.Management()->AddRecentGame(id);
  }
  std::vector<std::pair<int, bool>> fronts;  // id, its icon cached when the change came
  main_.onMessage = [&](const Received& got) {
    if (got.message != WM_RECENT_GAMES_CHANGED || got.wparam != 0) return;
    const int id = static_cast<int>(got.lparam);
    std::string url;
    {
      auto lock = registry_.Lock();
      url = registry_.games()[id].icon.url;
    }
    fronts.emplace_back(id, PictureCached(url));
  };

  EXPECT_LT(Took([&] { core.SetupGameLauncher(nullptr); }), kQuick);
  Release();
  ASSERT_TRUE(main_.PumpUntil([&] { return fronts.size() == 2; }, 20s));
  EXPECT_EQ(fronts, (std::vector<std::pair<int, bool>>{{10032, true}, {10031, true}}));
}

// The head picture comes from a worker; the main thread takes it when the message says so, and
// only for the user it was loaded for.
TEST_F(MainThreadWaits, TheSignedInUsersDataIsLoadedOnAWorker) {
  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  ClientCore::UserRecord& user = core.User();
  user.userIdEncoded = "player%40mail";
  user.headUrl = SlowPicture("slowface.png");
  const std::wstring picture = foundation::GetImageCacheFolder() + L"slowface.png";
  bool pictureFirst = false;
  main_.onMessage = [&](const Received& got) {
    if (got.message != WM_USER_DATA_LOADED) return;
    pictureFirst = fs::exists(*win::ToHostPath(picture));
    core.OnUserDataLoaded();
  };

  EXPECT_LT(Took([&] { core.OnUserLogin(); }), kQuick);
  EXPECT_EQ(user.headImage, L"");
  Release();
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_USER_DATA_LOADED) == 1; }, 20s));
  EXPECT_TRUE(pictureFirst);
  EXPECT_EQ(user.headImage, L"file='" + picture + L"'");

  // Signed out and in as another user before the first user's picture came: not used.
  server_.Hold(true);
  user.headImage.clear();
  core.LoadUserData();
  user.userIdEncoded = "other%40mail";
  Release();
  ASSERT_TRUE(main_.PumpUntil([&] { return main_.Count(WM_USER_DATA_LOADED) == 2; }, 20s));
  EXPECT_EQ(user.headImage, L"");
}

// A queued download taken up at start fetches its torrent on a worker: Init does not wait for
// it, and the task runs once the torrent came.
TEST_F(MainThreadWaits, InitResumesTheQueuedDownloadsOnAWorker) {
  ASSERT_TRUE(test_support::EnsureLoopbackEngine());
  {
    ClientCore& first = MakeCore();
    first.Init();
    AddQueuedTask(first, 10041);
    GameInfo& game = AddGame(10041);
    game.torrentUrl = SlowTorrent("resumed");
    game.needsSave = true;
    registry_.Database()->SaveAll();
    core_.reset();  // stores the task
  }

  ClientCore& core = MakeCore();
  EXPECT_LT(Took([&] { core.Init(); }), kQuick);
  Release();
  ASSERT_TRUE(core.InitFinished());
  const auto task = core.FindTaskOfGame(10041);
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(WaitUntil([&] {
    auto lock = core.Management()->Lock();
    return task->taskStatus == kTaskRunning && task->downloader != nullptr;
  }, 20s));
  EXPECT_TRUE(WaitUntil([&] { return core.Centre()->Downloading() == TaskKeySet{"g_10041"}; }));
}

// Init asks for the catalogue version (and the list) on a worker: the main thread serves its
// windows meanwhile, a message posted to the thread itself waits for the loop after Init, and
// Init goes on with the new catalogue in place.
TEST_F(MainThreadWaits, InitServesMessagesWhileItAsksForTheCatalogue) {
  catalogue_->SetGames({platform_sim::CatalogueFamily::SampleGame(10061)});
  platform_sim::ScriptedReply slow;
  slow.held = true;  // until the asker's send was served
  test_support::UseShortTimeouts(20s);
  slow.content_type = "application/json; charset=utf-8";
  slow.body = R"({"resultCode":1,"result":{"XNV_Version":7}})";
  slow.body_contains = "10004";
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, slow));
  constexpr win::UINT kProbe = win::WM_USER + 61;
  const win::DWORD mainThread = win::GetCurrentThreadId();
  std::atomic<bool> initReturned{false};
  std::atomic<bool> servedDuringInit{false};
  std::atomic<bool> asked{false};
  std::thread asker([&] {
    const bool arrived = WaitUntil([&] {
      for (const auto& request : simulator_.RequestsTo(webservices::kDataServiceUrl))
        if (request.body.find("10004") != std::string::npos) return true;
      return false;
    }, 10s);
    if (arrived) {
      win::PostThreadMessageW(mainThread, kProbe, 1, 0);
      win::SendMessageW(main_.hwnd, kProbe, 2, 0);
      servedDuringInit = !initReturned;
    }
    simulator_.ReleaseHeldReplies();
    asked = true;
  });

  ClientCore& core = MakeCore();
  core.Init();
  initReturned = true;
  ASSERT_TRUE(main_.PumpUntil([&] { return asked.load(); }, 10s));
  asker.join();
  EXPECT_TRUE(servedDuringInit);
  {
    auto lock = registry_.Lock();
    EXPECT_EQ(registry_.games().count(10061), 1u);
  }
  // The thread's own message was left for the loop outside.
  win::MSG later;
  bool kept = false;
  while (win::PeekMessageW(&later, nullptr, 0, 0, win::PM_REMOVE))
    kept = kept || (later.hwnd == nullptr && later.message == kProbe && later.wParam == 1);
  EXPECT_TRUE(kept);
}

// Start-up does not wait for the prerequisite records: Init and the window's attach return while
// the prerequisite service holds its reply; the records come once it lets the reply go.
TEST_F(MainThreadWaits, StartUpDoesNotWaitForThePrerequisiteRecords) {
  Json::Value game = platform_sim::CatalogueFamily::SampleGame(20001);
  game["NGD_RunEnvironments"] = "30001,30002";
  catalogue_->SetGames({game});
  Json::Value reply(Json::objectValue);
  reply["resultCode"] = 1;
  for (const int id : {30001, 30002}) reply["result"].append(platform_sim::CatalogueFamily::SampleGame(id));
  platform_sim::ScriptedReply held;
  held.held = true;
  held.stall = 120s;  // a start-up that waited would wait that long, or the transfer's time-out
  held.content_type = "application/json; charset=utf-8";
  held.body = Json::writeString(Json::StreamWriterBuilder(), reply);
  held.body_contains = "\"code\":\"10022\"";
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, held));
  test_support::UseShortTimeouts(60s);

  ClientCore& core = MakeCore();
  EXPECT_LT(Took([&] {
              core.Init();
              core.AttachMainWindow(main_.hwnd);
            }),
            kQuick);
  // Asked for on the worker, and still held.
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& request : simulator_.RequestsTo(webservices::kDataServiceUrl))
      if (request.body == R"(JsonData={"code":"10022","GameId":20001})") return true;
    return false;
  }, 20s));
  auto recordsThere = [&] {
    auto lock = registry_.Lock();
    return registry_.environments().count(30001) != 0 && registry_.environments().count(30002) != 0;
  };
  EXPECT_FALSE(recordsThere());
  simulator_.ReleaseHeldReplies();
  EXPECT_TRUE(WaitUntil(recordsThere, 30s));
}

// The download-centre window's forced start of the next queued task runs on a thread of the
// centre: the window does not wait for the torrent.
TEST_F(MainThreadWaits, TheCentresForcedStartOfTheNextTaskDoesNotWaitForTheTorrent) {
  ASSERT_TRUE(test_support::EnsureLoopbackEngine());
  ClientCore& core = MakeCore();
  core.Init();
  AddGame(10051);
  GameInfo& next = AddGame(10052);
  next.torrentUrl = SlowTorrent("forced");
  ScriptedDownloader running;
  AddRunningTask(10051, running);
  const auto queued = AddQueuedTask(core, 10052);

  EXPECT_LT(Took([&] { core.Centre()->StartNextQueuedTaskAsync(true); }), kQuick);
  {
    auto lock = core.Management()->Lock();
    EXPECT_EQ(queued->taskStatus, kTaskQueued);
  }
  Release();
  ASSERT_TRUE(WaitUntil([&] {
    auto lock = core.Management()->Lock();
    return queued->taskStatus == kTaskRunning;
  }, 20s));
  // Forced: it runs beside the running one.
  EXPECT_TRUE(WaitUntil([&] { return core.Centre()->Downloading() == TaskKeySet{"g_10051", "g_10052"}; }));
}

}  // namespace
}  // namespace games
