// The downloader records and the parts that need no transfer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "games/bit_torrent_downloader.h"
#include "games/download_task_info.h"
#include "games/downloader_registry.h"
#include "games/http_ftp_downloader.h"
#include "games/http_ftp_multi_downloader.h"
#include "games/resume_file_name.h"
#include "games/status_folder.h"
#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"

namespace {
namespace fs = std::filesystem;
using games::DownloadTaskInfo;

TEST(SpeedRing, KeepsTheLatestSixtySamples) {
  DownloadTaskInfo task;
  // An empty ring averages 0.
  EXPECT_EQ(task.AverageSpeed(), 0u);
  task.AddSpeedSample(10);
  task.AddSpeedSample(21);
  EXPECT_EQ(task.AverageSpeed(), 15u);  // integer division
  DownloadTaskInfo ring;
  // The 61st sample pushes sample 1 out of the ring of sixty.
  for (unsigned int sample = 1; sample <= 61; ++sample) ring.AddSpeedSample(sample);
  // Samples 2 to 61: (2 + 61) * 60 / 2 / 60
  EXPECT_EQ(ring.AverageSpeed(), 31u);
}

TEST(SpeedRing, LargeSamplesDoNotWrapTheSum) {
  DownloadTaskInfo task;
  const unsigned int big = std::numeric_limits<unsigned int>::max() - 1;
  // Sixty samples of 2^32 - 2 sum to far more than 32 bits. The average comes back as big only if
  // the sum never wraps.
  for (int i = 0; i < 60; ++i) task.AddSpeedSample(big);
  EXPECT_EQ(task.AverageSpeed(), big);
}

TEST(DownloaderRegistry, CreatesTheThreeKindsAndNothingElse) {
  auto& registry = games::DownloaderRegistry::Instance();
  // Starts from an empty registry, since other tests in the same program may have left downloaders
  // in it.
  registry.ReleaseAll();
  for (int kind : {0, 1, 2}) {
    games::IDownloader* downloader = registry.Create(kind);
    ASSERT_NE(downloader, nullptr);
    EXPECT_EQ(downloader->Kind(), kind);
    EXPECT_FALSE(downloader->IsStarted());
  }
  EXPECT_EQ(registry.Count(), 3u);
  // Kinds outside 0 to 2 give null and add nothing to the count.
  EXPECT_EQ(registry.Create(7), nullptr);
  EXPECT_EQ(registry.Create(-1), nullptr);
  EXPECT_EQ(registry.Count(), 3u);
  registry.ReleaseAll();
  EXPECT_EQ(registry.Count(), 0u);
}

TEST(Downloaders, WithoutATransferEveryValueIsEmpty) {
  struct Case {
    int kind;
    int poll;
  };
  // The HTTP downloader reports a missing transfer as an error, the others as not started.
  for (const Case c : {Case{0, games::kPollNotStarted}, Case{1, games::kPollError},
                       Case{2, games::kPollNotStarted}}) {
    SCOPED_TRACE(c.kind);
    games::IDownloader* downloader = games::DownloaderRegistry::Instance().Create(c.kind);
    ASSERT_NE(downloader, nullptr);
    EXPECT_EQ(downloader->Poll(true), c.poll);
    // With nothing started, Release(0) returns 0.
    EXPECT_EQ(downloader->Release(0), 0);
    EXPECT_FALSE(downloader->IsPaused());
    EXPECT_EQ(downloader->Percent(), 0.0f);
    EXPECT_EQ(downloader->TotalSize(), 0u);
    EXPECT_EQ(downloader->DownloadedSize(), 0u);
    EXPECT_EQ(downloader->DownloadSpeed(), 0u);
    EXPECT_STREQ(downloader->StateText(), L"");
  }
  // Releases the three downloaders this test made so that later tests start empty.
  games::DownloaderRegistry::Instance().ReleaseAll();
}

TEST(Downloaders, StartFailsWithoutWhatItNeeds) {
  games::BitTorrentDownLoader torrent;  // no engine in this program
  torrent.SetSource(L"C:\\game.torrent");
  // An empty save folder fails.
  EXPECT_FALSE(torrent.Start(L"", L"C:\\status\\"));
  EXPECT_FALSE(torrent.Start(L"C:\\save\\", L"C:\\status\\"));
  games::HttpFtpDownloader http;
  EXPECT_FALSE(http.Start(L"C:\\save\\", L"C:\\status\\"));  // no URL
  http.SetSource(L"ftp://127.0.0.1/setup.exe");
  EXPECT_FALSE(http.Start(L"C:\\save\\", L"C:\\status\\"));
}

TEST(Downloaders, TheSourceKeepsAtMost1023Characters) {
  games::HttpFtpDownloader downloader;
  downloader.SetSource(std::wstring(2000, L'a'));
  // A 2000-character source is cut to 1023 characters.
  EXPECT_EQ(downloader.Source().size(), 1023u);
}

TEST(ResumeFileName, IsTheUrlHashInDecimal) {
  EXPECT_EQ(games::UrlHash(""), 0u);
  EXPECT_EQ(games::UrlHash("a"), 97u);
  // The hash starts at 0 and does h * 33 + byte: "a" gives 97 and "ab" gives 97 * 33 + 98 = 3299,
  // which is why ResumeFileName("ab") is "3299.resume".
  EXPECT_EQ(games::UrlHash("ab"), 97u * 33 + 98);
  // Unsigned 32-bit wrap-around, bytes taken as unsigned.
  std::uint32_t expected = 0;
  const std::string url = "http://host/\xe6\xb8\xb8\xe6\x88\x8f/setup-with-a-long-name.exe";
  for (unsigned char byte : url) expected = expected * 33u + byte;
  EXPECT_EQ(games::UrlHash(url), expected);
  EXPECT_EQ(games::ResumeFileName("ab"), "3299.resume");
}

TEST(StatusFolder, LiesInTheCacheFolder) {
  const std::wstring appData = win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA);
  EXPECT_EQ(games::CacheFolder(), appData + L"\\Parvolo\\cache\\");
  EXPECT_EQ(games::StatusFolderOf("G_1024"), appData + L"\\Parvolo\\cache\\status\\G_1024\\");
}

TEST(HttpFtpMultiDownloader, WithoutPartsStartsAtOnceAndLeavesTheFoldersAlone) {
  // The root comes from the PARVOLO_ROOT environment variable.
  const fs::path root = fs::path(std::getenv("PARVOLO_ROOT")) / "multi";
  test_support::WriteBytes(root / "save" / "user-file.txt", "mine");
  test_support::WriteBytes(root / "status" / "other.resume", "kept");
  const std::wstring save = win::ToWindowsPath(root / "save");
  const std::wstring status = win::ToWindowsPath(root / "status");

  games::HttpFtpMultiDownloader multi;
  // With no parts, Start succeeds at once, Poll gives not started, and Release(2) deletes neither
  // folder's existing files.
  EXPECT_TRUE(multi.Start(save, status));
  EXPECT_EQ(multi.Poll(true), games::kPollNotStarted);
  EXPECT_EQ(multi.Percent(), 0.0f);
  multi.Release(2);
  EXPECT_EQ(test_support::ReadBytes(root / "save" / "user-file.txt"), "mine");
  EXPECT_EQ(test_support::ReadBytes(root / "status" / "other.resume"), "kept");
}

}  // namespace
