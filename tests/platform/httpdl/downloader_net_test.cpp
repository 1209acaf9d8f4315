// HTTP downloads against a real HTTP server on 127.0.0.1.
#include "platform/httpdl/downloader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/download_fixtures.h"
#include "tests/support/http_download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/scoped_root.h"

namespace {
namespace fs = std::filesystem;
using test_support::HttpFileServer;
using test_support::ReadBytes;
using test_support::WaitForState;
using test_support::WaitUntil;
using test_support::WriteBytes;

// 300 KiB of random bytes, so a server that stalls at 32, 64 or 100 KiB leaves a part-file that is
// plainly incomplete and a resumed request that starts well inside the file.
constexpr std::size_t kSize = 300 * 1024;

// Each test gets its own folder from TestOwnFolder and a fresh server, so part-files and resume
// files from one test never reach another.
class HttpDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::TestOwnFolder();
    save_folder_ = root_ / "save";
    resume_file_ = root_ / "status" / "1234.resume";
    // data_ is both what the server sends and what the finished target file must equal byte for
    // byte.
    data_ = test_support::RandomBytes(kSize, 11);
  }

  httpdl::Request RequestFor(const std::string& path) const {
    // Every request points at this fixture's save folder and resume file, so Target, Partial and
    // resume_file_ are exactly where the downloader writes.
    return test_support::QuickRequest(server_.Url(path), save_folder_, resume_file_, 1);
  }

  // Serves data_ but stops sending after `after` bytes without closing, so the download halts at
  // exactly that size; the tests wait on GetDownloadedSize reaching that value.
  HttpFileServer::File Stalling(std::size_t after) const {
    HttpFileServer::File file{.bytes = data_};
    file.stall_after = after;
    return file;
  }

  fs::path Target() const { return save_folder_ / "setup.exe"; }
  // While running, bytes go to this ".part" file; a finished download leaves only Target, as
  // DownloadsTheWholeFile checks.
  fs::path Partial() const { return save_folder_ / "setup.exe.part"; }

  HttpFileServer server_;
  fs::path root_, save_folder_, resume_file_;
  std::string data_;
};

TEST_F(HttpDownloaderTest, DownloadsTheWholeFile) {
  server_.Serve("/files/setup.exe", data_);
  auto downloader = httpdl::Downloader::Initialize(RequestFor("/files/setup.exe"));
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateFinished));
  EXPECT_TRUE(ReadBytes(Target()) == data_);
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_EQ(downloader->FilePath(), Target());
  EXPECT_EQ(downloader->GetFileSize(), static_cast<std::int64_t>(kSize));
  EXPECT_EQ(downloader->GetDownloadedSize(), static_cast<std::int64_t>(kSize));
  EXPECT_FLOAT_EQ(downloader->GetPercentDone(), 100.0f);
  // The resume file is written even for a finished download, which
  // ALaterRunContinuesFromTheResumeFile relies on to load it again.
  EXPECT_TRUE(fs::exists(resume_file_));
}

TEST_F(HttpDownloaderTest, StopAndResumeContinueWithARangeRequest) {
  server_.Serve("/setup.exe", Stalling(100 * 1024));
  auto downloader = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return downloader->GetDownloadedSize() == 100 * 1024; }));
  EXPECT_EQ(downloader->GetFileSize(), static_cast<std::int64_t>(kSize));
  // 100 KiB of 300 KiB is 100 * 100 / 300 = 33.33 percent.
  EXPECT_NEAR(downloader->GetPercentDone(), 100.0 * 100 / 300, 0.01);
  downloader->Stop(-1);
  EXPECT_EQ(downloader->GetState(), httpdl::kStateStopped);
  // After Stop the part-file keeps every byte received, so a resume can continue from its size.
  EXPECT_EQ(fs::file_size(Partial()), 100u * 1024);

  // Serve replaces what the same path returns, so the resumed request gets the full file with no
  // stall.
  server_.Serve("/setup.exe", data_);
  ASSERT_TRUE(downloader->Resume());
  ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateFinished));
  EXPECT_TRUE(ReadBytes(Target()) == data_);
  // 102400 is 100 * 1024, the part-file's size: the resumed request asks only for the missing
  // tail.
  EXPECT_EQ(server_.RangeHeaders().back(), "bytes=102400-");
}

TEST_F(HttpDownloaderTest, ALaterRunContinuesFromTheResumeFile) {
  server_.Serve("/setup.exe", Stalling(64 * 1024));
  {
    auto first = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return first->GetDownloadedSize() == 64 * 1024; }));
  }  // the program ends; the partial file stays
  server_.Serve("/setup.exe", data_);
  // Load rebuilds the download from the resume file alone; 65536 is the 64 KiB already in the
  // part-file.
  auto second = httpdl::Downloader::Load(resume_file_);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(WaitForState(*second, httpdl::kStateFinished));
  EXPECT_TRUE(ReadBytes(Target()) == data_);
  EXPECT_EQ(server_.RangeHeaders().back(), "bytes=65536-");

  // A finished download loaded again is finished at once, without a request.
  const int requests = server_.RequestCount();
  // The snapshot of RequestCount before this Load shows that a finished record is answered from
  // disk with no request.
  auto third = httpdl::Downloader::Load(resume_file_);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetState(), httpdl::kStateFinished);
  EXPECT_FLOAT_EQ(third->GetPercentDone(), 100.0f);
  EXPECT_EQ(server_.RequestCount(), requests);
}

TEST_F(HttpDownloaderTest, AServerThatIgnoresRangesGivesTheWholeFileAgain) {
  // A stale 50 KiB part-file of 'x' bytes: the downloader asks from byte 51200 (50 * 1024), the
  // server sends the whole file anyway, and the result must equal data_, so none of the 'x' bytes
  // may survive.
  WriteBytes(Partial(), std::string(50 * 1024, 'x'));
  HttpFileServer::File file{.bytes = data_};
  file.ignore_ranges = true;
  server_.Serve("/setup.exe", file);
  auto downloader = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateFinished));
  EXPECT_EQ(server_.RangeHeaders().front(), "bytes=51200-");
  EXPECT_TRUE(ReadBytes(Target()) == data_);
}

TEST_F(HttpDownloaderTest, FailuresEndInTheErrorState) {
  struct Case {
    const char* name;
    std::function<void(HttpFileServer&, const std::string&)> serve;
    std::string url_path;
  };
  // Each case sets up the server through its lambda; "missing file" serves nothing, so its path
  // answers as not found.
  const std::vector<Case> cases = {
      {"missing file", [](HttpFileServer&, const std::string&) {}, "/missing.exe"},
      {"stalled server",
       [](HttpFileServer& server, const std::string& data) {
         HttpFileServer::File file{.bytes = data};
         file.stall_after = 10 * 1024;
         server.Serve("/setup.exe", file);
       },
       "/setup.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve(server_, data_);
    auto downloader = httpdl::Downloader::Initialize(RequestFor(c.url_path));
    ASSERT_NE(downloader, nullptr);
    EXPECT_TRUE(WaitForState(*downloader, httpdl::kStateError));
    EXPECT_FALSE(downloader->ErrorText().empty());
    // No case ever finishes, so the shared Target path must still be absent after each one.
    EXPECT_FALSE(fs::exists(Target()));
  }
}

TEST_F(HttpDownloaderTest, AClosedPortEndsInTheErrorStateAfterTheRetries) {
  httpdl::Request request = RequestFor("/setup.exe");
  request.url = "http://127.0.0.1:1/setup.exe";
  auto downloader = httpdl::Downloader::Initialize(request);
  ASSERT_NE(downloader, nullptr);
  EXPECT_TRUE(WaitForState(*downloader, httpdl::kStateError));
  // A failed download can be tried again.
  EXPECT_TRUE(downloader->Resume());
  EXPECT_TRUE(WaitForState(*downloader, httpdl::kStateError));
}

TEST_F(HttpDownloaderTest, AFullDiskEndsInTheErrorState) {
  server_.Serve("/setup.exe", data_);
  // The save folder is limited to 64 KiB, well below the 300 KiB file, so writing the data fails.
  test_support::SmallFolder small(save_folder_, 64 * 1024);
  httpdl::Request request = RequestFor("/setup.exe");
  // With resume_file cleared the request has no resume file, so only the data write can fail.
  request.resume_file.clear();
  auto downloader = httpdl::Downloader::Initialize(request);
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateError));
  EXPECT_NE(downloader->ErrorText().find("cannot write"), std::string::npos);
}

TEST_F(HttpDownloaderTest, OnlyHttpAndHttpsAreFetched) {
  // Only http and https URLs are fetched; other schemes, an empty URL or a bare file name make
  // Initialize return null. An empty save folder does the same.
  for (const char* url : {"ftp://127.0.0.1/setup.exe", "file:///etc/passwd", "", "setup.exe",
                          "gopher://127.0.0.1/"}) {
    httpdl::Request request = RequestFor("/setup.exe");
    request.url = url;
    EXPECT_EQ(httpdl::Downloader::Initialize(request), nullptr) << url;
  }
  httpdl::Request request = RequestFor("/setup.exe");
  request.save_folder.clear();
  EXPECT_EQ(httpdl::Downloader::Initialize(request), nullptr);
}

TEST_F(HttpDownloaderTest, ReleaseDeletesWhatItsModeSays) {
  struct Case {
    int mode;
    bool file_kept;
    bool resume_kept;
  };
  // Each mode pairs with whether the target file and the resume file should survive Release.
  for (const Case c : {Case{httpdl::kReleaseKeep, true, true},
                       Case{httpdl::kReleaseDeleteData, false, true},
                       Case{httpdl::kReleaseDeleteAll, false, false}}) {
    SCOPED_TRACE(c.mode);
    server_.Serve("/setup.exe", data_);
    auto downloader = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateFinished));
    ASSERT_TRUE(downloader->Release(c.mode));
    EXPECT_EQ(fs::exists(Target()), c.file_kept);
    EXPECT_EQ(fs::exists(resume_file_), c.resume_kept);
    // A released download is back in kStateNone, and Resume refuses it, whatever the mode.
    EXPECT_EQ(downloader->GetState(), httpdl::kStateNone);
    EXPECT_FALSE(downloader->Resume());
    // Leftovers are removed so the next mode starts with neither file present.
    fs::remove(Target());
    fs::remove(resume_file_);
  }
}

TEST_F(HttpDownloaderTest, ReleaseOfAPartialDownloadDeletesThePartialFile) {
  server_.Serve("/setup.exe", Stalling(32 * 1024));
  auto downloader = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return downloader->GetDownloadedSize() == 32 * 1024; }));
  ASSERT_TRUE(downloader->Release(httpdl::kReleaseDeleteAll));
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_FALSE(fs::exists(resume_file_));
}

TEST_F(HttpDownloaderTest, ABrokenResumeFileIsNotLoaded) {
  // The record does not begin with the header line that valid records carry ("httpdl-resume 1" in
  // the resume test), so Load refuses it even though a url line follows; a missing file is refused
  // too.
  WriteBytes(resume_file_, "garbage\nurl=http://127.0.0.1/x\n");
  EXPECT_EQ(httpdl::Downloader::Load(resume_file_), nullptr);
  EXPECT_EQ(httpdl::Downloader::Load(root_ / "missing.resume"), nullptr);
}

TEST(FileNameOfUrl, TakesTheLastPathElement) {
  struct Case {
    const char* url;
    const char* name;
  };
  // The name is the last path element with query and fragment dropped and percent escapes decoded;
  // an empty name, "..", an encoded "..", or an encoded slash all fall back to "download".
  for (const Case c : {Case{"http://host/a/b/setup.exe", "setup.exe"},
                       Case{"http://host/setup.exe?x=1#top", "setup.exe"},
                       Case{"https://host/my%20game.exe", "my game.exe"},
                       Case{"http://host/", "download"},
                       Case{"http://host", "download"},
                       Case{"http://host/a/..", "download"},
                       Case{"http://host/a/%2e%2e", "download"},
                       Case{"http://host/a%2fb", "download"}}) {
    EXPECT_EQ(httpdl::FileNameOfUrl(c.url), c.name) << c.url;
  }
}

}  // namespace
