// Resuming an HTTP download when the server's file may have changed in between, and the
// bounds every transfer keeps (stall rate, size cap), against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/httpdl/downloader.h"
#include "platform/httpdl/resume_record.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"

namespace {
namespace fs = std::filesystem;
using test_support::HttpFileServer;
using test_support::ReadBytes;
using test_support::WaitForState;

// The served file is 200 KiB; the first attempt stalls after kHalf (64 KiB), so each resume asks
// for "bytes=65536-".
constexpr std::size_t kResumeSize = 200 * 1024;
constexpr std::size_t kHalf = 64 * 1024;

// Each test gets its own folder; the resume file lives under status/ and the target under save/.
class HttpResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::TestOwnFolder();
    old_ = test_support::RandomBytes(kResumeSize, 1);
  }

  httpdl::Request RequestFor(const std::string& path) const {
    return test_support::QuickRequest(server_.Url(path), root_ / "save", ResumeFile(), 0);
  }
  fs::path ResumeFile() const { return root_ / "status" / "1.resume"; }
  fs::path Target() const { return root_ / "save" / "setup.exe"; }

  // The first half of the old file on disk, the download broken off by a stall.
  std::unique_ptr<httpdl::Downloader> BrokenOffDownload(const std::string& etag) {
    // The server sends the old bytes with the given ETag and stalls at kHalf, so the download ends
    // in error with exactly kHalf bytes kept and a resume record naming that ETag; the caller then
    // resumes it.
    HttpFileServer::File file{.bytes = old_};
    file.etag = etag;
    file.stall_after = kHalf;
    server_.Serve("/setup.exe", file);
    auto downloader = httpdl::Downloader::Initialize(RequestFor("/setup.exe"));
    EXPECT_NE(downloader, nullptr);
    EXPECT_TRUE(WaitForState(*downloader, httpdl::kStateError));
    EXPECT_EQ(downloader->GetDownloadedSize(), static_cast<std::int64_t>(kHalf));
    return downloader;
  }

  HttpFileServer server_;
  fs::path root_;
  std::string old_;
};

struct ChangeCase {
  const char* name;
  // The sizes differ by 5000 bytes either way, so a result that mixes the old first half with a
  // new tail would have the wrong size or the wrong bytes.
  std::size_t new_size;       // the server's file when the download resumes
  bool new_version;           // another ETag (and other bytes)
  // When true the server sends a ranged reply even though the If-Range validator no longer
  // matches.
  bool server_ignores_if_range;
};

// Whatever the server does, the finished file must equal the server's current file. An If-Range
// that is honoured gets the whole new file; an ignored one gets a range of the new file, which the
// downloader must not join to the old half.
TEST_F(HttpResumeTest, AResumeNeverMixesTwoVersionsOfTheFile) {
  const ChangeCase cases[] = {
      {"unchanged", kResumeSize, false, false},
      {"changed, same size, If-Range honoured", kResumeSize, true, false},
      {"changed, other size, If-Range honoured", kResumeSize + 5000, true, false},
      {"changed, other size, If-Range ignored", kResumeSize - 5000, true, true},
      {"changed, same size, If-Range ignored", kResumeSize, true, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the whole root makes each case start without a part-file or a resume record from
    // the one before.
    fs::remove_all(root_);
    const HttpFileServer::File changed{
        .bytes = c.new_version ? test_support::RandomBytes(c.new_size, 2) : old_,
        .etag = c.new_version ? "\"v2\"" : "\"v1\"",
        .ignore_if_range = c.server_ignores_if_range};
    auto downloader = BrokenOffDownload("\"v1\"");

    server_.Serve("/setup.exe", changed);
    // The number of range headers logged so far is the index the resume request will have: after
    // one broken-off request the count is 1, and entry [1] is the resume.
    const std::size_t resume_request = server_.RangeHeaders().size();
    ASSERT_TRUE(downloader->Resume());
    ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateFinished)) << downloader->ErrorText();
    EXPECT_TRUE(ReadBytes(Target()) == changed.bytes);
    ASSERT_GT(server_.IfRangeHeaders().size(), resume_request);
    EXPECT_EQ(server_.IfRangeHeaders()[resume_request], "\"v1\"");
    EXPECT_EQ(server_.RangeHeaders()[resume_request], "bytes=" + std::to_string(kHalf) + "-");
    // The record is rewritten with the validator of the file actually kept, so a later resume
    // names the new version.
    const auto record = httpdl::ReadResumeRecord(ResumeFile());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->etag, changed.etag);
  }
}

TEST_F(HttpResumeTest, ARecordWithoutValidatorStillLoadsAndContinues) {
  // A record as written before validators were kept: no etag or modified line.
  auto downloader = BrokenOffDownload("");
  // The first downloader is destroyed before its record is replaced by hand.
  downloader.reset();
  {
    std::ofstream record(ResumeFile(), std::ios::trunc);
    // The hand-written record has a header line and key=value lines for url, file, extension and
    // size, but no validator.
    record << "httpdl-resume 1\nurl=" << server_.Url("/setup.exe") << "\nfile=" << Target().string()
           << "\nextension=part\nsize=" << kResumeSize << "\n";
  }
  HttpFileServer::File same{.bytes = old_};
  same.etag = "\"v1\"";
  server_.Serve("/setup.exe", same);
  auto loaded = httpdl::Downloader::Load(ResumeFile());
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(WaitForState(*loaded, httpdl::kStateFinished)) << loaded->ErrorText();
  EXPECT_TRUE(ReadBytes(Target()) == old_);
  EXPECT_EQ(server_.RangeHeaders().back(), "bytes=" + std::to_string(kHalf) + "-");
  // With no validator in the record, the If-Range header is sent empty.
  EXPECT_EQ(server_.IfRangeHeaders().back(), "");  // nothing to name
  EXPECT_EQ(httpdl::ReadResumeRecord(ResumeFile())->etag, "\"v1\"");
}

TEST_F(HttpResumeTest, AOneByteASecondServerFailsInBoundedTimeWithALogLine) {
  HttpFileServer::File slow{.bytes = old_};
  slow.trickle = true;
  server_.Serve("/setup.exe", slow);
  test_support::LogCapture log;
  httpdl::Request request = RequestFor("/setup.exe");
  // The stall check needs 100 bytes a second over a 2-second window, so 200 bytes per window; a
  // server sending about one byte a second brings about 2 bytes and fails the first window.
  request.limits.stall_timeout = std::chrono::seconds(2);
  request.limits.stall_bytes_per_second = 100;
  const auto start = std::chrono::steady_clock::now();
  auto downloader = httpdl::Downloader::Initialize(request);
  ASSERT_NE(downloader, nullptr);
  // The wait allows 8 seconds, but the failure must come within 7, so neither retries nor a longer
  // timeout may stretch it.
  ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateError, std::chrono::seconds(8)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
  // The error text gives the window in milliseconds: 2 seconds appear as "2000 ms".
  EXPECT_NE(downloader->ErrorText().find("bytes in 2000 ms"), std::string::npos) << downloader->ErrorText();
  // Exactly one log line names the URL for this failure.
  EXPECT_EQ(log.Count(server_.Url("/setup.exe")), 1);
}

TEST_F(HttpResumeTest, AFileOverTheSizeCapFailsWithoutRetry) {
  {
    server_.Serve("/setup.exe", old_);
    httpdl::Request request = RequestFor("/setup.exe");
    // The 200 KiB file is above the 100 KiB cap. Even with 3 retries allowed, exactly one request
    // is made and no target file is created.
    request.limits.max_size = 100 * 1024;
    request.limits.retries = 3;
    const int before = server_.RequestCount();
    auto downloader = httpdl::Downloader::Initialize(request);
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(WaitForState(*downloader, httpdl::kStateError));
    EXPECT_NE(downloader->ErrorText().find("larger than"), std::string::npos);
    EXPECT_EQ(server_.RequestCount() - before, 1);
    EXPECT_FALSE(fs::exists(Target()));
  }
}

}  // namespace
