// The download speed limit switched on and off while a download runs, measured against the
// simulator's package service (the torrent's web seed) with the process's BitTorrent session.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/setting_store.h"
#include "games/client_core.h"
#include "games/downloader_registry.h"
#include "platform/bt/engine.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/simulator_endpoints.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kGame = 10031;
constexpr int kLimitKb = 256;
constexpr std::int64_t kLimit = kLimitKb * 1024;
constexpr std::size_t kPayload = 8u << 20;  // half a minute at the limit

class SpeedLimitNet : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    ASSERT_TRUE(test_support::EnsureLoopbackEngine());
    // The package and its torrent at the package service, the service as the web seed.
    const fs::path packages = root_.path() / "packages";
    const fs::path data = packages / "Speedy" / "speedy.bin";
    test_support::WriteBytes(data, test_support::RandomBytes(kPayload, 31));
    test_support::MakeTorrent(data, packages / "speedy.torrent", 64 * 1024, {}, simulator_.PackageUrl() + "Speedy/");
    simulator_.ServePackages(packages);
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
    if (bt::Engine() != nullptr) bt::Engine()->SetDownloadSpeedLimit(0);
    test_support::StopSimulatedServices(simulator_);
  }

  void SetLimit(bool on) {
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.isSpeedLimit = on;
    download.speedLimit = kLimitKb;
    foundation::SettingStore::Instance().SaveDownload(download);
    core_->ApplyDownloadSpeedLimit();
  }

  // The bytes downloaded so far, as the poll reads them; finished set at the end.
  std::uint64_t Downloaded(const std::shared_ptr<DownloadTaskInfo>& task, bool& finished) {
    auto lock = core_->Management()->Lock();
    if (task->downloader == nullptr) return 0;
    task->downloader->RefreshInfo();
    finished = task->downloader->Poll(false) == kPollFinished;
    return task->downloader->DownloadedSize();
  }

  // The core over the process's BitTorrent session, which stays for the program's next test.
  void MakeCore() {
    ClientCoreSetup setup;
    setup.registry = &registry_;
    setup.engine = BitTorrentEngineCalls();
    setup.engine.shutdown = [] {};
    setup.systemInformation = std::make_shared<test_support::FakeSystemInformation>();
    core_ = std::make_unique<ClientCore>(options_, setup);
  }

  // Starts the download of the test's game (its package at the simulator's package service).
  std::shared_ptr<DownloadTaskInfo> StartDownload() {
    GameInfo& game = AddGame(kGame);
    game.torrentUrl = simulator_.PackageUrl() + "speedy.torrent";
    if (core_->Management()->AddDownload(downloads_.windows + L"\\", game) != kAddDownloadStarted) return nullptr;
    return core_->FindTaskOfGame(kGame);
  }

  platform_sim::Simulator simulator_;
};

TEST_F(SpeedLimitNet, SwitchingTheLimitOnAndOffAppliesToTheRunningDownloadAtOnce) {
  MakeCore();
  test_support::LogCapture log;
  SetLimit(true);
  EXPECT_EQ(bt::Engine()->DownloadSpeedLimit(), kLimit);
  const auto task = StartDownload();
  ASSERT_NE(task, nullptr);

  // Limited: from the first bytes, a megabyte takes about four seconds.
  bool finished = false;
  std::uint64_t firstBytes = 0;
  ASSERT_TRUE(test_support::WaitUntil([&] { return (firstBytes = Downloaded(task, finished)) > 0; }, 30s));
  const Clock::time_point limitedFrom = Clock::now();
  std::uint64_t bytes = firstBytes;
  ASSERT_TRUE(test_support::WaitUntil([&] { return (bytes = Downloaded(task, finished)) >= firstBytes + (1u << 20); },
                                      60s));
  const double limitedSeconds = std::chrono::duration<double>(Clock::now() - limitedFrom).count();
  const double limitedRate = static_cast<double>(bytes - firstBytes) / limitedSeconds;
  // A loaded machine is only slower; the kit's quota comes in ticks, so a little above.
  EXPECT_LE(limitedRate, kLimit * 1.5) << limitedSeconds << " s for " << bytes - firstBytes << " bytes";
  EXPECT_FALSE(finished);

  // Off: the rest comes well above the old limit.
  SetLimit(false);
  EXPECT_EQ(bt::Engine()->DownloadSpeedLimit(), 0);
  const Clock::time_point freeFrom = Clock::now();
  const std::uint64_t freeBytes = Downloaded(task, finished);
  ASSERT_TRUE(test_support::WaitUntil(
      [&] {
        bytes = Downloaded(task, finished);
        return finished;
      },
      60s))
      << bytes << " of " << kPayload;
  const double freeSeconds = std::chrono::duration<double>(Clock::now() - freeFrom).count();
  const double freeRate = static_cast<double>(kPayload - freeBytes) / freeSeconds;
  EXPECT_GE(freeRate, kLimit * 2.0) << freeSeconds << " s for " << kPayload - freeBytes << " bytes";
  EXPECT_EQ(log.Count("download speed limit " + std::to_string(kLimitKb) + " KB/s"), 1) << log.Text();
  EXPECT_EQ(log.Count("download speed limit off"), 1) << log.Text();
}

TEST_F(SpeedLimitNet, SwitchingTheLimitOnHoldsTheRunningDownloadToItAtOnce) {
  // The seed serves at four times the limit, so the download still runs when the limit comes.
  simulator_.SetPackageBandwidth(4 * kLimit);
  MakeCore();
  test_support::LogCapture log;
  SetLimit(false);
  const auto task = StartDownload();
  ASSERT_NE(task, nullptr);

  // Unlimited for the first megabyte: the web seed has its range requested by then.
  bool finished = false;
  std::uint64_t bytes = 0;
  ASSERT_TRUE(test_support::WaitUntil([&] { return (bytes = Downloaded(task, finished)) >= (1u << 20); }, 60s));

  // On: the next megabyte comes at about the limit.
  SetLimit(true);
  const Clock::time_point limitedFrom = Clock::now();
  const std::uint64_t limitedBytes = Downloaded(task, finished);
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return (bytes = Downloaded(task, finished)) >= limitedBytes + (1u << 20) || finished; }, 60s));
  const double limitedSeconds = std::chrono::duration<double>(Clock::now() - limitedFrom).count();
  const double limitedRate = static_cast<double>(bytes - limitedBytes) / limitedSeconds;
  EXPECT_LE(limitedRate, kLimit * 1.5) << limitedSeconds << " s for " << bytes - limitedBytes << " bytes";
  EXPECT_FALSE(finished);
  EXPECT_EQ(log.Count("download speed limit " + std::to_string(kLimitKb) + " KB/s"), 1) << log.Text();
}

}  // namespace
}  // namespace games
