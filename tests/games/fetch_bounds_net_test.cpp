// A torrent or a picture fetched from a server that never ends its answer gives up in bounded
// time and size: a server trickling just above the stall rate, and one sending without end.
// Against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "games/picture_cache.h"
#include "games/torrent_cache.h"
#include "platform/httpdl/transfer_limits.h"
#include "tests/support/http_serving.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FetchBounds : public testing::Test {
 protected:
  void SetUp() override {
    // 100 bytes each 100 ms: well above the stall rate, for as long as the client reads.
    server_.Get(R"(/trickle/.*)", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(100ms);
        return !stopping_ && sink.write(std::string(100, 't').data(), 100);
      });
    });
    // As fast as the link, far past any cap (bounded only so that a failing run ends).
    server_.Get(R"(/endless/.*)", [this](const httplib::Request&, httplib::Response& response) {
      auto sent = std::make_shared<std::size_t>(0);
      response.set_chunked_content_provider("application/octet-stream",
                                            [this, sent](std::size_t, httplib::DataSink& sink) {
                                              const std::string block(64 * 1024, 'e');
                                              *sent += block.size();
                                              if (*sent > (64u << 20)) {
                                                sink.done();
                                                return true;
                                              }
                                              return !stopping_ && sink.write(block.data(), block.size());
                                            });
    });
    serving_.emplace(server_);

    httpdl::TransferLimits limits = before_;
    limits.stall_bytes_per_second = 100;
    limits.stall_time = 2s;
    limits.max_file_bytes = 200 * 1024;
    limits.file_total_time = 1500ms;
    httpdl::SetTransferLimits(limits);
  }
  void TearDown() override {
    httpdl::SetTransferLimits(before_);
    stopping_ = true;
    serving_.reset();
  }
  std::string Url(const std::string& path) const { return serving_->Url(path); }

  const httpdl::TransferLimits before_ = httpdl::CurrentTransferLimits();
  test_support::ScopedRoot root_;
  httplib::Server server_;
  std::optional<test_support::HttpServing> serving_;
  std::atomic<bool> stopping_{false};
};

struct FetchKind {
  const char* name;
  // True when something was fetched; `folder` is where the picture goes.
  std::function<bool(const std::string& url, const fs::path& folder)> fetch;
};

const FetchKind kKinds[] = {
    {"torrent", [](const std::string& url, const fs::path&) { return !games::FetchTorrent(url).empty(); }},
    {"picture",
     [](const std::string& url, const fs::path& folder) {
       return games::DownloadUrlToHostFile(url, (folder / "picture.png").string());
     }},
};

TEST_F(FetchBounds, NeverEndingAnswersFailWithinTheBounds) {
  const struct {
    const char* path;
    const char* logged;
  } servers[] = {{"/trickle/game.torrent", "timed out after 1500 ms"},
                 {"/endless/game.torrent", "larger than 204800 bytes"}};
  for (const FetchKind& kind : kKinds) {
    for (const auto& server : servers) {
      SCOPED_TRACE(std::string(kind.name) + " from " + server.path);
      const fs::path folder = root_.path() / "pictures" / kind.name / fs::path(server.path).parent_path().filename();
      fs::create_directories(folder);
      test_support::LogCapture log;
      const auto start = std::chrono::steady_clock::now();
      auto fetched = std::async(std::launch::async, kind.fetch, Url(server.path), folder);
      if (fetched.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "the fetch has no bound";
        stopping_ = true;  // ends the answer, and so the fetch
        return;
      }
      EXPECT_FALSE(fetched.get());
      EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // a trickle never ends by itself
      EXPECT_EQ(log.Count(server.logged), 1) << log.Text();
      // Nothing is left behind, whole or partial.
      for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("game.torrent") == std::string::npos && name.find("picture.png") == std::string::npos &&
                    name.find(".download-") == std::string::npos)
            << entry.path();
      }
    }
  }
}

}  // namespace
