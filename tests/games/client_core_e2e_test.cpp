// The whole road of a game with real parts only: the in-process simulator with a demo
// catalogue of one game, a user signed in through the account service, the client core under
// the program's interim main window (whose one-second timer polls the downloads), the
// BitTorrent engine fetching the package from the web seed, the package's own setup program,
// the tracker, the demo game started and ended by its quit file, the process watcher, and the
// play time reported to the statistics service in DES text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/digests.h"
#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "games/bit_torrent_engine.h"
#include "games/client_core.h"
#include "platform/bt/engine.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/des_text.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/families/statistics_family.h"
#include "tools/platform-sim/simulator.h"
#include "foundation/common_msgbox.h"
#include "webservices/account_requests.h"
#include "webservices/curl_global.h"
#include "webservices/transfer_settings.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::DesCbcDecryptHex;
using test_support::PumpUntil;
using test_support::ReadBytes;

constexpr int kGameId = 20031;
constexpr char kPhone[] = "13800000031";

// The play-time clock: a second of the test is a minute of play.
std::int64_t MinutesPerSecondClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * 60 / 1000;
}

class ClientCoreEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts(5000ms);
    const platform_sim::DemoGame game{.id = kGameId, .product_name = "StarVoyage",
                                      .game_name = "星海远航", .payload_bytes = 200 * 1024,
                                      .run_seconds = 30};
    ASSERT_TRUE(demo_.Publish(simulator_, {game})) << demo_.error();

    platform_sim::SimAccount account;
    account.cellphone = kPhone;
    account.password_digest = webservices::Md5Hex("secret");
    account.nickname = "玩家";
    simulator_.Family<platform_sim::AccountFamily>()->AddAccount(account);
    statistics_ = simulator_.Family<platform_sim::StatisticsFamily>();

    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
    // Start-up starts the engine before the core.
    ASSERT_TRUE(StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.3")));

    // No box is expected on this road; one that comes is recorded and closed.
    boxes_ = std::make_unique<BoxAnswers>(nullptr);
  }
  void TearDown() override {
    boxes_.reset();
    bt::Shutdown();
    test_support::StopSimulatedServices(simulator_);
  }

  bool PeerGot(win::ULONG_PTR code) {
    for (const Received& r : platform_.Messages())
      if (r.message == win::WM_COPYDATA && r.code == code && r.copied == std::to_string(kGameId)) return true;
    return false;
  }

  platform_sim::Simulator simulator_;
  platform_sim::StatisticsFamily* statistics_ = nullptr;
  platform_sim::DemoCatalogue demo_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                    {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  test_support::TestFolder downloads_{L"Downloads"};
  RecordingWindow platform_{L"Orvandel_e2e_peer"};  // the outside platform program's window
  std::unique_ptr<BoxAnswers> boxes_;
};

TEST_F(ClientCoreEndToEnd, AGameIsDownloadedInstalledPlayedAndItsPlayTimeReported) {
  const auto started = std::chrono::steady_clock::now();
  auto options = foundation::MakePlinthorOptions();
  ClientCoreSetup setup;
  setup.clock = &MinutesPerSecondClock;
  setup.monitorPeriod = 100ms;
  ClientCore core(options, setup);

  // The login window's work: the account request, then the record handed to the core.
  ClientCore::UserRecord user;
  ASSERT_EQ(webservices::ClientRequest::Login(kPhone, webservices::Md5Hex("secret"), user), 1);
  ASSERT_FALSE(user.userIdEncoded.empty());

  core.Init();
  ASSERT_TRUE(core.InitFinished());
  GameInfo* game = core.Registry().FindGame(kGameId);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->gameName, L"星海远航");
  {
    // The main window attaches the core and polls it once a second.
    client_ui::CBoxMainWindow window(&core, client_ui::MakeLoggedPages(),
                                     client_ui::RecordingServices(std::make_shared<client_ui::ServiceRecord>()));
    ASSERT_NE(window.CreateMainWindow(), nullptr);
    core.Ipc()->SetPeerWindow(platform_.hwnd);
    core.User() = user;
    core.OnUserLogin();

    // Download centre, BitTorrent from the web seed, the poll, the setup, the tracker.
    core.AddToDownloadCentre(kGameId, kProductGame);
    ASSERT_TRUE(PumpUntil([&] { return core.FindTaskOfGame(kGameId) != nullptr; }, 10s));
    const auto installed = [&] {
      const std::vector<int> ids = core.InstalledIds();
      return std::find(ids.begin(), ids.end(), kGameId) != ids.end();
    };
    ASSERT_TRUE(PumpUntil(installed, 20s));
    EXPECT_EQ(game->status, kStatusInstalled);
    EXPECT_EQ(game->installpath, L"C:\\Games\\StarVoyage\\");
    const fs::path folder = *win::ToHostPath(game->installpath);
    EXPECT_TRUE(ReadBytes(folder / "StarVoyage.dat") ==
                ReadBytes(demo_.packages()[0].folder / "StarVoyage.dat"));
    bool web_seeded = false;
    for (const auto& request : simulator_.Requests())
      web_seeded = web_seeded || request.target == "/StarVoyage/StarVoyage.dat";
    EXPECT_TRUE(web_seeded);

    // The game runs, the watcher sees it, and it ends on its cue.
    core.LaunchGame(game);
    const auto log = [&] {
      std::ifstream in(folder / "game.log");
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(PumpUntil([&] { return PeerGot(kIpcGameStarted); }, 5s));
    EXPECT_TRUE(PumpUntil([&] { return log().find("running 1") != std::string::npos; }, 5s));
    PumpUntil([] { return false; }, 2s);  // two minutes of play
    std::ofstream(folder / "quit").put('\n');
    ASSERT_TRUE(PumpUntil([&] { return !statistics_->PlayTimes().empty() && PeerGot(kIpcGameExited); }, 10s));
    EXPECT_NE(log().find("quit: quit file"), std::string::npos);
    EXPECT_EQ(game->status, kStatusInstalled);
  }

  const std::vector<platform_sim::PlayTimeReport> reports = statistics_->PlayTimes();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].game_id, kGameId);
  EXPECT_EQ(reports[0].user_id, user.userIdEncoded);
  const std::string minutes = DesCbcDecryptHex(reports[0].game_time, foundation::CurrentDesCipherSettings());
  ASSERT_FALSE(minutes.empty());
  ASSERT_TRUE(std::all_of(minutes.begin(), minutes.end(), ::isdigit)) << minutes;
  const int played = std::stoi(minutes);
  EXPECT_GE(played, 2);
  EXPECT_LE(played, std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
  EXPECT_EQ(boxes_->texts.size(), 0u);
  core.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 45s);
}

}  // namespace
}  // namespace games
