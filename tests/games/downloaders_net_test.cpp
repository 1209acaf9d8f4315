// The downloaders over the real engines: the process's BitTorrent session on 127.0.0.3 with a
// seed on 127.0.0.2, and an HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>

#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "games/download_task_info.h"
#include "games/downloader_registry.h"
#include "games/http_ftp_downloader.h"
#include "games/http_ftp_multi_downloader.h"
#include "games/resume_file_name.h"
#include "games/status_folder.h"
#include "platform/bt/engine.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/loopback_engine.h"
#include "tests/support/scoped_root.h"
#include "tests/support/seed_session.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WaitUntil;
using test_support::WriteBytes;

// Size of the single game.bin file that MakeGameTorrent puts in every fixture torrent; the size
// checks and the 64 KiB full-disk limit below are measured against it.
constexpr std::size_t kSize = 256 * 1024;

// Every torrent path and save folder goes through this, because the downloaders take Windows paths
// and not host paths.
std::wstring Win(const fs::path& host) { return win::ToWindowsPath(host); }

class DownloadersTest : public ::testing::Test {
 protected:
  // Runs before each test and stops it at the first failed ASSERT, so no test body runs without
  // the loopback engine.
  void SetUp() override {
    ASSERT_TRUE(test_support::EnsureLoopbackEngine());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The key comes from the test name, so every test gets its own status folder through
    // StatusFolderOf(key_). For example, "SizesAbove4GiBDoNotWrap" gives
    // "G_SizesAbove4GiBDoNotWrap".
    key_ = std::string("G_") + info->name();
    root_ = test_support::TestOwnFolder();
    save_ = root_ / "downloads";
    const test_support::GameTorrent game = test_support::MakeGameTorrent(root_, kSize, 3);
    torrent_ = game.torrent;
    data_ = game.data;
  }

  // Releases whatever the registry still holds, including downloaders left behind by a test that
  // stopped at a failed ASSERT.
  void TearDown() override { games::DownloaderRegistry::Instance().ReleaseAll(); }

  // The seed serves torrent_ from root_/seed on 127.0.0.2. seed_ owns its session, so the seed
  // lives until the fixture is destroyed.
  void StartSeed() { seed_ = test_support::StartSeed("127.0.0.2", torrent_, root_ / "seed"); }

  void ConnectToSeed(games::BitTorrentDownLoader& downloader) {
    // Gives the engine the seed's address and port directly for this transfer's handle. Tests call
    // it only after Start.
    ASSERT_TRUE(bt::Engine()->ConnectPeer(downloader.KitHandle(), "127.0.0.2", seed_->ListenPort()));
  }

  // Create returns an IDownloader*. The static_cast holds only because the kind asked for is
  // kBitTorrentDownLoader. The callback stores each info log in reports_ and returns 0, and the
  // tests count reports_ to see when a release has reported its statistics.
  games::BitTorrentDownLoader* NewTorrentDownloader() {
    auto* downloader = static_cast<games::BitTorrentDownLoader*>(
        games::DownloaderRegistry::Instance().Create(games::kBitTorrentDownLoader));
    downloader->SetSource(Win(torrent_));
    downloader->SetInfoLogCallback([this](const games::DownloadInfoLog& log) {
      reports_.push_back(log);
      return 0;
    });
    return downloader;
  }

  // Refreshes and polls as the program's timer does, until the poll gives `result`.
  static bool PollUntil(games::IDownloader& downloader, int result) {
    // RefreshInfo comes before each Poll so that the poll sees current numbers. Poll(false) keeps
    // the transfer, while Poll(true) releases a finished one, as the first test shows.
    return WaitUntil([&] {
      downloader.RefreshInfo();
      return downloader.Poll(false) == result;
    });
  }

  // Dereferences the optional without a check, so the status folder must map to a host path.
  fs::path StatusHost() const { return *win::ToHostPath(games::StatusFolderOf(key_)); }

  std::string key_;
  fs::path root_, save_, torrent_;
  std::string data_;
  std::unique_ptr<bt::Session> seed_;
  // Filled only by the callback that NewTorrentDownloader installs. Downloaders made straight from
  // the registry report nothing here.
  std::vector<games::DownloadInfoLog> reports_;
};

TEST_F(DownloadersTest, ABitTorrentDownloadFinishesAndIsReleasedKeepingItsFile) {
  StartSeed();
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  // The total is known right after Start from the torrent itself, before any peer connects.
  EXPECT_EQ(downloader->TotalSize(), kSize);
  ConnectToSeed(*downloader);

  ASSERT_TRUE(PollUntil(*downloader, games::kPollFinished));
  EXPECT_FLOAT_EQ(downloader->Percent(), 100.0f);
  EXPECT_EQ(downloader->DownloadedSize(), kSize);
  EXPECT_STREQ(downloader->StateText(), L"");  // finished states have no text
  EXPECT_FALSE(downloader->IsPaused());
  // No report yet, because Poll(false) does not release the transfer.
  EXPECT_TRUE(reports_.empty());

  // Polling with true on a finished transfer releases it, and that release adds exactly one
  // report.
  EXPECT_EQ(downloader->Poll(true), games::kPollFinished);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_FLOAT_EQ(reports_[0].percent, 100.0f);
  EXPECT_EQ(reports_[0].progressBytes, kSize);
  EXPECT_GE(reports_[0].lowSpeedTime, 1);
  EXPECT_FALSE(downloader->IsStarted());
  // Once released, the downloader has no transfer, so a second Poll(true) gives not started rather
  // than finished again.
  EXPECT_EQ(downloader->Poll(true), games::kPollNotStarted);
  EXPECT_TRUE(ReadBytes(save_ / "game.bin") == data_);
  EXPECT_FALSE(fs::is_empty(StatusHost()));  // resume data for the next start
}

// The download log of a finished transfer carries its bytes, also when it is released in
// the same second it finished, or without any snapshot taken by the poll.
TEST_F(DownloadersTest, AReleasedFinishedDownloadLogsTheBytesItDownloaded) {
  StartSeed();
  // Both rounds share one seed and one save folder. Each round ends by deleting the data so that
  // the next round downloads it again.
  for (const bool polled : {true, false}) {
    SCOPED_TRACE(polled ? "released by the poll" : "released without a snapshot");
    games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
    ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
    ConnectToSeed(*downloader);
    if (polled) {
      ASSERT_TRUE(PollUntil(*downloader, games::kPollFinished));
      ASSERT_EQ(downloader->Poll(true), games::kPollFinished);
    } else {
      const bt::Handle kitHandle = downloader->KitHandle();
      // Watches the engine state through the raw handle, with no RefreshInfo or Poll, so the
      // downloader takes no snapshot before Release(0).
      ASSERT_TRUE(WaitUntil([&] { return bt::Engine()->GetState(kitHandle) == bt::kStateSeeding; }));
      ASSERT_EQ(downloader->Release(0), 1);
    }
    ASSERT_EQ(reports_.size(), 1u);
    const games::DownloadInfoLog& log = reports_[0];
    EXPECT_FLOAT_EQ(log.percent, 100.0f);
    EXPECT_EQ(log.progressBytes, kSize);
    // GE rather than EQ, because the transfer may count more than the file's bytes.
    EXPECT_GE(log.downloadedBytes, kSize);
    EXPECT_EQ(log.peerBytes, log.downloadedBytes);  // all from the BitTorrent seed
    reports_.clear();
    // Deleting the data lets the next round download it again.
    auto* remover = NewTorrentDownloader();
    ASSERT_TRUE(remover->Start(Win(save_), games::StatusFolderOf(key_)));
    // Release(2) deletes the files and still returns 1.
    ASSERT_EQ(remover->Release(2), 1);
    // The remover's own release also reports, so it is cleared to keep the next round's count at
    // its own single report.
    reports_.clear();
  }
}

TEST_F(DownloadersTest, StateTextsFollowPauseAndResume) {
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  // No seed is started, yet the state text still reaches 下载中 with no peer.
  ASSERT_TRUE(WaitUntil([&] { return std::wstring(downloader->StateText()) == L"下载中"; }));
  downloader->Pause();
  EXPECT_TRUE(downloader->IsPaused());
  EXPECT_STREQ(downloader->StateText(), L"暂停");
  downloader->RefreshInfo();
  // A paused transfer is not released by Poll(true); it still counts as running.
  EXPECT_EQ(downloader->Poll(true), games::kPollRunning);
  downloader->Resume();
  EXPECT_FALSE(downloader->IsPaused());
  EXPECT_STREQ(downloader->StateText(), L"下载中");
}

TEST_F(DownloadersTest, AFullDiskIsAnErrorThatResumeTriesAgain) {
  StartSeed();
  // Limits save_ to 64 KiB, a quarter of kSize, so writing game.bin fails partway.
  test_support::SmallFolder small(save_, 64 * 1024);
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  ConnectToSeed(*downloader);
  ASSERT_TRUE(PollUntil(*downloader, games::kPollError));
  // "有错误" and the cause.
  const std::wstring state = downloader->StateText();
  // rfind at position 0 is a starts-with check. On failure it streams the text's length.
  EXPECT_EQ(state.rfind(L"有错误：", 0), 0u) << state.size();
  EXPECT_GT(state.size(), std::wstring(L"有错误：").size());
  // On a disk that truly fills, the cause in words a person understands.
  if (small.mounted()) {
    EXPECT_EQ(state, L"有错误：磁盘已满，腾出空间后会自动继续下载");
  }
  EXPECT_FALSE(downloader->IsPaused());
  downloader->Resume();  // resumes in error: the error is cleared and comes back
  // A download checking its files drops the peers it is given, and libtorrent waits a
  // minute before calling a peer it was just connected to: ask a seed it has not met, again
  // until the state changes.
  auto other_seed = test_support::StartSeed("127.0.0.6", torrent_, root_ / "seed");
  // The connect is repeated on each round until the poll shows the error again.
  EXPECT_TRUE(WaitUntil([&] {
    downloader->RefreshInfo();
    if (downloader->Poll(false) == games::kPollError) return true;
    bt::Engine()->ConnectPeer(downloader->KitHandle(), "127.0.0.6", other_seed->ListenPort());
    return false;
  }));
  // Mode 1 releases the erroring transfer and returns 1.
  EXPECT_EQ(downloader->Release(1), 1);
}

TEST_F(DownloadersTest, AFullDiskDownloadFinishesByItselfOnceThereIsSpace) {
  StartSeed();
  test_support::SmallFolder small(save_, 64 * 1024);
  if (!small.mounted())
    GTEST_SKIP() << "a disk that fills needs a tmpfs mount (root); a file-size limit fails with EFBIG, not a full disk";
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  ConnectToSeed(*downloader);
  ASSERT_TRUE(PollUntil(*downloader, games::kPollError));
  // 4 * kSize gives 1 MiB, room for the whole file. The loop below calls no Resume, so the
  // download must restart by itself.
  ASSERT_TRUE(small.Grow(4 * kSize));
  auto other_seed = test_support::StartSeed("127.0.0.6", torrent_, root_ / "seed");
  EXPECT_TRUE(WaitUntil([&] {
    downloader->RefreshInfo();
    if (downloader->Poll(false) == games::kPollFinished) return true;
    bt::Engine()->ConnectPeer(downloader->KitHandle(), "127.0.0.6", other_seed->ListenPort());
    return false;
  }));
  EXPECT_TRUE(ReadBytes(save_ / "game.bin") == data_);
  EXPECT_EQ(downloader->Release(0), 1);
}

TEST_F(DownloadersTest, ReleaseWithAnUnknownModeCallsNoEngineFunction) {
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  const bt::Handle kitHandle = downloader->KitHandle();
  // An unknown mode returns 0, yet it still reports once and marks the downloader as not started.
  EXPECT_EQ(downloader->Release(5), 0);
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_FALSE(downloader->IsStarted());
  // The engine still has the transfer.
  EXPECT_NE(bt::Engine()->GetState(kitHandle), bt::kStateNone);
  // The test releases the transfer itself, deleting the files, because the downloader left it in
  // the engine.
  EXPECT_TRUE(bt::Engine()->Release(kitHandle, bt::kReleaseDeleteFiles));
}

TEST_F(DownloadersTest, DeleteFilesOfAQueuedTaskUsesAFreshDownloader) {
  StartSeed();
  games::BitTorrentDownLoader* first = NewTorrentDownloader();
  ASSERT_TRUE(first->Start(Win(save_), games::StatusFolderOf(key_)));
  ConnectToSeed(*first);
  ASSERT_TRUE(PollUntil(*first, games::kPollFinished));
  // Mode 0 keeps game.bin, so DeleteFiles below has a file to remove.
  ASSERT_EQ(first->Release(0), 1);
  ASSERT_TRUE(fs::exists(save_ / "game.bin"));

  games::DownloadTaskInfo task;
  task.taskID = key_;
  task.torrentFilePath = Win(torrent_);
  task.downloadFolder = Win(save_);
  // A queued task with no downloader attached.
  task.taskStatus = games::kTaskQueued;
  const std::size_t before = games::DownloaderRegistry::Instance().Count();
  // DeleteFiles makes a fresh downloader, so the registry count grows by one. It removes the data
  // and the status folder, and leaves the task's downloader null.
  task.DeleteFiles();
  EXPECT_EQ(task.downloader, nullptr);
  EXPECT_EQ(games::DownloaderRegistry::Instance().Count(), before + 1);
  EXPECT_FALSE(fs::exists(save_ / "game.bin"));
  EXPECT_FALSE(fs::exists(StatusHost()));
  EXPECT_TRUE(fs::exists(save_));  // the download folder itself stays
}

TEST_F(DownloadersTest, DeleteFilesAfterTheTransferWasReleasedStillDeletes) {
  StartSeed();
  games::DownloadTaskInfo task;
  task.taskID = key_;
  task.torrentFilePath = Win(torrent_);
  task.downloadFolder = Win(save_);
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  // The task points at a downloader that Poll(true) releases below. DeleteFiles must still delete
  // the files through it and then clear the pointer.
  task.downloader = downloader;
  ASSERT_TRUE(downloader->Start(task.downloadFolder, games::StatusFolderOf(key_)));
  ConnectToSeed(*downloader);
  ASSERT_TRUE(PollUntil(*downloader, games::kPollFinished));
  ASSERT_EQ(downloader->Poll(true), games::kPollFinished);  // released, keeps its data
  ASSERT_TRUE(fs::exists(save_ / "game.bin"));

  task.DeleteFiles();
  EXPECT_EQ(task.downloader, nullptr);
  EXPECT_FALSE(fs::exists(save_ / "game.bin"));
}

TEST_F(DownloadersTest, AWebSeedAloneCarriesTheDownload) {
  test_support::HttpFileServer server;
  server.Serve("/game.bin", data_);
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  // Only an HTTP server serves the file, and no seed is started. The URL is decoded as UTF-8 here,
  // while the HTTP tests use the ANSI code page.
  const std::wstring url = win::DecodeCodePage(win::kCodePageUtf8, server.Url("/game.bin"));
  ASSERT_TRUE(downloader->AddHttpDownload(url));
  // The added web seed is the only HTTP connection listed.
  EXPECT_EQ(downloader->ListHttpConnections(), std::vector<std::wstring>{url});
  ASSERT_TRUE(PollUntil(*downloader, games::kPollFinished));
  EXPECT_TRUE(ReadBytes(save_ / "game.bin") == data_);
}

TEST_F(DownloadersTest, SizesAbove4GiBDoNotWrap) {
  // A torrent of one 5 GiB file; its pieces are never fetched.
  const std::int64_t size = 5LL << 30;
  // 5 GiB in 16 MiB pieces gives 320 pieces.
  const int pieceLength = 16 << 20;
  lt::entry torrent;
  torrent["info"]["name"] = "big.bin";
  torrent["info"]["length"] = size;
  torrent["info"]["piece length"] = pieceLength;
  // Each piece needs a 20-byte entry, so the string is 320 * 20 = 6400 bytes of filler.
  torrent["info"]["pieces"] = std::string(static_cast<std::size_t>(size / pieceLength) * 20, 'x');
  std::string encoded;
  lt::bencode(std::back_inserter(encoded), torrent);
  WriteBytes(root_ / "big.torrent", encoded);

  auto* downloader = games::DownloaderRegistry::Instance().Create(games::kBitTorrentDownLoader);
  downloader->SetSource(Win(root_ / "big.torrent"));
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  EXPECT_EQ(downloader->TotalSize(), static_cast<std::uint64_t>(size));
  // 5 GiB shifted right by 20 is 5120 MiB, a value that fits an int.
  EXPECT_EQ(static_cast<int>(downloader->TotalSize() >> 20), 5120);
  EXPECT_EQ(downloader->Release(2), 1);
}

TEST_F(DownloadersTest, RegistryShutdownReleasesEveryTransferAndStopsTheEngine) {
  games::BitTorrentDownLoader* downloader = NewTorrentDownloader();
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  // Shutdown is static. It releases the started transfer, which reports once, then stops the
  // engine and empties the registry.
  games::DownloaderRegistry::Shutdown();
  EXPECT_EQ(reports_.size(), 1u);  // the release reported its statistics
  EXPECT_FALSE(bt::Engine()->IsRunning());
  EXPECT_EQ(games::DownloaderRegistry::Instance().Count(), 0u);
}

class HttpDownloadersTest : public DownloadersTest {
 protected:
  // Same as the base fixture's StatusHost.
  fs::path StatusHost() const { return *win::ToHostPath(games::StatusFolderOf(key_)); }
  // A new server is made for each test, so paths served in one test are gone in the next.
  test_support::HttpFileServer server_;
};

TEST_F(HttpDownloadersTest, AFinishedDownloadKeepsItsFileWhenPollReleasesIt) {
  server_.Serve("/setup.exe", data_);
  auto* downloader = games::DownloaderRegistry::Instance().Create(games::kHttpFtpDownloader);
  const std::string url = server_.Url("/setup.exe");
  // The HTTP tests decode the URL as ANSI. ResumeFileName takes the narrow URL.
  downloader->SetSource(win::DecodeCodePage(win::kCodePageAnsi, url));
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  // Start writes the resume file named from the URL's hash before any byte arrives.
  EXPECT_TRUE(fs::exists(StatusHost() / games::ResumeFileName(url)));
  // No RefreshInfo is called here; Poll(false) alone reaches finished.
  ASSERT_TRUE(WaitUntil([&] { return downloader->Poll(false) == games::kPollFinished; }));
  EXPECT_FLOAT_EQ(downloader->Percent(), 100.0f);
  EXPECT_EQ(downloader->TotalSize(), kSize);
  EXPECT_EQ(downloader->DownloadedSize(), kSize);
  EXPECT_EQ(downloader->Poll(true), games::kPollFinished);
  EXPECT_FALSE(downloader->IsStarted());
  // Unlike the BitTorrent downloader, a released HTTP downloader polls as an error rather than as
  // not started.
  EXPECT_EQ(downloader->Poll(true), games::kPollError);  // no transfer any more
  EXPECT_TRUE(ReadBytes(save_ / "setup.exe") == data_);
}

TEST_F(HttpDownloadersTest, PauseReleaseAndALaterStartContinueThePartialFile) {
  test_support::HttpFileServer::File stalling{.bytes = data_};
  // The server stops sending after 96 KiB, which is 98304 bytes, leaving a partial file.
  stalling.stall_after = 96 * 1024;
  server_.Serve("/setup.exe", stalling);
  const std::wstring url = win::DecodeCodePage(win::kCodePageAnsi, server_.Url("/setup.exe"));
  auto* first = games::DownloaderRegistry::Instance().Create(games::kHttpFtpDownloader);
  first->SetSource(url);
  ASSERT_TRUE(first->Start(Win(save_), games::StatusFolderOf(key_)));
  ASSERT_TRUE(WaitUntil([&] { return first->DownloadedSize() == 96 * 1024; }));
  EXPECT_STREQ(first->StateText(), L"HTTP下载中");
  // Release(0) returns 0 and leaves the transfer started while it runs. It succeeds only after
  // Pause.
  EXPECT_EQ(first->Release(0), 0);  // not while it runs
  EXPECT_TRUE(first->IsStarted());
  first->Pause();
  EXPECT_TRUE(first->IsPaused());
  EXPECT_STREQ(first->StateText(), L"暂停");
  EXPECT_EQ(first->Release(0), 1);
  EXPECT_FALSE(first->IsStarted());

  // The full file is served again for the second downloader, which starts from the same status
  // folder.
  server_.Serve("/setup.exe", data_);
  auto* second = games::DownloaderRegistry::Instance().Create(games::kHttpFtpDownloader);
  second->SetSource(url);
  ASSERT_TRUE(second->Start(Win(save_), games::StatusFolderOf(key_)));
  ASSERT_TRUE(WaitUntil([&] { return second->Poll(false) == games::kPollFinished; }));
  // The new request asks for the rest of the file from the 98304 bytes already saved.
  EXPECT_EQ(server_.RangeHeaders().back(), "bytes=98304-");
  EXPECT_TRUE(ReadBytes(save_ / "setup.exe") == data_);
}

TEST_F(HttpDownloadersTest, AMissingFileIsAnError) {
  auto* downloader = games::DownloaderRegistry::Instance().Create(games::kHttpFtpDownloader);
  downloader->SetSource(win::DecodeCodePage(win::kCodePageAnsi, server_.Url("/missing.exe")));
  ASSERT_TRUE(downloader->Start(Win(save_), games::StatusFolderOf(key_)));
  ASSERT_TRUE(WaitUntil([&] { return downloader->Poll(true) == games::kPollError; }));
  // For the HTTP downloader the error text has no cause appended.
  EXPECT_STREQ(downloader->StateText(), L"有错误");
  EXPECT_EQ(downloader->Release(2), 1);
}

TEST_F(HttpDownloadersTest, TheMultiDownloaderFetchesItsPartsAndDeletesOnlyThem) {
  const std::string a = test_support::RandomBytes(40 * 1024, 1);
  const std::string b = test_support::RandomBytes(60 * 1024, 2);
  server_.Serve("/a.bin", a);
  server_.Serve("/b.bin", b);
  WriteBytes(save_ / "user-file.txt", "mine");
  games::HttpFtpMultiDownloader multi;
  // Each part is a URL plus an empty second field.
  multi.AddPart({win::DecodeCodePage(win::kCodePageAnsi, server_.Url("/a.bin")), L""});
  multi.AddPart({win::DecodeCodePage(win::kCodePageAnsi, server_.Url("/b.bin")), L""});
  ASSERT_TRUE(multi.Start(Win(save_), games::StatusFolderOf(key_)));
  // Poll(true) is repeated until every part has finished.
  ASSERT_TRUE(WaitUntil([&] { return multi.Poll(true) == games::kPollFinished; }));
  EXPECT_FLOAT_EQ(multi.Percent(), 100.0f);
  EXPECT_TRUE(ReadBytes(save_ / "a.bin") == a);
  EXPECT_TRUE(ReadBytes(save_ / "b.bin") == b);

  // Mode 2 removes only the parts' files: the user's own file and the status folder stay.
  multi.Release(2);
  EXPECT_FALSE(fs::exists(save_ / "a.bin"));
  EXPECT_FALSE(fs::exists(save_ / "b.bin"));
  EXPECT_EQ(ReadBytes(save_ / "user-file.txt"), "mine");
  EXPECT_TRUE(fs::exists(StatusHost()));
}

}  // namespace
