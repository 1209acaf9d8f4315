/*
 * Checks how the download engine takes its speed limit from the stored download settings, and how
 * the BitTorrent network settings follow the services file's local-address key.
 */
#include "programs/parvolo/download_engine.h"

#include <gtest/gtest.h>

#include "games/downloader_registry.h"
#include "platform/bt/engine.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"

namespace parvolo {
namespace {

TEST(DownloadEngineTest, TheStoredLimitIsAppliedOnlyWhenItIsOn) {
  // The stored limit is in kilobytes and the engine's is in bytes: with the limit on, 500 becomes
  // 500 * 1024 = 512000; off, or on with 0, the engine gets 0.
  const struct {
    bool on;
    int kilobytes;
    int expected;
  } cases[] = {{true, 500, 500 * 1024}, {false, 500, 0}, {true, 0, 0}};
  for (const auto& c : cases) {
    foundation::DownloadSetting download;
    download.isSpeedLimit = c.on;
    download.speedLimit = c.kilobytes;
    ASSERT_TRUE(StartDownloadEngine(download, bt::LoopbackSettings("127.0.0.2")));
    ASSERT_NE(bt::Engine(), nullptr);
    EXPECT_EQ(bt::Engine()->DownloadSpeedLimit(), c.expected) << c.on << " " << c.kilobytes;
    // The registry and the engine are shut down at the end of each case, so the next case's start
    // begins from neither.
    EXPECT_EQ(games::DownloaderRegistry::Instance().Count(), 0u);
    games::DownloaderRegistry::Shutdown();
    bt::Shutdown();
  }
}

// A local address binds listening to that address with port 0 and outgoing traffic to it, and
// turns off all four discovery features.
TEST(DownloadEngineTest, ALocalAddressKeepsTheEngineOffTheNetwork) {
  const auto file = win::ParvoloRoot() / "services.json";
  test_support::WriteFile(file, R"({"DataServiceUrl": "http://127.0.0.1:1/data.ashx", "BitTorrentLocalAddress": "127.0.0.3"})");
  const bt::Settings local = BitTorrentNetworkSettings(file);
  EXPECT_EQ(local.listen_interfaces, "127.0.0.3:0");
  EXPECT_EQ(local.outgoing_interfaces, "127.0.0.3");
  EXPECT_FALSE(local.dht || local.local_discovery || local.upnp || local.natpmp);

  // Without the key, or with no file at all, the defaults of bt::Settings stand.
  test_support::WriteFile(file, R"({"DataServiceUrl": "http://127.0.0.1:1/data.ashx"})");
  EXPECT_EQ(BitTorrentNetworkSettings(file).listen_interfaces, bt::Settings().listen_interfaces);
  EXPECT_TRUE(BitTorrentNetworkSettings(win::ParvoloRoot() / "absent.json").dht);
}

}  // namespace
}  // namespace parvolo
