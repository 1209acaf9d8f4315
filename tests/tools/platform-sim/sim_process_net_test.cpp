// The platform-sim program as a child process, driven through its admin listener, with
// the client reaching it through the settings file it wrote.
#include "tools/platform-sim/sim_process.h"
#include "tools/platform-sim/wire_format.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <cstdlib>

#include "webservices/client_request.h"
#include "webservices/curl_global.h"
#include "webservices/http_client.h"
#include "webservices/reply_reader.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

class SimProcessTest : public testing::Test {
 protected:
  // curl is set up before any client request in each test.
  void SetUp() override { ASSERT_TRUE(webservices::InitializeCurl()); }
};

TEST_F(SimProcessTest, ServesTheClientThroughItsSettingsFile) {
  SimProcess process;
  ASSERT_TRUE(process.Start());
  // Without options, Start writes its settings file to the default path the client reads.
  EXPECT_EQ(process.settings_file(), webservices::DefaultServiceEndpointsPath());
  const auto endpoints = webservices::LoadServiceEndpoints(process.settings_file());
  ASSERT_TRUE(endpoints.has_value());
  const std::string url = endpoints->Url(webservices::kDataServiceUrl);
  ASSERT_FALSE(url.empty());

  ScriptedReply reply;
  reply.body = R"({"resultCode":"1","result":{"version":7}})";
  // The scripted reply answers the data service's next request; the client reads resultCode and
  // hands result to the callback.
  ASSERT_TRUE(process.Script(webservices::kDataServiceUrl, reply));
  std::int64_t version = 0;
  // The body holds non-ASCII bytes, & and %, which must reach the record exactly as sent.
  const std::string body = "JsonData={\"code\":10002,\"name\":\"\xC4\xE3&%\"}";
  const int result = webservices::ClientRequest::RequestWithResultCode(
      url, body,
      [&](const Json::Value& data) {
        version = webservices::ReadNumber(data, "version");
        return webservices::ClientRequest::ResponseResult::Success;
      },
      webservices::ClientRequest::DefaultError, webservices::ClientRequest::DefaultFailure);
  // RequestWithResultCode returns the reply's resultCode, 1 here, once the callback reports
  // Success.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(version, 7);

  const auto requests = process.Requests();
  ASSERT_TRUE(requests.has_value());
  ASSERT_EQ(requests->size(), 1u);
  EXPECT_EQ((*requests)[0].service, "data");
  EXPECT_EQ((*requests)[0].target, "/data.ashx");
  EXPECT_EQ((*requests)[0].body, body);
  // Recorded requests keep their headers, so the client's User-Agent can be checked.
  EXPECT_EQ((*requests)[0].HeaderValue("User-Agent"), "libcurl-agent/1.0");

  // After ClearRequests the record is present but empty.
  EXPECT_TRUE(process.ClearRequests());
  EXPECT_TRUE(process.Requests()->empty());
  EXPECT_EQ(process.Stop(), 0);
}

TEST_F(SimProcessTest, ScriptedDropsReachTheClientAsFailures) {
  SimProcess process;
  ASSERT_TRUE(process.Start());
  const auto endpoints = webservices::LoadServiceEndpoints(process.settings_file());
  ASSERT_TRUE(endpoints.has_value());
  ScriptedReply drop;
  drop.delivery = Delivery::DropConnection;
  // Always keeps the drop in force for every request, not just the next one.
  drop.use = ScriptUse::Always;
  ASSERT_TRUE(process.Script(webservices::kAccountServiceUrl, drop));
  webservices::HttpClient client;
  // HttpClient::Post gives an empty string when every attempt is dropped.
  EXPECT_EQ(client.Post(endpoints->Url(webservices::kAccountServiceUrl).c_str(), "x"), "");
  const auto requests = process.Requests();
  ASSERT_TRUE(requests.has_value());
  // One Post call leaves three recorded requests, so this count pins how often the client sends
  // again after a drop.
  EXPECT_EQ(requests->size(), 3u);
  EXPECT_TRUE(process.ClearScripts());
}

TEST_F(SimProcessTest, ServesHttpsToAClientThatTrustsItsCertificate) {
  SimProcess process;
  SimProcessOptions options;
  options.tls = true;
  // With tls the program serves HTTPS and puts its certificate authority file in the settings file
  // it writes at this path.
  options.settings_file = std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "https" / "services.json";
  ASSERT_TRUE(process.Start(options));
  EXPECT_EQ(process.settings_file(), options.settings_file);
  const auto endpoints = webservices::LoadServiceEndpoints(options.settings_file);
  ASSERT_TRUE(endpoints.has_value());
  ASSERT_FALSE(endpoints->trusted_ca_file.empty());
  ScriptedReply reply;
  reply.body = "secure";
  ASSERT_TRUE(process.Script(webservices::kShopServiceUrl, reply));
  webservices::TransferSettings settings;
  // The client is given the CA file from the settings, so a "secure" reply shows the TLS handshake
  // succeeded against it.
  settings.trusted_ca_file = endpoints->trusted_ca_file;
  webservices::HttpClient client(settings);
  EXPECT_EQ(client.Post(endpoints->Url(webservices::kShopServiceUrl).c_str(), "type=002&param=7"),
            "secure");
}

TEST_F(SimProcessTest, AppendsEveryRequestToTheRecordFile) {
  const std::filesystem::path record_file =
      std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "requests.jsonl";
  SimProcess process;
  SimProcessOptions options;
  // --record-file makes the program append one JSON line per request to that file.
  options.extra_arguments = {"--record-file", record_file.string()};
  ASSERT_TRUE(process.Start(options));
  const auto endpoints = webservices::LoadServiceEndpoints(process.settings_file());
  ASSERT_TRUE(endpoints.has_value());
  webservices::HttpClient client;
  client.Post(endpoints->Url(webservices::kStatisticsServiceUrl).c_str(), "action=start&JsonData={}");
  client.Post(endpoints->Url(webservices::kPointsServiceUrl).c_str(), "type=001&param=42");
  // Stopped first so the program has finished writing before the file is read.
  EXPECT_EQ(process.Stop(), 0);

  std::ifstream file(record_file);
  std::vector<std::string> bodies;
  for (std::string line; std::getline(file, line);) {
    Json::Value value;
    ASSERT_TRUE(webservices::ParseReply(line, value));
    // Each line turns back into a recorded request, in arrival order.
    const auto record = RecordFromJson(value);
    ASSERT_TRUE(record.has_value());
    bodies.push_back(record->service + " " + record->body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"statistics action=start&JsonData={}",
                                              "points type=001&param=42"}));
}

TEST_F(SimProcessTest, StopEndsTheProgram) {
  SimProcess process;
  ASSERT_TRUE(process.Start());
  const pid_t pid = process.pid();
  ASSERT_GT(pid, 0);
  // kill with signal 0 sends nothing and only tests whether the pid exists.
  EXPECT_EQ(::kill(pid, 0), 0);
  EXPECT_EQ(process.Stop(), 0);
  // A reaped pid no longer exists, so Stop also waited for the program; a second Stop returns -1.
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(process.Stop(), -1);
}

// Whether a process is gone (or a zombie that nobody reaps).
bool Gone(pid_t pid) {
  // The stat file is absent once the process is reaped; the state letter follows the last ) and a
  // space, because the command name in parentheses may itself hold ) or spaces.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const std::size_t state_at = line.rfind(')');
  // Z marks a zombie: exited but not reaped.
  return state_at != std::string::npos && line.substr(state_at + 2, 1) == "Z";
}

TEST_F(SimProcessTest, TheProgramEndsWhenItsParentEndsWithoutStoppingIt) {
  // The pipe carries the program's pid from the forked parent back to the test.
  int pid_pipe[2];
  ASSERT_EQ(::pipe(pid_pipe), 0);
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {  // the short-lived parent: starts the program and ends at once
    ::close(pid_pipe[0]);
    auto* process = new SimProcess;  // never destroyed: no Stop()
    // -1 is sent if Start fails, which ASSERT_GT catches; _exit then ends the parent without
    // destructors or atexit handlers, so nothing stops the program.
    const pid_t pid = process->Start() ? process->pid() : -1;
    ::write(pid_pipe[1], &pid, sizeof pid);
    ::_exit(0);
  }
  ::close(pid_pipe[1]);
  pid_t pid = -1;
  // Blocks until the forked parent has written the pid.
  ASSERT_EQ(::read(pid_pipe[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
  ::close(pid_pipe[0]);
  ::waitpid(parent, nullptr, 0);
  ASSERT_GT(pid, 0);
  // The program has 10 s to notice that its parent ended; reparented, it may linger as a zombie
  // nobody reaps, which Gone counts as ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Gone(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Gone(pid));
  // Killed if still alive so a failed run leaves no program behind.
  if (!Gone(pid)) ::kill(pid, SIGKILL);
}

TEST_F(SimProcessTest, StartFailsWithoutTheProgram) {
  SimProcess process;
  SimProcessOptions options;
  // Start fails when the executable cannot be run, and pid stays -1.
  options.executable = "/nonexistent/platform-sim";
  EXPECT_FALSE(process.Start(options));
  EXPECT_EQ(process.pid(), -1);
}

}  // namespace
}  // namespace platform_sim
