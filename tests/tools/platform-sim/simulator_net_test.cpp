// The simulator in-process, spoken to over raw sockets so that every byte is under the
// test's control.
#include "tools/platform-sim/simulator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <string>

#include "tools/platform-sim/families/echo_family.h"
#include "tools/platform-sim/service_table.h"
#include "tools/platform-sim/wire_format.h"
#include "webservices/reply_reader.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

using namespace std::chrono_literals;

// Everything read back from one connection, status line, headers and body together as raw bytes;
// tests take the body out with BodyOf.
struct Received {
  std::string bytes;
  bool closed = false;  // the server closed the connection (else the wait ran out)
};

// Sends request on a fresh connection and reads until the server closes or until wait ends.
// Every reply closes its connection: the default wait only bounds a server that hangs, and
// leaves room for a slow (sanitized, loaded) run.
Received Exchange(int port, const std::string& request, std::chrono::milliseconds wait = 30s) {
  // Starts empty with closed false, so a failed connect comes back as neither a reply nor a close.
  Received received;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With no listener on the port the connect fails at once and the empty result is returned
  // without sending anything.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return received;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // The deadline is fixed once, so the whole read is bounded by wait however many chunks arrive.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The remaining time is recomputed each round: with a 30 s wait of which 29.9 s have passed,
    // poll gets 100 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd, POLLIN, 0};
    // A poll timeout (0) or error (-1) ends the read with closed still false, which is how a
    // stalled server shows up.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is the server's orderly close and a negative value a failed read (such as a reset);
    // both count as closed, so a dropped connection reads as closed with no bytes.
    if (got <= 0) {
      received.closed = true;
      break;
    }
    // Exactly got bytes are appended, so NULs and non-UTF-8 bytes in a reply are kept.
    received.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return received;
}

// Builds the raw request text; Connection: close lets Exchange read until the server closes, and
// each extra header must end in \r\n. Content-Length counts bytes, so a body of "x" gives
// "Content-Length: 1".
std::string Post(const std::string& target, const std::string& body,
                 const std::string& extra_headers = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Everything after the first blank line, undecoded; a reply without one, such as the empty bytes
// of a dropped connection, gives an empty body. "HTTP/1.1 200 OK\r\n...\r\n\r\nfirst" gives
// "first".
std::string BodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// Each test gets its own simulator started with default options; SetUp asserts, so a failed start
// ends the test before its body runs.
class SimulatorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(simulator_.Start()); }
  int AccountPort() const { return simulator_.Port("account"); }

  Simulator simulator_;
};

// Checks that the written settings cover every endpoint path the client knows, with loopback URLs,
// and that no two services share a port.
TEST_F(SimulatorTest, GivesEverySettingAnEndpointAndEveryHostItsOwnListener) {
  const auto settings = simulator_.Settings();
  std::set<int> ports;
  for (const webservices::ServiceEndpointPath& endpoint : webservices::kServiceEndpointPaths) {
    // Settings are keyed by std::string, so the setting name is converted before the lookup.
    const auto found = settings.find(std::string(endpoint.setting));
    ASSERT_NE(found, settings.end()) << endpoint.setting;
    const std::string& url = found->second;
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    // Compares the URL's last path.size() characters with the endpoint's path.
    EXPECT_EQ(url.substr(url.size() - endpoint.path.size()), endpoint.path) << url;
  }
  for (const ServiceDefinition& definition : ServiceDefinitions()) {
    const int port = simulator_.Port(definition.service);
    EXPECT_GT(port, 0);
    ports.insert(port);
  }
  // Equal sizes mean the set lost nothing to duplicates, so each service definition has a port of
  // its own.
  EXPECT_EQ(ports.size(), ServiceDefinitions().size());
  // Endpoints that share a host share a listener.
  auto host_of = [&](std::string_view setting) {
    const std::string url = simulator_.Url(setting);
    return url.substr(0, url.find('/', std::string("http://").size()));
  };
  EXPECT_EQ(host_of(webservices::kDataServiceUrl), host_of(webservices::kEditServiceUrl));
  EXPECT_EQ(host_of(webservices::kDocumentListUrl), host_of(webservices::kDocumentUploadUrl));
  EXPECT_EQ(host_of(webservices::kCustomerServiceDataUrl),
            host_of(webservices::kCustomerServiceEditUrl));
  EXPECT_NE(host_of(webservices::kDataServiceUrl), host_of(webservices::kCustomerServiceDataUrl));
  // A plain-HTTP start writes no trusted CA setting; the TLS test below checks the opposite.
  EXPECT_EQ(settings.count(std::string(webservices::kTrustedCaFileSetting)), 0u);
}

// A round trip through the client's default settings path: whatever the simulator writes must load
// back unchanged.
TEST_F(SimulatorTest, WritesSettingsThatTheClientReads) {
  const std::filesystem::path path = webservices::DefaultServiceEndpointsPath();
  ASSERT_TRUE(simulator_.WriteSettingsFile(path));
  const auto endpoints = webservices::LoadServiceEndpoints(path);
  ASSERT_TRUE(endpoints.has_value());
  for (const auto& [setting, url] : simulator_.Settings()) EXPECT_EQ(endpoints->Url(setting), url);
  // Equal counts mean the loaded file holds no URL the simulator did not write.
  EXPECT_EQ(endpoints->urls.size(), simulator_.Settings().size());
}

TEST_F(SimulatorTest, RecordsTheRequestRaw) {
  // The explicit length keeps the embedded NUL: the literal holds 14 characters plus its
  // terminating NUL, and all 15 bytes are sent and must be recorded, with the %41 and + left
  // undecoded.
  const std::string body = std::string("a=%41+b&c=\xC4\xE3\0\xFF", 15);
  const Received received = Exchange(
      AccountPort(), Post("/HandlerIndex.ashx?x=%20y", body, "X-Custom: One\r\nX-Custom: Two\r\n"));
  EXPECT_NE(received.bytes.find(" 404 "), std::string::npos);  // no family answers there yet
  const auto requests = simulator_.Requests();
  // Exactly one record for one exchange, since the fixture's simulator starts with none.
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& request = requests[0];
  EXPECT_EQ(request.service, "account");
  EXPECT_EQ(request.method, "POST");
  // The target keeps its query and %20 as sent, while Path drops everything from the '?'.
  EXPECT_EQ(request.target, "/HandlerIndex.ashx?x=%20y");
  EXPECT_EQ(request.Path(), "/HandlerIndex.ashx");
  EXPECT_EQ(request.version, "HTTP/1.1");
  EXPECT_EQ(request.body, body);
  // Header lookups ignore case ("X-Custom" sent, "x-custom" asked), and a repeated header keeps
  // both values.
  EXPECT_EQ(request.HeaderCount("x-custom"), 2u);
  EXPECT_EQ(request.HeaderValue("content-length"), std::to_string(body.size()));
  EXPECT_EQ(request.HeaderCount("REMOTE_ADDR"), 0u);  // the library's own, not received
}

// Bodies whose headers announce a form upload or a compression are still recorded byte for byte.
TEST_F(SimulatorTest, KeepsMultipartAndCompressedBodiesRaw) {
  const std::string multipart =
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.sav\"\r\n\r\n"
      "\x01\x02save\r\n--XyZ--\r\n";
  Exchange(simulator_.Port("documents"),
           Post("/upload.aspx", multipart, "Content-Type: multipart/form-data; boundary=XyZ\r\n"));
  // Starts with the gzip magic bytes but is not gzip; recording it unchanged shows the body is
  // never inflated.
  const std::string not_really_gzip = "\x1f\x8b not gzip";
  Exchange(AccountPort(), Post("/HandlerIndex.ashx", not_really_gzip, "Content-Encoding: gzip\r\n"));
  const auto requests = simulator_.Requests();
  // Each Exchange finishes before the next starts, so records are in sending order.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, multipart);
  EXPECT_EQ(requests[0].HeaderValue("Content-Type"), "multipart/form-data; boundary=XyZ");
  EXPECT_EQ(requests[1].body, not_really_gzip);
  EXPECT_EQ(requests[1].HeaderValue("Content-Encoding"), "gzip");
}

TEST_F(SimulatorTest, OnceScriptsAreUsedUpInOrderAndAlwaysScriptsStay) {
  // No status is set, so the reply goes out as 200, as checked below.
  ScriptedReply first;
  first.body = "first";
  ScriptedReply second;
  second.body = "second";
  second.status = 503;
  ScriptedReply always;
  always.body = "always";
  // An Always script stays after use; the other two, left at their default use, are each spent by
  // one request.
  always.use = ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, first));
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, second));
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, always));
  // A setting name the simulator does not know is refused rather than stored.
  EXPECT_FALSE(simulator_.Script("NoSuchServiceUrl", always));

  const std::string request = Post("/HandlerIndex.ashx", "x");
  // Scripts answer in the order they were added: first, then second, then always for every later
  // request.
  const std::string one = Exchange(AccountPort(), request).bytes;
  const std::string two = Exchange(AccountPort(), request).bytes;
  EXPECT_EQ(BodyOf(one), "first");
  EXPECT_EQ(one.rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_EQ(BodyOf(two), "second");
  EXPECT_EQ(two.rfind("HTTP/1.1 503", 0), 0u);
  EXPECT_EQ(BodyOf(Exchange(AccountPort(), request).bytes), "always");
  EXPECT_EQ(BodyOf(Exchange(AccountPort(), request).bytes), "always");
  // Scripts belong to their route: another path of the same listener is untouched.
  EXPECT_NE(Exchange(AccountPort(), Post("/other.ashx", "x")).bytes.find(" 404 "),
            std::string::npos);
  // Removes the remaining Always script too, so the route falls back to 404.
  simulator_.ClearScripts();
  EXPECT_NE(Exchange(AccountPort(), request).bytes.find(" 404 "), std::string::npos);
}

// Both scripts match a body holding the text, and the one added first answers it; a body without
// the text skips for_10014 and gets other.
TEST_F(SimulatorTest, ScriptsCanApplyToBodiesContainingAText) {
  ScriptedReply for_10014;
  for_10014.body = "for 10014";
  for_10014.body_contains = "\"code\":10014";
  for_10014.use = ScriptUse::Always;
  ScriptedReply other;
  other.body = "other";
  other.use = ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, for_10014));
  ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, other));
  // The data listener serves /data.ashx, the path the data setting names.
  const int port = simulator_.Port("data");
  EXPECT_EQ(BodyOf(Exchange(port, Post("/data.ashx", "JsonData={\"code\":10014}")).bytes), "for 10014");
  EXPECT_EQ(BodyOf(Exchange(port, Post("/data.ashx", "JsonData={\"code\":10002}")).bytes), "other");
}

// The server closes without writing a byte, yet the request is still recorded.
TEST_F(SimulatorTest, ADroppedConnectionSendsNothing) {
  ScriptedReply drop;
  drop.delivery = Delivery::DropConnection;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, drop));
  const Received received = Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x"));
  EXPECT_TRUE(received.closed);
  EXPECT_EQ(received.bytes, "");
  EXPECT_EQ(simulator_.Requests().size(), 1u);
}

// The headers announce the full body, only partial_bytes of it are sent, and the connection closes
// after stall; the 250 ms bound leaves margin below the 300 ms stall.
TEST_F(SimulatorTest, APartialReplyStallsThenCloses) {
  ScriptedReply stall;
  stall.delivery = Delivery::PartialThenStall;
  stall.body = "0123456789";
  stall.partial_bytes = 4;
  stall.stall = 300ms;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, stall));
  const auto started = std::chrono::steady_clock::now();
  const Received received = Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x"));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
  EXPECT_TRUE(received.closed);
  // Content-Length still counts all 10 body bytes, so the client sees a short body.
  EXPECT_NE(received.bytes.find("Content-Length: 10\r\n"), std::string::npos);
  EXPECT_EQ(BodyOf(received.bytes), "0123");
}

// A file cut after partial_bytes: a resumed download's Range request gets its part's bytes
// before the cut, never the file's head again.
TEST_F(SimulatorTest, ARangeRequestToACutFileGetsOnlyItsBytesBeforeTheCut) {
  // A zero stall closes right after the cut, and Always lets every case below get the same script.
  ScriptedReply cut;
  cut.delivery = Delivery::PartialThenStall;
  cut.body = "0123456789";
  cut.partial_bytes = 4;
  cut.stall = 0ms;
  cut.use = ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, cut));
  struct Case {
    const char* range;
    const char* status_and_range;
    const char* body;
  };
  // The cut is at byte 4: no Range gives 200 with "0123"; bytes=2- gives 206 with only "23";
  // bytes=4- and bytes=7- start at or past the cut, so their 206 carries headers but no body.
  for (const Case& c : {Case{"", "HTTP/1.1 200 ", "0123"}, Case{"bytes=2-", "Content-Range: bytes 2-9/10", "23"},
                        Case{"bytes=4-", "Content-Range: bytes 4-9/10", ""},
                        Case{"bytes=7-", "Content-Range: bytes 7-9/10", ""}}) {
    SCOPED_TRACE(c.range);
    // An empty range field means no Range header is sent at all.
    const std::string range = *c.range ? std::string("Range: ") + c.range + "\r\n" : "";
    const Received received = Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x", range));
    EXPECT_TRUE(received.closed);
    // rfind with position 0 is a prefix check on the status line.
    EXPECT_EQ(received.bytes.rfind(*c.range ? "HTTP/1.1 206 " : "HTTP/1.1 200 ", 0), 0u) << received.bytes;
    EXPECT_NE(received.bytes.find(c.status_and_range), std::string::npos) << received.bytes;
    EXPECT_EQ(BodyOf(received.bytes), c.body);
  }
}

TEST_F(SimulatorTest, StoppingEndsAStallAtOnce) {
  ScriptedReply stall;
  stall.delivery = Delivery::PartialThenStall;
  stall.stall = 60s;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, stall));
  // Runs on another thread because the exchange blocks for the stall; the port is captured by
  // value so the thread never touches the fixture.
  auto exchange = std::async(std::launch::async, [port = AccountPort()] {
    return Exchange(port, Post("/HandlerIndex.ashx", "x"), 10s);
  });
  // Waiting for the recorded request puts the server inside its stall before Stop; stopping
  // earlier would test nothing.
  ASSERT_TRUE(simulator_.WaitForRequests(1, 5s));
  const auto started = std::chrono::steady_clock::now();
  simulator_.Stop();
  // Well under the 60 s stall, so Stop cuts the stall short rather than waiting it out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // The client sees a close, not its own 10 s timeout.
  EXPECT_TRUE(exchange.get().closed);
}

TEST_F(SimulatorTest, ADelayedReplyComesAfterItsDelay) {
  ScriptedReply slow;
  slow.body = "late";
  slow.delay = 200ms;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, slow));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(BodyOf(Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x")).bytes), "late");
  // 190 ms rather than 200 leaves room for clock granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 190ms);
}

// A held reply goes out only once released (and so does one held after the release); one
// never released is dropped at its stall time.
TEST_F(SimulatorTest, AHeldReplyWaitsForItsRelease) {
  ScriptedReply held;
  held.body = "let go";
  held.held = true;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, held));
  // A 60 s wait, so only the release or the stall can end this exchange.
  auto exchange = std::async(std::launch::async, [port = AccountPort()] {
    return Exchange(port, Post("/HandlerIndex.ashx", "x"), 60s);
  });
  ASSERT_TRUE(simulator_.WaitForRequests(1, 10s));
  // No reply within 300 ms shows the reply is being held.
  EXPECT_EQ(exchange.wait_for(300ms), std::future_status::timeout);
  simulator_.ReleaseHeldReplies();
  EXPECT_EQ(BodyOf(exchange.get().bytes), "let go");
  // The same held script again; the synchronous Exchange below would block until its stall without
  // a fresh release, so an answer shows the release still applies.
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, held));
  EXPECT_EQ(BodyOf(Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x"), 60s).bytes), "let go");
}

// Nothing ever calls ReleaseHeldReplies, so after the 200 ms stall the connection closes without a
// byte.
TEST_F(SimulatorTest, AHeldReplyNeverReleasedIsDroppedAtItsStallTime) {
  ScriptedReply held;
  held.body = "never";
  held.held = true;
  held.stall = 200ms;
  ASSERT_TRUE(simulator_.Script(webservices::kAccountServiceUrl, held));
  const Received received = Exchange(AccountPort(), Post("/HandlerIndex.ashx", "x"), 60s);
  EXPECT_TRUE(received.closed);
  EXPECT_EQ(received.bytes, "");
}

// The echo family answers its path on every listener with the body it got, so three services echo
// three times.
TEST_F(SimulatorTest, TheEchoFamilyAnswersEveryListenerAndKeepsCount) {
  for (const char* service : {"account", "data", "geo-ip"}) {
    EXPECT_EQ(BodyOf(Exchange(simulator_.Port(service), Post(EchoFamily::kPath, service)).bytes),
              service);
  }
  // Family returns a pointer that is null when that family is not installed.
  ASSERT_NE(simulator_.Family<EchoFamily>(), nullptr);
  EXPECT_EQ(simulator_.Family<EchoFamily>()->echo_count(), 3u);
  // Scripts come before the family's reply.
  ScriptedReply scripted;
  scripted.body = "scripted";
  // Scripts can also target a route by service name and path instead of a setting name.
  simulator_.Script(Route{"data", EchoFamily::kPath}, scripted);
  EXPECT_EQ(BodyOf(Exchange(simulator_.Port("data"), Post(EchoFamily::kPath, "x")).bytes),
            "scripted");
}

// The data listener serves both /data.ashx and /edit.ashx; RequestsTo filters by the setting's
// path, giving two data requests and one edit, in sending order.
TEST_F(SimulatorTest, RequestsToFiltersByEndpoint) {
  Exchange(simulator_.Port("data"), Post("/data.ashx", "d"));
  Exchange(simulator_.Port("data"), Post("/edit.ashx", "e"));
  Exchange(simulator_.Port("data"), Post("/data.ashx", "d2"));
  const auto data = simulator_.RequestsTo(webservices::kDataServiceUrl);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].body, "d2");
  EXPECT_EQ(simulator_.RequestsTo(webservices::kEditServiceUrl).size(), 1u);
  simulator_.ClearRequests();
  EXPECT_TRUE(simulator_.Requests().empty());
}

// The admin listener scripts replies and reads records over HTTP instead of through the C++
// interface.
TEST(SimulatorAdminTest, ScriptsAndRecordsOverHttp) {
  Simulator simulator;
  SimulatorOptions options;
  options.admin = true;
  ASSERT_TRUE(simulator.Start(options));
  httplib::Client admin(simulator.AdminUrl());

  // A script is posted as JSON naming the setting and the reply body.
  auto posted = admin.Post("/scripts", R"({"setting":"LoginCheckUrl","body":"scripted"})",
                           "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  // A body that is not JSON gets 400 and adds no script.
  auto bad = admin.Post("/scripts", "not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);

  // The script posted over HTTP answers the login-check listener's route.
  const Received received =
      Exchange(simulator.Port("login-check"), Post("/LayerLogin/BoxChecklogin.ashx", "param={}"));
  EXPECT_EQ(BodyOf(received.bytes), "scripted");

  // With one request recorded, the reply body parses as a single JSON record.
  auto records = admin.Get("/requests");
  ASSERT_TRUE(records);
  Json::Value line;
  ASSERT_TRUE(webservices::ParseReply(records->body, line));
  const auto record = RecordFromJson(line);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->service, "login-check");
  EXPECT_EQ(record->body, "param={}");
  EXPECT_EQ(simulator.Requests().size(), 1u);  // the admin listener's own requests are not recorded

  auto settings = admin.Get("/settings");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->body, simulator.SettingsJson());
  // DELETE on /requests clears the simulator's records.
  ASSERT_TRUE(admin.Delete("/requests"));
  EXPECT_TRUE(simulator.Requests().empty());
}

// With tls set, the settings carry https URLs and name a CA file written beside the settings file.
TEST(SimulatorTlsTest, WritesItsCertificateAndHttpsSettings) {
  Simulator simulator;
  SimulatorOptions options;
  options.tls = true;
  // The settings go to a tls folder under the directory that PARVOLO_ROOT names.
  options.settings_file = std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "tls" / "services.json";
  ASSERT_TRUE(simulator.Start(options));
  const auto endpoints = webservices::LoadServiceEndpoints(options.settings_file);
  ASSERT_TRUE(endpoints.has_value());
  EXPECT_EQ(endpoints->Url(webservices::kAccountServiceUrl).rfind("https://127.0.0.1:", 0), 0u);
  // The CA file is platform-sim-ca.pem in the settings file's own folder.
  EXPECT_EQ(endpoints->trusted_ca_file, (options.settings_file.parent_path() / "platform-sim-ca.pem").string());
  EXPECT_TRUE(std::filesystem::exists(endpoints->trusted_ca_file));
}

}  // namespace
}  // namespace platform_sim
