// Faults of BitTorrent downloads against real libtorrent sessions and HTTP servers on
// loopback addresses: a full disk, stale and failing web seeds, web-seed byte counts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "platform/bt/resume_file.h"
#include "platform/bt/session.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/seed_session.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WaitForState;
using test_support::WaitUntil;

constexpr std::size_t kSize = 256 * 1024;
constexpr int kPiece = 16 * 1024;

// An HTTP server on 127.0.0.1 that answers every request with the headers of the asked range
// ("Connection: close") and drops the connection before the body, counting the requests.
class DroppingServer {
 public:
  DroppingServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 64);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++accepted_;
        std::string request;
        char buffer[4096];
        pollfd readable{client, POLLIN, 0};
        while (request.find("\r\n\r\n") == std::string::npos && ::poll(&readable, 1, 1000) > 0) {
          const ssize_t n = ::read(client, buffer, sizeof(buffer));
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        long long first = 0, last = 0;
        const auto range = request.find("Range: bytes=");
        if (range != std::string::npos) std::sscanf(request.c_str() + range, "Range: bytes=%lld-%lld", &first, &last);
        const std::string answer = "HTTP/1.1 206 Partial Content\r\nConnection: close\r\nContent-Range: bytes " +
                                   std::to_string(first) + "-" + std::to_string(last) + "/" +
                                   std::to_string(kSize) + "\r\nContent-Length: " +
                                   std::to_string(last - first + 1) + "\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~DroppingServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Accepted() const { return accepted_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

class BtFaultsTest : public test_support::TorrentSessionTest {
 protected:
  BtFaultsTest() : TorrentSessionTest(kSize, 9, kPiece) {}

  // The same torrent (same info hash) listing `web_seed` in its url-list.
  fs::path TorrentWithWebSeed(const std::string& web_seed) {
    const fs::path path = root_ / "webseeded.torrent";
    test_support::MakeTorrent(seed_folder_ / "game.bin", path, kPiece, {}, web_seed);
    return path;
  }

  lt::info_hash_t Hashes() const { return lt::torrent_info(torrent_.string()).info_hashes(); }

  std::unique_ptr<bt::Session> StartSeed(const std::string& address = "127.0.0.2") {
    return test_support::StartSeed(address, torrent_, seed_folder_);
  }
};

TEST_F(BtFaultsTest, ADiskErrorStopsAtOnceWithItsCauseAndTheDownloadGoesOnOnceThereIsSpace) {
  auto seed = StartSeed();
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "started again in a new session" : "resumed in the same session");
    fs::remove_all(save_folder_);
    fs::remove_all(status_folder_);
    test_support::LogCapture log;
    test_support::SmallFolder small(save_folder_, 64 * 1024);
    // Only the resume asked for here takes the download up again: no free-space checks.
    bt::Settings settings = bt::LoopbackSettings("127.0.0.3");
    settings.free_space_check_interval = std::chrono::minutes(10);
    auto leecher = std::make_unique<bt::Session>(settings);
    bt::Handle handle = leecher->AddDownloader(torrent_, save_folder_, status_folder_);
    ASSERT_NE(handle, 0u);
    // Asked again until it fails: a download still checking its files drops the peers it is given.
    ASSERT_TRUE(WaitUntil([&] {
      leecher->ConnectPeer(handle, "127.0.0.2", seed->ListenPort());
      return leecher->GetState(handle) == bt::kStateError;
    }, std::chrono::seconds(20)));
    const std::string cause = leecher->ErrorText(handle);
    ASSERT_FALSE(cause.empty());
    EXPECT_TRUE(WaitUntil([&] { return log.Count(cause) == 1; }, std::chrono::seconds(5))) << cause;

    ASSERT_TRUE(small.Grow(4 * kSize));
    // A seed the leecher has not met: it waits a minute before it calls a peer it was just
    // connected to again.
    auto second_seed = StartSeed("127.0.0.5");
    if (restart) {
      ASSERT_TRUE(leecher->Release(handle, bt::kReleaseKeepFiles));  // writes the resume data
      leecher.reset();
      // The stop is not part of the resume data.
      const auto bytes = bt::ReadWholeFile(bt::ResumeFileOf(status_folder_, Hashes()));
      ASSERT_TRUE(bytes.has_value());
      lt::error_code ec;
      const lt::add_torrent_params stored = lt::read_resume_data(*bytes, ec);
      ASSERT_FALSE(ec);
      EXPECT_FALSE(stored.flags & lt::torrent_flags::upload_mode);
      EXPECT_FALSE(stored.flags & lt::torrent_flags::paused);
      leecher = std::make_unique<bt::Session>(bt::LoopbackSettings("127.0.0.4"));
      handle = leecher->AddDownloader(torrent_, save_folder_, status_folder_);
      ASSERT_NE(handle, 0u);
    } else {
      ASSERT_TRUE(leecher->ResumeInError(handle));
    }
    ASSERT_TRUE(WaitUntil([&] {
      leecher->ConnectPeer(handle, "127.0.0.5", second_seed->ListenPort());
      return leecher->GetState(handle) == bt::kStateSeeding;
    }, std::chrono::seconds(20)));
    EXPECT_TRUE(ReadBytes(save_folder_ / "game.bin") == data_);
    EXPECT_TRUE(leecher->ErrorText(handle).empty());
    leecher.reset();
  }
}

TEST_F(BtFaultsTest, ADownloadStoppedByAFullDiskGoesOnByItselfOnceThereIsSpace) {
  auto seed = StartSeed();
  test_support::LogCapture log;
  test_support::SmallFolder small(save_folder_, 64 * 1024);
  if (!small.mounted())
    GTEST_SKIP() << "a disk that fills needs a tmpfs mount (root); a file-size limit fails with EFBIG, not a full disk";
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WaitUntil([&] {
    leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort());
    return leecher.GetState(handle) == bt::kStateError;
  }, std::chrono::seconds(20)));
  EXPECT_TRUE(leecher.WaitsForDiskSpace(handle));
  EXPECT_TRUE(WaitUntil([&] { return log.Count("stopped: the disk is full") == 1; }, std::chrono::seconds(5)))
      << log.Text();
  // While the disk stays full, the checks leave it stopped.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(leecher.GetState(handle), bt::kStateError);
  EXPECT_EQ(log.Count("resumed"), 0);

  // Space comes back; nobody asks for a resume.
  ASSERT_TRUE(small.Grow(4 * kSize));
  EXPECT_TRUE(WaitUntil([&] { return log.Count("resumed: the disk of") == 1; }, std::chrono::seconds(20)))
      << log.Text();
  auto second_seed = StartSeed("127.0.0.5");
  ASSERT_TRUE(WaitUntil([&] {
    leecher.ConnectPeer(handle, "127.0.0.5", second_seed->ListenPort());
    return leecher.GetState(handle) == bt::kStateSeeding;
  }, std::chrono::seconds(30)));
  EXPECT_TRUE(ReadBytes(save_folder_ / "game.bin") == data_);
  EXPECT_FALSE(leecher.WaitsForDiskSpace(handle));
  EXPECT_EQ(log.Count("stopped: the disk is full"), 1);
  EXPECT_EQ(log.Count("resumed: the disk of"), 1);
}

TEST_F(BtFaultsTest, TheTorrentsWebSeedsReplaceThoseOfTheResumeData) {
  test_support::HttpFileServer server;
  server.Serve("/game.bin", data_);
  const fs::path torrent = TorrentWithWebSeed(server.Url("/game.bin"));
  // Resume data of an earlier run that named a web seed which is gone.
  lt::add_torrent_params earlier;
  earlier.info_hashes = Hashes();
  earlier.save_path = save_folder_.string();
  earlier.url_seeds = {"http://127.0.0.1:1/game.bin"};
  const std::vector<char> encoded = lt::write_resume_data_buf(earlier);
  ASSERT_TRUE(bt::WriteFileAtomically(bt::ResumeFileOf(status_folder_, Hashes()), encoded));

  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(leecher.HttpConnections(handle), std::vector<std::string>{server.Url("/game.bin")});
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(save_folder_ / "game.bin") == data_);
}

TEST_F(BtFaultsTest, AWebSeedThatDropsConnectionsIsAskedAgainAfterGrowingWaitsAndLoggedOnce) {
  DroppingServer dropping;
  test_support::LogCapture log;
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.AddHttpDownload(handle, dropping.Url("/game.bin")));
  std::this_thread::sleep_for(std::chrono::seconds(5));
  // Waits of 1, 2 and 4 seconds: a handful of connections, not thousands.
  EXPECT_GE(dropping.Accepted(), 2);
  EXPECT_LE(dropping.Accepted(), 8);
  EXPECT_EQ(log.Count(dropping.Url("/game.bin")), 1);
  // A waiting web seed is still one of the download's sources.
  EXPECT_EQ(leecher.HttpConnections(handle), std::vector<std::string>{dropping.Url("/game.bin")});
}

TEST_F(BtFaultsTest, WebSeedBytesAreCountedExactlyAfterTheirConnectionClosed) {
  test_support::HttpFileServer server;
  server.Serve("/game.bin", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.AddHttpDownload(handle, server.Url("/game.bin")));
  // No status poll while the web seed delivers: its connection closes when the download is
  // complete, before the first poll.
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  bt::DownloaderInfo info;
  ASSERT_TRUE(leecher.GetInfo(handle, info));
  EXPECT_EQ(info.web_seeds, 0);
  EXPECT_GE(info.downloaded_bytes, kSize);
  EXPECT_EQ(info.peer_bytes, 0u);
}

}  // namespace
