// Every failure a user would ask about leaves one log line with its cause, read back from the
// log: URL commands that do nothing, torrents that cannot be fetched, services that do not
// answer, downloads that fail; and a running download reports its progress now and then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "games/client_core.h"
#include "games/downloader_registry.h"
#include "tests/games/client_core_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/wait_until.h"
#include "webservices/client_request.h"
#include "webservices/service_settings.h"

namespace games {
namespace {

class FailureLogNet : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts();
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
    test_support::StopSimulatedServices(simulator_);
  }

  platform_sim::Simulator simulator_;
};

TEST_F(FailureLogNet, EachFailureLeavesOneLineWithItsCause) {
  ClientCore& core = MakeCore();
  core.Init();
  core.AttachMainWindow(main_.hwnd);
  AddGame(10005).torrentUrl = "http://127.0.0.1:1/torrent/10005.torrent";
  ScriptedDownloader failing;

  const struct {
    const char* what;
    std::function<void()> act;
    const char* line;
  } cases[] = {
      {"a game the catalogue does not know",
       [&] { options_->router->Dispatch("tesselclient://rungame/?id=77777"); },
       "URL command rungame: game 77777 is not in the catalogue"},
      {"a view command without an id", [&] { options_->router->Dispatch("tesselclient://viewgame/?game=1"); },
       "URL command viewgame: no game id in \"game=1\""},
      {"an install command without an id", [&] { options_->router->Dispatch("tesselclient://install/?type=game"); },
       "URL command install: no game id"},
      {"an unknown command", [&] { options_->router->Dispatch("tesselclient://nosuch/?id=1"); },
       "URL command \"nosuch\" is unknown"},
      {"a torrent that cannot be fetched",
       [&] { core.StartGameDownload(downloads_.windows + L"\\", *registry_.FindGame(10005)); },
       "download of g_10005 not started: the torrent could not be fetched from "
       "http://127.0.0.1:1/torrent/10005.torrent"},
      {"a service that does not answer",
       [&] {
         platform_sim::ScriptedReply reply;
         reply.delivery = platform_sim::Delivery::DropConnection;
         reply.use = platform_sim::ScriptUse::Always;
         ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
         int version = 0;
         webservices::ClientRequest::GetCatalogueVersion(version);
         simulator_.ClearScripts();
       },
       " failed after 3 attempt(s): "},
      {"a download that fails",
       [&] {
         AddRunningTask(10006, failing);
         failing.result = kPollError;
         core.PollDownloads();
         core.PollDownloads();
       },
       "download g_10006 failed"},
  };
  for (const auto& c : cases) {
    test_support::LogCapture log;
    c.act();
    // Some causes are logged by a worker.
    test_support::WaitUntil([&] { return !log.LinesWith(c.line).empty(); }, std::chrono::seconds(10));
    EXPECT_EQ(log.LinesWith(c.line).size(), 1u) << c.what << "\n" << log.Text();
  }
}

TEST_F(FailureLogNet, ARunningDownloadLogsItsProgressNowAndThen) {
  ClientCore& core = MakeCore();
  core.Init();
  ScriptedDownloader running;
  AddRunningTask(10007, running);
  test_support::LogCapture log;
  for (int i = 0; i < 5; ++i) core.PollDownloads();
  // The first poll reports; the next ones within half a minute and the same tenth do not. The
  // rate is the downloader's 42 KB/s, the one the download centre shows.
  EXPECT_EQ(log.LinesWith("download g_10007: 0.0% (0.0 of 0.0 MB) at 42 KB/s").size(), 1u) << log.Text();
  EXPECT_EQ(log.LinesWith("download g_10007: ").size(), 1u) << log.Text();
  running.result = kPollFinished;
  core.PollDownloads();
  EXPECT_EQ(log.LinesWith("download g_10007 finished").size(), 1u) << log.Text();
}

}  // namespace
}  // namespace games
