/*
 * Runs a local HTTP server on a loopback port and checks DownloadUrlToFile against it. A
 * successful save returns the file name taken from the requested URL's last path part, and
 * redirects are followed. HTTP errors, cut or slow transfers, unusable names, non-HTTP schemes and
 * missing folders or servers return an empty name and leave the folder without stray files. Every
 * route counts its requests, so a test can prove that a refused name sent none. The fixture
 * captures the transfer limits when built and restores them in TearDown, because the timeout test
 * changes them.
 */
#include "foundation/url_download.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/httpdl/transfer_limits.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadFile;

class DownloadUrlToFile : public testing::Test {
 protected:
  void SetUp() override {
    // The Windows-style folder the code under test writes to, mapped to its host path and emptied
    // before each test.
    folder_ = *win::ToHostPath(L"C:\\downloads");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Serves the 70003-byte body ending in "end", so a truncated save would not compare equal.
    server_.Get("/files/pic.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content(body_, "image/png");
    });
    server_.Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server_.Get("/moved.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_redirect("/files/pic.png");
    });
    server_.Get("/to-file.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      // A redirect to a file URL, used to check that a redirect cannot lead away from HTTP.
      res.set_redirect("file:///etc/hostname");
    });
    // Promises 100000 bytes, sends 1000, then drops the connection.
    server_.Get("/cut.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      // The provider writes 1000 bytes on the first call and returns false on the next, which ends
      // the response short of the declared 100000.
      res.set_content_provider(100000, "image/png",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 const std::string part(1000, 'p');
                                 sink.write(part.data(), part.size());
                                 return true;
                               });
    });
    // Sends a trickle of 100 bytes every 200 ms, or 10 bytes and then nothing, until the test ends.
    server_.Get(R"(/(trickle|stall)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests_;
      // matches[1] is the regex group, either trickle or stall.
      const bool trickle = req.matches[1] == "trickle";
      // The declared 1000000 bytes keep both routes from ever completing within the test's bounds.
      res.set_content_provider(1000000, "image/png", [this, trickle](size_t, size_t, httplib::DataSink& sink) {
        const std::string part(trickle ? 100 : 10, 's');
        if (!sink.write(part.data(), part.size())) return false;
        // Trickle waits 200 ms per 100 bytes, about 500 bytes/s. Stall waits up to 50 × 200 ms =
        // 10 s after 10 bytes. Both loops check ending_, so TearDown does not wait out the full
        // sleep.
        for (int i = 0; i < (trickle ? 1 : 50) && !ending_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return !ending_.load();
      });
    });
    // Any other path answers "other" and is still counted, so a request sent for a refused name
    // would show in requests_.
    server_.Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content("other", "text/plain");
    });
    // Binds to a free port; a value of 0 or less means binding failed.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // The loop after this waits until the server runs, so the first download does not race its
    // start.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    // Set first so the trickle and stall providers stop sleeping and stop() can return.
    ending_ = true;
    // Puts back the limits a timeout case may have changed, before the next test uses the global
    // limits.
    httpdl::SetTransferLimits(saved_limits_);
    server_.stop();
    if (thread_.joinable()) thread_.join();
    fs::remove_all(folder_);
  }

  std::wstring Url(const std::string& path) const {
    // Builds the wide URL for the bound port, with the path decoded from UTF-8.
    return win::DecodeCodePage(win::kCodePageUtf8, "http://127.0.0.1:" + std::to_string(port_) + path);
  }
  // Names in the folder: nothing half-written may stay behind.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> ending_{false};
  // Captured when the fixture is built, before any test changes the limits.
  const httpdl::TransferLimits saved_limits_ = httpdl::CurrentTransferLimits();
  std::string body_ = std::string(70000, 'x') + "end";
};

TEST_F(DownloadUrlToFile, SavesTheFileAndReturnsItsName) {
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/files/pic.png"), L"C:\\downloads\\"), L"pic.png");
  EXPECT_EQ(ReadFile(folder_ / "pic.png"), body_);
  // Only the final name is present, so no temporary file was left behind.
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"pic.png"});
}

TEST_F(DownloadUrlToFile, FollowsHttpRedirects) {
  // The returned name comes from the requested path, not from the redirect target.
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/moved.png"), L"C:\\downloads\\"), L"moved.png");
  EXPECT_EQ(ReadFile(folder_ / "moved.png"), body_);
}

TEST_F(DownloadUrlToFile, BackslashesCountAsSlashes) {
  // The backslash in the URL path counts as a separator, so the name is the part after it.
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/files\\pic.png"), L"C:\\downloads\\"), L"pic.png");
  EXPECT_TRUE(fs::exists(folder_ / "pic.png"));
}

TEST_F(DownloadUrlToFile, HttpErrorGivesNothing) {
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/missing.png"), L"C:\\downloads\\"), L"");
  EXPECT_TRUE(FolderNames().empty());
}

TEST_F(DownloadUrlToFile, CutTransferKeepsThePreviousFile) {
  // An existing file of the same name must survive the failed transfer unchanged.
  std::ofstream(folder_ / "cut.png") << "previous";
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/cut.png"), L"C:\\downloads\\"), L"");
  EXPECT_EQ(ReadFile(folder_ / "cut.png"), "previous");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"cut.png"});
}

TEST_F(DownloadUrlToFile, NamesThatLeaveTheFolderAreRefusedWithoutARequest) {
  // Empty names, dot-only names, names with a drive or stream colon, a query or a character not
  // allowed in file names are all refused.
  const std::string paths[] = {"/", "/..", "/a/.", "/x/C:evil.exe", "/C:", "/a\\..",
                               "/q.png?x=1", "/a|b", "/..."};
  for (const auto& path : paths) {
    EXPECT_EQ(foundation::DownloadUrlToFile(Url(path), L"C:\\downloads\\"), L"") << path;
  }
  // Not one of the refused names reached the server.
  EXPECT_EQ(requests_, 0);
  EXPECT_TRUE(FolderNames().empty());
  // The download folder itself is still there, even after names such as "..".
  EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(DownloadUrlToFile, OnlyHttpAndHttpsAreFetched) {
  // A real file under the program's root, which a file URL would otherwise copy into the folder.
  const fs::path secret = win::ParvoloRoot() / "secret.txt";
  std::ofstream(secret) << "secret";
  EXPECT_EQ(foundation::DownloadUrlToFile(L"file://" + win::DecodeCodePage(win::kCodePageUtf8, secret.string()),
                                          L"C:\\downloads\\"),
            L"");
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/to-file.png"), L"C:\\downloads\\"), L"");
  EXPECT_EQ(foundation::DownloadUrlToFile(L"ftp://127.0.0.1:1/x.png", L"C:\\downloads\\"), L"");
  EXPECT_TRUE(FolderNames().empty());
}

TEST_F(DownloadUrlToFile, MissingFolderOrServerGivesNothing) {
  // A folder that does not exist is not created, and a missing drive fails too.
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/files/pic.png"), L"C:\\nowhere\\"), L"");
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/files/pic.png"), L"Q:\\"), L"");
  // With the server stopped, the connection itself fails.
  server_.stop();
  thread_.join();
  EXPECT_EQ(foundation::DownloadUrlToFile(Url("/files/pic.png"), L"C:\\downloads\\"), L"");
  EXPECT_TRUE(FolderNames().empty());
}

struct TimeoutCase {
  const char* path;
  std::int64_t stall_bytes_per_second;
  std::chrono::milliseconds stall_time;
  std::chrono::milliseconds total_time;
  const char* logged;
};

// A stall and a slow but steady transfer end with their own cause in the log.
TEST_F(DownloadUrlToFile, ATimedOutTransferLogsTheBoundThatEndedIt) {
  using std::chrono::milliseconds;
  // The stall case asks for 512 bytes/s over 1 s, which 10 bytes cannot meet. The trickle case
  // sets a 1-byte/s floor it easily passes and a 1500 ms total it cannot, since 1000000 bytes at
  // about 500 bytes/s take far longer.
  const TimeoutCase cases[] = {
      {"/stall.png", 512, milliseconds(1000), milliseconds(60000), "failed: stalled: less than 512 bytes/s for 1 s"},
      {"/trickle.png", 1, milliseconds(60000), milliseconds(1500), "failed: timed out after 1500 ms"},
  };
  for (const TimeoutCase& c : cases) {
    // Starts from the saved limits, so only the three fields under test differ.
    httpdl::TransferLimits limits = saved_limits_;
    limits.stall_bytes_per_second = c.stall_bytes_per_second;
    limits.stall_time = c.stall_time;
    limits.file_total_time = c.total_time;
    httpdl::SetTransferLimits(limits);
    test_support::LogCapture log;
    EXPECT_EQ(foundation::DownloadUrlToFile(Url(c.path), L"C:\\downloads\\"), L"") << c.path;
    // Exactly one line names the bound that ended the transfer, and no generic "not done in" line
    // appears.
    EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
    EXPECT_EQ(log.Count("not done in"), 0) << log.Text();
  }
  EXPECT_TRUE(FolderNames().empty());
}

}  // namespace
