// A torrent, a picture or a package's HTTP download from an https address is never taken down
// to plain http by a redirect: the fetch fails with a log line and the http server is never
// asked. Redirects
// that keep https, and from http up to https, still work. Against a real https server and a
// real http server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "games/picture_cache.h"
#include "games/torrent_cache.h"
#include "platform/httpdl/downloader.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_download_fixtures.h"
#include "tests/support/http_serving.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/tls_identity.h"
#include "webservices/curl_global.h"
#include "webservices/transfer_settings.h"

namespace {
namespace fs = std::filesystem;

// SetUp installs the generated certificate as the trusted CA for the transfer settings, and
// TearDown puts back the settings saved in before_.
class RedirectDowngrade : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webservices::InitializeCurl());
    ASSERT_NE(identity_, nullptr);
    ASSERT_TRUE(identity_->WriteCertificate(ca_));
    webservices::TransferSettings settings = before_;
    settings.trusted_ca_file = ca_.string();
    webservices::SetTransferSettings(settings);

    const test_support::GameTorrent game = test_support::MakeGameTorrent(root_.path() / "game", 40000, 7);
    torrent_ = test_support::ReadBytes(game.torrent);
    // Both servers get the same two routes; secure chooses which counter a request raises, so a
    // test can tell whether the plain http server was reached at all.
    for (httplib::Server* server : {static_cast<httplib::Server*>(&https_), &http_}) {
      const bool secure = server == &https_;
      // /files/<name>: the file; /<scheme>/<n>/<name>: a redirect to that scheme's /files/<name>.
      server->Get(R"(/files/(.+))", [this, secure](const httplib::Request& request, httplib::Response& response) {
        ++(secure ? https_requests_ : http_requests_);
        const std::string name = request.matches[1];
        response.set_content(name.ends_with(".torrent") ? torrent_ : std::string("picture bytes"),
                             "application/octet-stream");
      });
      // The target port is read when a request arrives, which is only after the HttpServing
      // objects below exist; /https/3/cover.png on either server redirects to the https server's
      // /files/cover.png.
      server->Get(R"(/(http|https)/(.+))", [this, secure](const httplib::Request& request, httplib::Response& response) {
        ++(secure ? https_requests_ : http_requests_);
        const std::string scheme = request.matches[1];
        const int port = scheme == "https" ? https_serving_->Port() : http_serving_->Port();
        response.set_redirect(scheme + "://127.0.0.1:" + std::to_string(port) + "/files/" + std::string(request.matches[2]));
      });
    }
    // Routes are registered before serving starts, so no request can arrive at a server that has
    // no handlers yet.
    https_serving_ = std::make_unique<test_support::HttpServing>(https_);
    http_serving_ = std::make_unique<test_support::HttpServing>(http_);
  }
  void TearDown() override { webservices::SetTransferSettings(before_); }

  std::string Url(const std::string& scheme, const std::string& path) const {
    const int port = scheme == "https" ? https_serving_->Port() : http_serving_->Port();
    return scheme + "://127.0.0.1:" + std::to_string(port) + path;
  }

  // Members are initialised in declaration order: before_ is read before SetUp changes the
  // settings, root_ must come before ca_, and identity_ must come before https_. A failed Generate
  // leaves https_ without a certificate, and SetUp stops at its null check.
  const webservices::TransferSettings before_ = webservices::CurrentTransferSettings();
  test_support::ScopedRoot root_;
  const fs::path ca_ = root_.path() / "ca.pem";
  std::unique_ptr<platform_sim::TlsIdentity> identity_ = platform_sim::TlsIdentity::Generate();
  httplib::SSLServer https_{identity_ ? identity_->certificate() : nullptr, identity_ ? identity_->key() : nullptr};
  httplib::Server http_;
  std::unique_ptr<test_support::HttpServing> https_serving_;
  std::unique_ptr<test_support::HttpServing> http_serving_;
  std::string torrent_;
  std::atomic<int> https_requests_{0};
  std::atomic<int> http_requests_{0};
};

struct FetchKind {
  const char* name;
  const char* file;
  // True when the file was fetched.
  std::function<bool(const std::string& url, const fs::path& folder, const fs::path& ca)> fetch;
};

const FetchKind kKinds[] = {
    {"torrent", "game.torrent",
     [](const std::string& url, const fs::path&, const fs::path&) { return !games::FetchTorrent(url).empty(); }},
    {"picture", "cover.png",
     [](const std::string& url, const fs::path& folder, const fs::path&) {
       return games::DownloadUrlToHostFile(url, (folder / "cover.png").string());
     }},
    {"package", "setup.exe",
     [](const std::string& url, const fs::path& folder, const fs::path& ca) {
       // Only the package path is handed the CA file, through the request's limits; the torrent
       // and picture paths take no CA argument here.
       httpdl::Request request = test_support::QuickRequest(url, folder, folder / "setup.resume", 1);
       request.limits.trusted_ca_file = ca.string();
       auto downloader = httpdl::Downloader::Initialize(request);
       if (!downloader) return false;
       // A download that neither finishes nor fails within 60 s counts as not fetched, because
       // only kStateFinished is reported as success.
       test_support::WaitUntil([&] {
         const int state = downloader->GetState();
         return state == httpdl::kStateFinished || state == httpdl::kStateError;
       }, std::chrono::seconds(60));
       return downloader->GetState() == httpdl::kStateFinished;
     }},
};

// For every kind, only the https-to-http case may fail; an upgrade from http to https, and
// redirects that keep their scheme, must all succeed.
TEST_F(RedirectDowngrade, AnHttpsFetchIsNeverRedirectedToHttp) {
  int round = 0;
  for (const FetchKind& kind : kKinds) {
    const struct {
      const char* start;  // the first address's scheme
      const char* to;     // the scheme it redirects to
      bool fetched;
    } cases[] = {
        {"https", "http", false},
        {"https", "https", true},
        {"http", "https", true},
        {"http", "http", true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + " " + c.start + " -> " + c.to);
      const fs::path folder = root_.path() / ("round-" + std::to_string(++round));
      fs::create_directories(folder);
      // A path of its own each round, so that no cached torrent answers.
      const std::string url = Url(c.start, "/" + std::string(c.to) + "/" + std::to_string(round) + "/" + kind.file);
      // The count is taken per case, so that requests from earlier cases, which did use http, are
      // not counted here.
      const int http_before = http_requests_;
      test_support::LogCapture log;
      EXPECT_EQ(kind.fetch(url, folder, ca_), c.fetched);
      // A successful case needs no more checks; the refused case must also leave no file and write
      // exactly one refusal line that names both the starting URL and the http target.
      if (c.fetched) continue;
      EXPECT_EQ(http_requests_, http_before);  // not a byte went over http
      EXPECT_FALSE(fs::exists(folder / kind.file));
      int refusals = 0;
      for (const std::string& line : log.LinesWith(url)) {
        if (line.find("a redirect from https to " + Url("http", "/files/")) != std::string::npos &&
            line.find(" is refused") != std::string::npos)
          ++refusals;
      }
      EXPECT_EQ(refusals, 1) << log.Text();
    }
  }
}

}  // namespace
