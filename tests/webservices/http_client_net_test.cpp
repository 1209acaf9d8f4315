// HttpClient against the platform simulator: the bytes that go out, and what comes back
// when the transport fails.
#include "webservices/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait_until.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/client_request.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using namespace std::chrono_literals;
using platform_sim::Delivery;
using platform_sim::ScriptedReply;
using platform_sim::ScriptUse;

// A loopback port that nothing listens on.
int ClosedPort() {
  // Binding to port 0 makes the kernel choose a free port; closing the socket then frees it, so
  // connections to that port are refused at once rather than left waiting.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Each test starts a fresh simulator whose request record starts empty, so Attempts counts only
// that test's requests.
class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitializeCurl());
    ASSERT_TRUE(simulator_.Start());
    // The account service URL inside the simulator; most tests script replies for it and count the
    // requests sent to it.
    url_ = simulator_.Url(kAccountServiceUrl);
  }

  // Short limits, so that stalls end quickly; only for attempts that fail whatever the time.
  static TransferSettings Quick() {
    // A 400-ms total cap below the 500-ms connect limit, so any stalled attempt ends in well under
    // a second.
    TransferSettings settings;
    settings.connect_timeout = 500ms;
    settings.total_timeout = 400ms;
    return settings;
  }
  // A time-out that a stalled attempt still runs into, with room for a loaded machine to
  // take a reply that comes at once.
  static TransferSettings Roomy() {
    // Keeps Quick's connect limit but allows 5 s per attempt, so a held reply still times out
    // while a prompt one on a slow machine is not cut short.
    TransferSettings settings = Quick();
    settings.total_timeout = 5000ms;
    return settings;
  }

  // Scripted replies are used in the order given; a default reply serves one request, and
  // ScriptUse::Always serves every one after it.
  void Script(ScriptedReply reply) { ASSERT_TRUE(simulator_.Script(kAccountServiceUrl, reply)); }
  static ScriptedReply ReplyOf(std::string body) {
    ScriptedReply reply;
    reply.body = std::move(body);
    return reply;
  }
  // Counts recorded requests, one per attempt, since each retry reaches the server as a new
  // request.
  std::size_t Attempts() const { return simulator_.RequestsTo(kAccountServiceUrl).size(); }

  platform_sim::Simulator simulator_;
  std::string url_;
};

TEST_F(HttpClientTest, SendsThePostAsBuiltWithTheFixedHeaders) {
  // Ampersands, percent signs, plus signs, GBK and UTF-8 bytes go out unchanged.
  const std::string body =
      "requestCode=001001&data={\"loginName\":\"a+b%20c&d\",\"nick\":\"\xC4\xE3\xBA\xC3\",\"u\":\"\xE4\xBD\xA0\"}";
  // The body mixes separators, escapes and raw non-ASCII bytes; it must arrive byte for byte,
  // neither escaped nor re-encoded.
  Script(ReplyOf("ok"));
  HttpClient client;
  EXPECT_EQ(client.Post(url_.c_str(), body.c_str()), "ok");

  const auto requests = simulator_.RequestsTo(kAccountServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  const platform_sim::RecordedRequest& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/HandlerIndex.ashx");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.HeaderValue("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.HeaderValue("User-Agent"), "libcurl-agent/1.0");
  // Content-Length must count bytes, so multibyte characters count by their encoded length.
  EXPECT_EQ(request.HeaderValue("Content-Length"), std::to_string(body.size()));
  // No Expect header may be sent, so the body goes without waiting for an interim reply.
  EXPECT_EQ(request.HeaderCount("Expect"), 0u);
}

TEST_F(HttpClientTest, SendsTheQueryOfTheEndpointUnchanged) {
  const std::string url = simulator_.Url(kPublicIpServiceUrl);
  // Guards the premise: the configured endpoint really does carry a query string.
  ASSERT_NE(url.find("/cityjson?ie=utf-8"), std::string::npos);
  HttpClient client;
  // An empty body still goes out as a POST, query intact.
  client.Post(url.c_str(), "");
  const auto requests = simulator_.RequestsTo(kPublicIpServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/cityjson?ie=utf-8");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].method, "POST");
}

TEST_F(HttpClientTest, KeepsALargeReplyWhole) {
  std::string big(1024 * 1024, 'x');
  // Sets a marker letter every 4099 bytes so a lost or reordered chunk changes the text; for
  // example, i = 4099 gives 'a' + 17 = 'r'.
  for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
  Script(ReplyOf(big));
  HttpClient client;
  EXPECT_EQ(client.Post(url_.c_str(), "x"), big);
}

TEST_F(HttpClientTest, CutsTheReplyAtItsFirstNul) {
  // The buffer itself keeps NULs, as AppendReplyTest shows; Post returns only the text before the
  // first one.
  Script(ReplyOf(std::string("abc\0def", 7)));
  HttpClient client;
  // 7 bytes are sent, 3 are returned.
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "abc");
}

TEST_F(HttpClientTest, ConnectionRefusedGivesAnEmptyReply) {
  // A port that nobody listens on, so the connection is refused.
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/HandlerIndex.ashx";
  HttpClient client(Quick());
  EXPECT_EQ(client.Post(url.c_str(), "x"), "");
  // The request layer turns the same empty transport result into result code -1.
  EXPECT_EQ(ClientRequest::RequestWithResultCode(url, "x", ClientRequest::DefaultSuccess,
                                                 ClientRequest::DefaultError,
                                                 ClientRequest::DefaultFailure),
            -1);
}

TEST_F(HttpClientTest, ConnectionClosedWithoutReplyIsTriedThreeTimes) {
  ScriptedReply drop;
  drop.delivery = Delivery::DropConnection;
  drop.use = ScriptUse::Always;
  // Every request is dropped, so each attempt fails in the same way.
  Script(drop);
  HttpClient client;
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "");
  // Three attempts, the default count of attempts, as checked in the settings test below.
  EXPECT_EQ(Attempts(), 3u);
}

TEST_F(HttpClientTest, ASecondAttemptAfterADroppedConnectionGivesItsReply) {
  ScriptedReply drop;
  drop.delivery = Delivery::DropConnection;
  Script(drop);
  // Used by the second request, after the one-time drop is spent.
  Script(ReplyOf("second"));
  HttpClient client;
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "second");
  // Two requests: the retry stops as soon as one attempt gets a reply.
  EXPECT_EQ(Attempts(), 2u);
}

TEST_F(HttpClientTest, AStallPastTheTimeOutOnEveryAttemptGivesAnEmptyReply) {
  ScriptedReply stall;
  stall.delivery = Delivery::PartialThenStall;
  stall.body = R"({"responseCode":1,"data":{}})";
  // The server sends 10 bytes of the body and then stalls; those bytes must not be returned as a
  // reply.
  stall.partial_bytes = 10;
  stall.use = ScriptUse::Always;
  Script(stall);
  // With a 400-ms total per attempt, three attempts take about 1.2 s, far below the 20-s bound
  // checked next.
  HttpClient client(Quick());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "");
  // Well below one stall of the server (30 s): the time-out ended the attempts.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  // An attempt given up early may reach the server's record a moment after.
  EXPECT_TRUE(test_support::WaitUntil([&] { return Attempts() >= 3; }, 60s)) << Attempts();
  // Exactly three, so no extra attempts are made after the last time-out.
  EXPECT_EQ(Attempts(), 3u);
}

TEST_F(HttpClientTest, AfterAPartialReplyThatTimedOutOnlyTheNextAttemptsTextCounts) {
  ScriptedReply stall;
  stall.delivery = Delivery::PartialThenStall;
  stall.body = "first-attempt-text";
  // The first 5 bytes of the first body reach the client before the stall; the result must not
  // begin with them.
  stall.partial_bytes = 5;
  Script(stall);
  Script(ReplyOf("second"));
  HttpClient client(Roomy());
  // Only the second reply's text comes back, so the buffer is cleared between attempts.
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "second");
  EXPECT_EQ(Attempts(), 2u);
}

TEST_F(HttpClientTest, AReplySlowerThanTheTimeOutIsTriedAgain) {
  ScriptedReply slow = ReplyOf("late");
  // The reply is held until released, which never happens here, so the first attempt runs into
  // Roomy's 5-s limit.
  slow.held = true;  // never within the attempt's time
  Script(slow);
  Script(ReplyOf("in time"));
  HttpClient client(Roomy());
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "in time");
  EXPECT_EQ(Attempts(), 2u);
}

TEST_F(HttpClientTest, AReplyWithinTheTimeOutArrives) {
  ScriptedReply slow = ReplyOf("slow but fine");
  slow.delay = 100ms;
  Script(slow);
  // 10 s leaves a wide margin over the 100-ms delay while still bounding the attempt.
  TransferSettings roomy = Quick();  // room for a loaded machine, still a bound
  roomy.total_timeout = 10000ms;
  HttpClient client(roomy);
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "slow but fine");
  // One attempt: a slow reply within the limit is not retried.
  EXPECT_EQ(Attempts(), 1u);
}

TEST_F(HttpClientTest, AnEmptyBodyIsAReplyThatIsNotTriedAgain) {
  // An empty body that did arrive is a reply, unlike a transport failure, which gives the same
  // empty text.
  Script(ReplyOf(""));
  HttpClient client;
  EXPECT_EQ(client.Post(url_.c_str(), "x"), "");
  EXPECT_EQ(Attempts(), 1u);
}

TEST_F(HttpClientTest, TheProcessWideSettingsApplyToNewClients) {
  const TransferSettings before = CurrentTransferSettings();
  // These are the process-wide defaults: a 3-s connect limit, a 10-s total, a 60-s DNS cache and 3
  // attempts.
  EXPECT_EQ(before.connect_timeout, 3000ms);
  EXPECT_EQ(before.total_timeout, 10000ms);
  EXPECT_EQ(before.dns_cache_timeout, 60s);
  EXPECT_EQ(before.attempts, 3);
  ScriptedReply stall;
  stall.delivery = Delivery::PartialThenStall;
  stall.use = ScriptUse::Always;
  Script(stall);
  TransferSettings quick = Quick();
  quick.attempts = 2;
  // Applies to clients created after this call, such as the one inside RequestWithResultCode; the
  // stall makes both attempts time out.
  SetTransferSettings(quick);
  EXPECT_EQ(ClientRequest::RequestWithResultCode(url_, "x", ClientRequest::DefaultSuccess,
                                                 ClientRequest::DefaultError,
                                                 ClientRequest::DefaultFailure),
            -1);
  // Restored before the checks that follow, so later tests get the defaults even if an EXPECT
  // fails, since EXPECT does not return.
  SetTransferSettings(before);
  EXPECT_TRUE(test_support::WaitUntil([&] { return Attempts() >= 2; }, 60s)) << Attempts();
  EXPECT_EQ(Attempts(), 2u);
}

TEST_F(HttpClientTest, RequestsOnManyThreadsRunInParallelWithoutCrossTalk) {
  // The replies are held until every thread's request is at the server: requests that ran
  // one after another would never all be there at once (the first waits out its long time).
  ScriptedReply slow = ReplyOf("slow");
  // All replies to the account URL are held, so each thread's request waits at the server until
  // released.
  slow.held = true;
  // The stall time is far longer than the test waits, so only the release can free the held
  // replies.
  slow.stall = 60s;
  slow.use = ScriptUse::Always;
  Script(slow);
  TransferSettings patient;
  // One attempt with a 60-s limit means no retry can add requests and change the count the test
  // waits for.
  patient.total_timeout = 60s;
  patient.attempts = 1;
  // The echo endpoint returns each body it receives, so a reply meant for another thread would
  // show as "different".
  const std::string echo_url = simulator_.BaseUrl("account") + "/echo";
  constexpr int kThreads = 6;
  std::vector<std::string> echoed(kThreads);
  std::vector<std::string> slow_replies(kThreads);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        HttpClient client(patient);
        // Each thread's body differs in both prefix and length (1000 + i filler bytes), so replies
        // cannot match by chance.
        const std::string body = "thread-" + std::to_string(i) + std::string(1000 + i, 'x');
        echoed[i] = client.Post(echo_url.c_str(), body.c_str()) == body ? "same" : "different";
        slow_replies[i] = client.Post(url_.c_str(), "x");
      });
    }
    // All six held requests must be at the server at the same time, which only works if the
    // threads run in parallel; echo requests are not counted here.
    EXPECT_TRUE(test_support::WaitUntil([&] { return Attempts() == kThreads; }, 60s)) << Attempts();
    // Released only after all six are at the server, so each held reply can now arrive.
    simulator_.ReleaseHeldReplies();
    for (std::thread& thread : threads) thread.join();
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(echoed[i], "same") << i;
    EXPECT_EQ(slow_replies[i], "slow") << i;
  }
}

class HttpsClientTest : public testing::Test {
 protected:
  // A TLS simulator whose data service answers every request with the same scripted body.
  void SetUp() override {
    ASSERT_TRUE(InitializeCurl());
    platform_sim::SimulatorOptions options;
    options.tls = true;
    ASSERT_TRUE(simulator_.Start(options));
    url_ = simulator_.Url(kDataServiceUrl);
    ScriptedReply reply;
    reply.body = R"({"resultCode":1,"result":{"ok":1}})";
    reply.use = ScriptUse::Always;
    ASSERT_TRUE(simulator_.Script(kDataServiceUrl, reply));
  }
  platform_sim::Simulator simulator_;
  std::string url_;
};

TEST_F(HttpsClientTest, ReachesAnHttpsEndpointWhoseAuthorityIsTrusted) {
  ASSERT_EQ(url_.rfind("https://127.0.0.1:", 0), 0u);
  TransferSettings settings;
  // The simulator's own CA file is trusted, so the certificate check can succeed.
  settings.trusted_ca_file = simulator_.trusted_ca_file().string();
  HttpClient client(settings);
  EXPECT_EQ(client.Post(url_.c_str(), "JsonData={}"), R"({"resultCode":1,"result":{"ok":1}})");
  const auto requests = simulator_.RequestsTo(kDataServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "JsonData={}");
}

TEST_F(HttpsClientTest, RefusesACertificateItDoesNotTrust) {
  TransferSettings settings;
  settings.connect_timeout = 1000ms;
  settings.total_timeout = 2000ms;
  HttpClient client(settings);
  EXPECT_EQ(client.Post(url_.c_str(), "JsonData={}"), "");
  // Without the CA file the TLS handshake fails before any HTTP request is sent, so the server
  // records nothing.
  EXPECT_TRUE(simulator_.RequestsTo(kDataServiceUrl).empty());
}

}  // namespace
}  // namespace webservices
