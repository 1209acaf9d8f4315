// Every kind of transfer keeps to the process-wide transfer limits: a server that sends one
// byte a second fails in bounded time, an answer over the size cap fails, each with a log
// line. Against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "foundation/url_download.h"
#include "platform/httpdl/downloader.h"
#include "platform/httpdl/transfer_limits.h"
#include "platform/win/paths.h"
#include "tests/support/http_serving.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"
#include "webservices/http_client.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TransferKind {
  const char* name;
  // True when the whole answer arrived.
  std::function<bool(const std::string& url)> run;
};

// Returns true only when the POST yields a non-empty reply, so an empty string stands for any
// failure.
bool ThroughTheRequestLayer(const std::string& url) {
  webservices::TransferSettings settings;
  settings.total_timeout = 60s;  // only the stall limit may end the slow transfer
  // One attempt means one failure is one try, which is what lets each test expect exactly one log
  // line per URL.
  settings.attempts = 1;
  webservices::HttpClient client(settings);
  return !client.Post(url.c_str(), "JsonData={}").empty();
}

bool IntoAFolder(const std::string& url) {
  // The URL is widened char by char, which only suits ASCII URLs such as the local ones used here;
  // an empty result counts as failure.
  return !foundation::DownloadUrlToFile(std::wstring(url.begin(), url.end()), L"C:\\downloads\\").empty();
}

bool WithTheDownloadKit(const std::string& url) {
  httpdl::Request request;
  request.url = url;
  // The Windows-style folder is mapped to a host path; the result is dereferenced, so the mapping
  // must yield a value.
  request.save_folder = *win::ToHostPath(L"C:\\downloads");
  // No retries, for the same single-log-line reason as the request layer.
  request.limits.retries = 0;
  auto downloader = httpdl::Downloader::Initialize(request);
  // A downloader that cannot be created counts as a failed transfer.
  if (!downloader) return false;
  // Polls until the download reaches a terminal state or 60 s pass; the state is then read again,
  // so a download still running after the wait counts as failed.
  test_support::WaitUntil([&] {
    const int state = downloader->GetState();
    return state == httpdl::kStateFinished || state == httpdl::kStateError;
  }, 60s);
  return downloader->GetState() == httpdl::kStateFinished;
}

class TransferLimitsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(*win::ToHostPath(L"C:\\downloads"));
    // The reply announces 100 bytes but each provider call waits about 1 s (10 × 100 ms) before
    // writing one byte, so the whole body would take about 100 s; checking stopping_ every 100 ms
    // lets TearDown end it quickly, and returning false aborts the connection.
    const auto slow = [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(100, "application/octet-stream",
                                    [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                      for (int i = 0; i < 10 && !stopping_; ++i)
                                        std::this_thread::sleep_for(100ms);
                                      return !stopping_ && sink.write("x", 1);
                                    });
    };
    // 4096 bytes is over the 1000-byte caps set below, while the 500 bytes of the small handler
    // are under them.
    const auto big = [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(4096, 'b'), "application/octet-stream");
    };
    const auto small = [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(500, 's'), "application/octet-stream");
    };
    // Without a Content-Length: what arrives is counted as it comes.
    const auto chunked = [](std::size_t size) {
      return [size](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [size](std::size_t offset, httplib::DataSink& sink) {
              // offset is the count of bytes already sent; reaching size ends the chunked stream.
              if (offset >= size) {
                sink.done();
                return true;
              }
              // Pieces are at most 100 bytes and lettered by their hundred: for size 4096 the last
              // piece starts at offset 4000, holds min(100, 96) = 96 bytes and uses 'a' + 40 % 26
              // = 'o'.
              const std::string piece(std::min<std::size_t>(100, size - offset),
                                      static_cast<char>('a' + offset / 100 % 26));
              return sink.write(piece.data(), piece.size());
            });
      };
    };
    server_.Post("/chunked/big", chunked(4096));
    server_.Post("/chunked/small", chunked(900));
    // One slow path per transfer kind keeps each kind's log line countable by its own URL; each
    // path takes both GET and POST so any kind reaches it.
    for (const char* path : {"/slow/a.bin", "/slow/b.bin", "/slow/c.bin"}) {
      server_.Get(path, slow);
      server_.Post(path, slow);
    }
    // Regex routes accept any file name, so the size test can build a distinct URL per kind from
    // the kind's first letter.
    server_.Get(R"(/big/.*)", big);
    server_.Post(R"(/big/.*)", big);
    server_.Get(R"(/small/.*)", small);
    server_.Post(R"(/small/.*)", small);
    // Url() dereferences serving_, so no URL may be built before this point.
    serving_.emplace(server_);

    // With a stall floor of 100 bytes/s over 2 s, the 1 byte/s server trips the limit after about
    // 2 s, far inside the test's 50 s bound; the 1000-byte caps sit between the small (500, 900)
    // and big (4096) replies.
    httpdl::TransferLimits limits;
    limits.connect_timeout = 2s;
    limits.stall_bytes_per_second = 100;
    limits.stall_time = 2s;
    limits.max_reply_bytes = 1000;
    limits.max_file_bytes = 1000;
    limits.max_download_bytes = 1000;
    httpdl::SetTransferLimits(limits);
  }
  void TearDown() override {
    // The limits are process-wide, so they go back to what was in force before SetUp.
    httpdl::SetTransferLimits(before_);
    // Setting stopping_ before the server is shut down lets slow providers still in their sleep
    // loop return false within 100 ms.
    stopping_ = true;
    serving_.reset();
  }
  std::string Url(const std::string& path) const { return serving_->Url(path); }

  // Read during construction, before SetUp replaces the limits.
  const httpdl::TransferLimits before_ = httpdl::CurrentTransferLimits();
  httplib::Server server_;
  std::optional<test_support::HttpServing> serving_;
  // Written by the test thread and read by the server's handler threads, hence atomic.
  std::atomic<bool> stopping_{false};
  // The order matches the paths array in the stall test, which pairs both by index.
  const TransferKind kinds_[3] = {{"request layer", ThroughTheRequestLayer},
                                  {"file into a folder", IntoAFolder},
                                  {"download kit", WithTheDownloadKit}};
};

TEST_F(TransferLimitsTest, AOneByteASecondServerFailsInBoundedTimeWithALogLine) {
  const char* paths[] = {"/slow/a.bin", "/slow/b.bin", "/slow/c.bin"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kinds_[i].name);
    // A fresh capture for each kind, so counts see only that kind's lines.
    test_support::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(kinds_[i].run(Url(paths[i])));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);  // the whole answer takes 100 s
    // Exactly one log line naming this URL.
    EXPECT_EQ(log.Count(Url(paths[i])), 1);
  }
}

TEST_F(TransferLimitsTest, AnAnswerOverTheSizeCapFailsWithALogLine) {
  for (const TransferKind& kind : kinds_) {
    SCOPED_TRACE(kind.name);
    test_support::LogCapture log;
    // The first letters of the kind names (r, f, d) give each kind its own URL.
    const std::string url = Url(std::string("/big/") + kind.name[0] + ".bin");
    EXPECT_FALSE(kind.run(url));
    EXPECT_EQ(log.Count(url), 1);
    EXPECT_EQ(log.Count("larger than 1000 bytes"), 1);
    EXPECT_TRUE(kind.run(Url(std::string("/small/") + kind.name[0] + ".bin")));  // under the cap
  }
}

// No Content-Length is sent here, so the cap has to apply to bytes as they are counted.
TEST_F(TransferLimitsTest, AChunkedReplyIsCutAtTheSizeCapAndOneUnderItComesWhole) {
  webservices::TransferSettings settings;
  settings.attempts = 1;
  webservices::HttpClient client(settings);
  {
    test_support::LogCapture log;
    // 4096 chunked bytes exceed the 1000 cap, and the failed post yields an empty string.
    EXPECT_EQ(client.Post(Url("/chunked/big").c_str(), "JsonData={}"), "");
    EXPECT_EQ(log.Count("larger than 1000 bytes"), 1);
  }
  // Rebuilds the 900-byte reply the way the provider does: nine 100-byte pieces lettered 'a'
  // through 'i'.
  std::string expected;
  for (std::size_t offset = 0; offset < 900; offset += 100)
    expected += std::string(100, static_cast<char>('a' + offset / 100 % 26));
  EXPECT_EQ(client.Post(Url("/chunked/small").c_str(), "JsonData={}"), expected);
}

}  // namespace
