// Fetching a task's torrent with the request layer's transfer settings, against the
// platform simulator serving https on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games/torrent_cache.h"
#include "platform/httpdl/transfer_limits.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/transfer_settings.h"

namespace {
namespace fs = std::filesystem;

// Fixture that starts the simulator with TLS and builds a torrent over a 100 KiB file. Its last
// two members snapshot the request layer's transfer settings and the download limits while the
// fixture is built, and TearDown puts both back, so a test's changes to these globals do not reach
// the next test.
class TorrentFetch : public testing::Test {
 protected:
  void SetUp() override {
    platform_sim::SimulatorOptions options;
    options.tls = true;
    options.trusted_ca_file = root_.path() / "ca.pem";
    // ASSERT in SetUp stops the test here when the simulator fails to start, before any torrent is
    // made.
    ASSERT_TRUE(simulator_.Start(options));
    const fs::path data = root_.path() / "seed" / "game.bin";
    // 100 * 1024 = 102400 bytes of data; the first test expects TorrentTotalSize to report exactly
    // this size.
    test_support::WriteBytes(data, test_support::RandomBytes(100 * 1024, 3));
    test_support::MakeTorrent(data, root_.path() / "game.torrent");
    torrent_bytes_ = test_support::ReadBytes(root_.path() / "game.torrent");
  }
  void TearDown() override {
    webservices::SetTransferSettings(settings_before_);
    httpdl::SetTransferLimits(limits_before_);
  }

  // An https URL of the simulator that answers with the torrent.
  std::string ServedTorrent(const std::string& path) {
    platform_sim::ScriptedReply reply;
    reply.body = torrent_bytes_;
    reply.content_type = "application/x-bittorrent";
    // Script use Always keeps the route answering however many requests arrive.
    reply.use = platform_sim::ScriptUse::Always;
    simulator_.Script(platform_sim::Route{"data", path}, reply);
    return simulator_.BaseUrl("data") + path;
  }

  void TrustTheSimulator(bool trust) {
    webservices::TransferSettings settings = settings_before_;
    // An empty CA file leaves the simulator's authority unknown to the request layer, so the fetch
    // that follows fails.
    settings.trusted_ca_file = trust ? simulator_.trusted_ca_file().string() : std::string();
    webservices::SetTransferSettings(settings);
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator simulator_;
  std::string torrent_bytes_;
  const webservices::TransferSettings settings_before_ = webservices::CurrentTransferSettings();
  const httpdl::TransferLimits limits_before_ = httpdl::CurrentTransferLimits();
};

TEST_F(TorrentFetch, TrustsTheAuthoritiesOfTheRequestLayer) {
  const std::string url = ServedTorrent("/trusted/game.torrent");
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  TrustTheSimulator(true);
  const std::wstring path = games::FetchTorrent(url);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(games::TorrentTotalSize(path), 100u * 1024);

  TrustTheSimulator(false);
  test_support::LogCapture log;
  // A failed fetch returns an empty path and logs exactly one line naming the requested path.
  EXPECT_EQ(games::FetchTorrent(ServedTorrent("/untrusted/game.torrent")), L"");
  EXPECT_EQ(log.Count("/untrusted/game.torrent"), 1);
}

TEST_F(TorrentFetch, KeepsToTheSizeCapOfTheTransferLimits) {
  TrustTheSimulator(true);
  httpdl::TransferLimits limits = limits_before_;
  // The cap sits one byte below the torrent: for a torrent of N bytes it is N - 1, so the fetch is
  // refused with a "larger than" line.
  limits.max_file_bytes = static_cast<std::int64_t>(torrent_bytes_.size()) - 1;
  httpdl::SetTransferLimits(limits);
  test_support::LogCapture log;
  EXPECT_EQ(games::FetchTorrent(ServedTorrent("/large/game.torrent")), L"");
  EXPECT_EQ(log.Count("larger than"), 1);
}

}  // namespace
