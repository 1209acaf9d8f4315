// The BitTorrent layer against real libtorrent sessions on loopback addresses of their own.
#include "platform/bt/session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/bt/engine.h"
#include "platform/bt/torrent_file.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/open_tracker.h"
#include "tests/support/script_files.h"
#include "tests/support/seed_session.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::WaitForState;
using test_support::WaitUntil;
using test_support::WriteBytes;

// 256 KiB in 16 KiB pieces gives the 16 pieces that the piece counts below expect.
constexpr std::size_t kSessionSize = 256 * 1024;
constexpr int kSessionPiece = 16 * 1024;

// Each test gets data_, torrent_, root_, seed_folder_, save_folder_ and status_folder_ from
// TorrentSessionTest, built here from the size and piece constants above.
class BtSessionTest : public test_support::TorrentSessionTest {
 protected:
  BtSessionTest() : TorrentSessionTest(kSessionSize, 7, kSessionPiece) {}

  // A seed on its own loopback address, holding `bytes` as its copy of the file.
  std::unique_ptr<bt::Session> StartSeed(const std::string& address, const std::string& bytes) {
    const fs::path folder = root_ / ("seed-" + address);
    // `bytes` may differ from data_ (half of it zeroed, in one test), so the seed's own check
    // decides which pieces it really has.
    WriteBytes(folder / "game.bin", bytes);
    // Downloading is listed beside seeding for a seed whose copy is incomplete, which can never
    // become a seed.
    return test_support::StartSeed(address, torrent_, folder, {bt::kStateSeeding, bt::kStateDownloading});
  }

  // Waits for `state`, asking for the peer again meanwhile: a download that is checking its
  // files (after a resume in error) drops the peers it is given.
  bool ConnectUntilState(bt::Session& session, bt::Handle handle, const std::string& address, int port,
                         int state, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return WaitUntil([&] {
      // The state is tested before connecting, so the loop ends at once once it is reached, and no
      // peer is asked for after that.
      if (session.GetState(handle) == state) return true;
      session.ConnectPeer(handle, address, port);
      return false;
    }, timeout);
  }

  fs::path DownloadedFile() const { return save_folder_ / "game.bin"; }
};

TEST_F(BtSessionTest, DownloadsEverythingFromAPeer) {
  auto seed = StartSeed("127.0.0.2", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // The total size is known right after the add, from the torrent file, before any peer is met.
  EXPECT_EQ(leecher.TotalFileSize(handle), kSessionSize);
  // The seed is introduced by hand on its loopback address and listen port.
  ASSERT_TRUE(leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));

  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
  bt::DownloaderInfo info;
  ASSERT_TRUE(leecher.GetInfo(handle, info));
  EXPECT_EQ(info.state, bt::kStateSeeding);
  // 100 percent, all 262144 bytes and all 16 pieces are expected together once seeding.
  EXPECT_FLOAT_EQ(info.percent, 100.0f);
  EXPECT_EQ(info.progress_bytes, kSessionSize);
  EXPECT_EQ(info.done_pieces, info.total_pieces);
  EXPECT_EQ(info.total_pieces, static_cast<int>(kSessionSize / kSessionPiece));
  // The byte counters are whole as soon as the download is complete.
  EXPECT_GE(info.downloaded_bytes, kSessionSize);

  // With no web seed added, every downloaded byte must have come from peers.
  EXPECT_EQ(info.peer_bytes, info.downloaded_bytes);  // no HTTP source
  EXPECT_FALSE(leecher.IsPaused(handle));
  EXPECT_TRUE(leecher.ErrorText(handle).empty());
}

TEST_F(BtSessionTest, DownloadsEverythingFromAWebSeedAlone) {
  test_support::HttpFileServer server;
  server.Serve("/game.bin", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // The only source is the HTTP server. No peer is ever connected in this test.
  ASSERT_TRUE(leecher.AddHttpDownload(handle, server.Url("/game.bin")));
  // The web seed is listed as a connection at once, before it has delivered anything.
  EXPECT_EQ(leecher.HttpConnections(handle), std::vector<std::string>{server.Url("/game.bin")});

  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
  bool ranged = false;
  // rfind with position 0 is a prefix test, so at least one request must have named its Range in
  // bytes.
  for (const auto& range : server.RangeHeaders()) ranged = ranged || range.rfind("bytes=", 0) == 0;
  EXPECT_TRUE(ranged);
}

TEST_F(BtSessionTest, PeersFindEachOtherThroughATracker) {
  // The same torrent announcing to a whitelisting tracker on loopback (the announce URL lies
  // outside the info dictionary, so the info hash is the same).
  auto hash = [&](const fs::path& torrent) { return bt::OpenTorrentFile(torrent)->info_hash; };
  // The hash of the plain torrent is taken first, so that the tracker can be told to accept only
  // it.
  const std::string info_hash = hash(torrent_);
  const fs::path announced = root_ / "announced.torrent";
  test_support::OpenTracker tracker({info_hash});
  // Without a runnable opentracker the test is skipped rather than failed.
  if (!tracker.running()) GTEST_SKIP() << "opentracker cannot run here";
  test_support::MakeTorrent(seed_folder_ / "game.bin", announced, kSessionPiece, tracker.AnnounceUrl());
  // Only the announce URL differs. An equal hash means the seed's copy and the fixture folders
  // still fit the new torrent.
  ASSERT_EQ(hash(announced), info_hash);
  // The new torrent replaces torrent_, so the StartSeed below announces to the tracker too.
  torrent_ = announced;

  auto seed = StartSeed("127.0.0.2", data_);
  // The leecher is started only after the tracker counts the seed, so its announce can already
  // return the seed's address.
  ASSERT_TRUE(WaitUntil([&] { return tracker.Seeders(info_hash) >= 1; }));
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // No ConnectPeer here: the leecher can only learn the seed from the tracker.
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
}

TEST_F(BtSessionTest, WebSeedsMustBeHttp) {
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // These are another scheme, a file URL, an empty text and an address without any scheme. Each
  // must be refused.
  for (const char* url : {"ftp://127.0.0.1/game.bin", "file:///etc/passwd", "", "127.0.0.1/x"}) {
    EXPECT_FALSE(leecher.AddHttpDownload(handle, url)) << url;
  }
  // None of the refused URLs was kept as a source.
  EXPECT_TRUE(leecher.HttpConnections(handle).empty());
}

TEST_F(BtSessionTest, APieceThatFailsItsHashIsFetchedAgainFromAGoodSource) {
  std::string corrupted = data_;
  // XOR with 0x5A changes byte 100 of piece 3 (offset 49252), so that piece fails its hash when it
  // comes from this server.
  corrupted[3 * kSessionPiece + 100] ^= 0x5A;
  test_support::HttpFileServer bad_server;
  bad_server.Serve("/game.bin", corrupted);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.AddHttpDownload(handle, bad_server.Url("/game.bin")));

  bt::DownloaderInfo info;
  // Failed bytes above zero show that the bad piece was fetched and rejected.
  ASSERT_TRUE(WaitUntil([&] { return leecher.GetInfo(handle, info) && info.failed_bytes > 0; }));
  // The rejected piece keeps the download from being complete while the bad server is its only
  // source.
  EXPECT_LT(info.done_pieces, info.total_pieces);

  auto seed = StartSeed("127.0.0.2", data_);
  // Only the seed can now supply piece 3. The final comparison with data_ shows that the bad copy
  // was replaced.
  ASSERT_TRUE(ConnectUntilState(leecher, handle, "127.0.0.2", seed->ListenPort(), bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
}

TEST_F(BtSessionTest, PausedDownloadsTakeNothingUntilResumed) {
  auto seed = StartSeed("127.0.0.2", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  bt::DownloaderOptions paused;
  paused.start_paused = true;
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_, paused);
  ASSERT_NE(handle, 0u);
  EXPECT_TRUE(leecher.IsPaused(handle));
  EXPECT_EQ(leecher.GetState(handle), bt::kStatePaused);
  // The result is ignored: while paused the call may fail, and the point is that nothing is taken.
  leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bt::DownloaderInfo info;
  ASSERT_TRUE(leecher.GetInfo(handle, info));
  // Half a second with a seed on hand still leaves no progress while paused.
  EXPECT_EQ(info.progress_bytes, 0u);

  ASSERT_TRUE(leecher.Resume(handle));
  EXPECT_FALSE(leecher.IsPaused(handle));
  // The peer is asked for again after the resume, since the one asked for while paused may not
  // have stayed connected.
  ASSERT_TRUE(leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));

  // A finished download is never shown as paused.
  ASSERT_TRUE(leecher.Pause(handle));
  // Pause returns true on a finished download, but IsPaused and the state still report it as
  // seeding.
  EXPECT_FALSE(leecher.IsPaused(handle));
  EXPECT_EQ(leecher.GetState(handle), bt::kStateSeeding);
}

TEST_F(BtSessionTest, PauseAndResumeOfARunningDownload) {
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // No peer is ever given, so the download stays downloading, which lets Pause and Resume be
  // tested on a running download.
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateDownloading));
  ASSERT_TRUE(leecher.Pause(handle));
  EXPECT_EQ(leecher.GetState(handle), bt::kStatePaused);
  // Pausing writes the resume data into the status folder.
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(status_folder_) && !fs::is_empty(status_folder_); }));
  ASSERT_TRUE(leecher.Resume(handle));
  // The resume shows at once, with no wait for the state to change.
  EXPECT_EQ(leecher.GetState(handle), bt::kStateDownloading);
}

// The kit's rates are running averages: a download paused while it moves reports no speed
// at once, not one that falls off over seconds.
TEST_F(BtSessionTest, APausedDownloadReportsNoSpeed) {
  auto seed = StartSeed("127.0.0.2", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  // At 32 KiB per second the 256 KiB file takes about eight seconds, so the download is still
  // moving when it is paused.
  leecher.SetDownloadSpeedLimit(32 * 1024);  // moving for seconds
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  bt::DownloaderInfo info;
  ASSERT_TRUE(WaitUntil([&] {
    leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort());
    // ConnectPeer is repeated on each poll until a positive rate shows that data really flows.
    return leecher.GetInfo(handle, info) && info.download_rate > 0;
  }));
  ASSERT_TRUE(leecher.Pause(handle));
  // The info is read right after Pause, with no wait, so both rates must already be zero.
  ASSERT_TRUE(leecher.GetInfo(handle, info));
  EXPECT_EQ(info.state, bt::kStatePaused);
  EXPECT_EQ(info.download_rate, 0u);
  EXPECT_EQ(info.upload_rate, 0u);
}

TEST_F(BtSessionTest, ReleaseKeepsOrDeletesTheDataAndTheTorrentCanBeAddedAgainAtOnce) {
  auto seed = StartSeed("127.0.0.2", data_);
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));

  // Keeping the files leaves the data and writes resume data, so the status folder is not empty.
  ASSERT_TRUE(leecher.Release(handle, bt::kReleaseKeepFiles));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
  EXPECT_FALSE(fs::is_empty(status_folder_));
  // Every call on the released handle fails quietly.
  bt::DownloaderInfo info;
  // A released handle reports no state, no info, no size, and false from every action, including a
  // second Release.
  EXPECT_EQ(leecher.GetState(handle), bt::kStateNone);
  EXPECT_FALSE(leecher.GetInfo(handle, info));
  EXPECT_FALSE(leecher.Pause(handle));
  EXPECT_FALSE(leecher.Resume(handle));
  EXPECT_FALSE(leecher.ResumeInError(handle));
  EXPECT_FALSE(leecher.AddHttpDownload(handle, "http://127.0.0.1/x"));
  EXPECT_FALSE(leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));
  EXPECT_EQ(leecher.TotalFileSize(handle), 0u);
  EXPECT_FALSE(leecher.Release(handle, bt::kReleaseKeepFiles));

  // The same torrent can be added again at once. It finds its complete files and goes straight to
  // seeding.
  handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  ASSERT_TRUE(leecher.Release(handle, bt::kReleaseDeleteFiles));
  EXPECT_FALSE(fs::exists(DownloadedFile()));
  // Deleting the files removes the resume data but keeps the status folder itself.
  EXPECT_TRUE(fs::exists(status_folder_));
  EXPECT_TRUE(fs::is_empty(status_folder_));

  handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // With the data deleted and no peer connected, the third add can only be downloading.
  EXPECT_TRUE(WaitForState(leecher, handle, bt::kStateDownloading));
  ASSERT_TRUE(leecher.Release(handle, bt::kReleaseDeleteFilesAndStatus));
  // Only this release mode removes the status folder as well.
  EXPECT_FALSE(fs::exists(status_folder_));
}

TEST_F(BtSessionTest, ARestartResumesFromTheStatusFolderWithoutCheckingEveryPiece) {
  {
    auto seed = StartSeed("127.0.0.2", data_);
    bt::Session first(bt::LoopbackSettings("127.0.0.3"));
    const bt::Handle handle = first.AddDownloader(torrent_, save_folder_, status_folder_);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(first.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));
    ASSERT_TRUE(WaitForState(first, handle, bt::kStateSeeding));
  }  // the session's shut-down saves the resume data
  // Damage one piece on disk behind the session's back, keeping size and time.
  struct stat before {};
  // The times are saved before the damage, so they can be put back and the change cannot be seen
  // from size or time.
  ASSERT_EQ(stat(DownloadedFile().c_str(), &before), 0);
  {
    std::fstream file(DownloadedFile(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(5 * kSessionPiece + 7);
    // The complement changes byte 7 of piece 5 (offset 81927).
    file.put(static_cast<char>(~data_[5 * kSessionPiece + 7]));
  }
  timespec times[2] = {before.st_atim, before.st_mtim};
  // The access and modification times are restored from the saved stat, so the file looks as it
  // did when the resume data was written.
  ASSERT_EQ(utimensat(AT_FDCWD, DownloadedFile().c_str(), times, 0), 0);

  // With its resume data the download is complete at once: no piece was hashed again.
  bt::Session second(bt::LoopbackSettings("127.0.0.4"));
  bt::Handle handle = second.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  // The short five-second limit leaves no room for a full hash check; seeding comes from the
  // resume data alone.
  ASSERT_TRUE(WaitForState(second, handle, bt::kStateSeeding, std::chrono::seconds(5)));
  ASSERT_TRUE(second.Release(handle, bt::kReleaseKeepFiles));

  // Without it, the full check finds the damaged piece.
  for (const auto& entry : fs::directory_iterator(status_folder_)) fs::remove(entry.path());
  handle = second.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(WaitForState(second, handle, bt::kStateDownloading));
  bt::DownloaderInfo info;
  ASSERT_TRUE(second.GetInfo(handle, info));
  // Only piece 5 fails its check, so 15 of the 16 pieces are done.
  EXPECT_EQ(info.done_pieces, info.total_pieces - 1);
}

TEST_F(BtSessionTest, APartialDownloadContinuesAfterARestart) {
  // The seed has only the first half of the pieces.
  std::string half = data_;
  // The zeroed half fails the hash, so this seed really has only pieces 0 to 7.
  std::fill(half.begin() + kSessionSize / 2, half.end(), '\0');
  {
    auto seed = StartSeed("127.0.0.2", half);
    bt::Session first(bt::LoopbackSettings("127.0.0.3"));
    const bt::Handle handle = first.AddDownloader(torrent_, save_folder_, status_folder_);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(first.ConnectPeer(handle, "127.0.0.2", seed->ListenPort()));
    bt::DownloaderInfo info;
    // Checked pieces (the percentage also counts blocks of pieces not yet checked).
    ASSERT_TRUE(WaitUntil([&] {
      // Eight checked pieces are enough, as the seed has no more to give.
      return first.GetInfo(handle, info) && info.total_pieces > 0 &&
             info.done_pieces >= info.total_pieces / 2;
    }));
    // After PreShutdown the session stops running and refuses new downloads. Its destruction at
    // the end of the scope keeps what was fetched.
    first.PreShutdown();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_EQ(first.AddDownloader(torrent_, save_folder_, status_folder_), 0u);
  }
  // The second seed has the whole file and sits on a new address, so the resumed download can find
  // the missing half.
  auto seed = StartSeed("127.0.0.5", data_);
  bt::Session second(bt::LoopbackSettings("127.0.0.4"));
  const bt::Handle handle = second.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  bt::DownloaderInfo info;
  ASSERT_TRUE(WaitUntil([&] { return second.GetInfo(handle, info) && info.state != bt::kStateChecking; }));
  // The first half survives the restart, whether from the resume data or from the check.
  EXPECT_GE(info.done_pieces, info.total_pieces / 2);
  ASSERT_TRUE(second.ConnectPeer(handle, "127.0.0.5", seed->ListenPort()));
  ASSERT_TRUE(WaitForState(second, handle, bt::kStateSeeding));
  EXPECT_TRUE(ReadBytes(DownloadedFile()) == data_);
  ASSERT_TRUE(second.GetInfo(handle, info));
  // 131072 bytes for the missing half plus 65536 for four pieces of slack: far less than fetching
  // the whole file again.
  EXPECT_LE(info.downloaded_bytes, kSessionSize / 2 + 4 * kSessionPiece);  // only the missing half came again
}

TEST_F(BtSessionTest, AFullDiskEndsInTheErrorState) {
  auto seed = StartSeed("127.0.0.2", data_);
  // The folder holds 64 KiB, a quarter of the file, so writing must fail.
  test_support::SmallFolder small(save_folder_, 64 * 1024);
  // The resume asked by hand, without the session's own look for free space beside it.
  bt::Settings settings = bt::LoopbackSettings("127.0.0.3");
  // The ten-minute interval keeps the session's own free-space checks from resuming the download
  // during the test.
  settings.free_space_check_interval = std::chrono::minutes(10);
  bt::Session leecher(settings);
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(ConnectUntilState(leecher, handle, "127.0.0.2", seed->ListenPort(), bt::kStateError));
  EXPECT_FALSE(leecher.ErrorText(handle).empty());
  // An error is never reported as a pause.
  EXPECT_FALSE(leecher.IsPaused(handle));
  // Resuming in error tries again and fails the same way (from a seed it has not met: it waits
  // a minute before it calls a peer it was just connected to again).
  ASSERT_TRUE(leecher.ResumeInError(handle));
  // A seed the leecher has not met is used, because it waits a minute before it calls a peer it
  // was just connected to again.
  auto second_seed = StartSeed("127.0.0.5", data_);
  EXPECT_TRUE(ConnectUntilState(leecher, handle, "127.0.0.5", second_seed->ListenPort(), bt::kStateError));
  // The files are deleted with the release, which frees the small folder.
  ASSERT_TRUE(leecher.Release(handle, bt::kReleaseDeleteFiles));
}

TEST_F(BtSessionTest, FilesMarkedExecutableCanBeRunOnceComplete) {
  const fs::path package = root_ / "seed-pkg" / "Game";
  fs::create_directories(package);
  // setup.exe is written with mode 0755 and data.bin with 0644, so only the first one carries an
  // executable bit into the torrent.
  test_support::WriteFile(package / "setup.exe", test_support::RandomBytes(40 * 1024, 1), 0755);
  test_support::WriteFile(package / "data.bin", test_support::RandomBytes(30 * 1024, 2), 0644);
  // A torrent made of a folder keeps the Game folder as its root, so files land in
  // save_folder_/Game.
  test_support::MakeTorrent(package, root_ / "pkg.torrent", kSessionPiece);

  bt::Session seed(bt::LoopbackSettings("127.0.0.2"));
  // The parent of the package is the seed's save folder, so its files are already in place. An
  // empty status folder is passed.
  const bt::Handle seeding = seed.AddDownloader(root_ / "pkg.torrent", package.parent_path(), {});
  ASSERT_TRUE(WaitForState(seed, seeding, bt::kStateSeeding));
  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(root_ / "pkg.torrent", save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.ConnectPeer(handle, "127.0.0.2", seed.ListenPort()));
  ASSERT_TRUE(WaitForState(leecher, handle, bt::kStateSeeding));
  // Only the file marked executable in the source can be run after the download.
  EXPECT_EQ(access((save_folder_ / "Game" / "setup.exe").c_str(), X_OK), 0);
  EXPECT_NE(access((save_folder_ / "Game" / "data.bin").c_str(), X_OK), 0);
  EXPECT_TRUE(ReadBytes(save_folder_ / "Game" / "setup.exe") == ReadBytes(package / "setup.exe"));
}

TEST_F(BtSessionTest, AddingFailsForBadInput) {
  bt::Session session(bt::LoopbackSettings("127.0.0.3"));
  // A truncated bencoded text must be refused and give handle 0, like a missing file or an empty
  // save folder.
  WriteBytes(root_ / "broken.torrent", "d4:infod4:name");
  EXPECT_EQ(session.AddDownloader(root_ / "broken.torrent", save_folder_, status_folder_), 0u);
  EXPECT_EQ(session.AddDownloader(root_ / "missing.torrent", save_folder_, status_folder_), 0u);
  EXPECT_EQ(session.AddDownloader(torrent_, "", status_folder_), 0u);
  const bt::Handle first = session.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(first, 0u);
  // The same torrent added a second time is refused, even with another save folder.
  EXPECT_EQ(session.AddDownloader(torrent_, root_ / "other", status_folder_), 0u);
}

TEST_F(BtSessionTest, TheTorrentFileIsRead) {
  auto info = bt::OpenTorrentFile(torrent_);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "game.bin");
  EXPECT_EQ(info->total_size, kSessionSize);
  EXPECT_EQ(info->piece_count, static_cast<int>(kSessionSize / kSessionPiece));
  // The info hash is text of 40 characters: the hex form of a 20-byte hash.
  EXPECT_EQ(info->info_hash.size(), 40u);
  EXPECT_FALSE(bt::OpenTorrentFile(root_ / "missing.torrent").has_value());
}

TEST_F(BtSessionTest, TheProcessEngineStartsOnceAndStops) {
  // No engine exists before Startup.
  EXPECT_EQ(bt::Engine(), nullptr);
  bt::Settings settings = bt::LoopbackSettings("127.0.0.3");
  ASSERT_TRUE(bt::Startup(settings));
  // A second Startup fails while one engine is running.
  EXPECT_FALSE(bt::Startup(settings));
  ASSERT_NE(bt::Engine(), nullptr);
  // DHT cannot be started, because the loopback settings do not allow it.
  EXPECT_FALSE(bt::Engine()->StartDht());  // not allowed by the settings
  bt::Engine()->SetDownloadSpeedLimit(300 * 1024);
  EXPECT_EQ(bt::Engine()->DownloadSpeedLimit(), 300 * 1024);
  bt::PreShutdown();
  // After PreShutdown the engine still exists but no longer runs. Only Shutdown clears it.
  EXPECT_FALSE(bt::Engine()->IsRunning());
  bt::Shutdown();
  EXPECT_EQ(bt::Engine(), nullptr);
}

}  // namespace
