// The platform-sim program's log file: a line for every request (its listener, method, path
// without secret values, status and time) and for every verification code sent; a second
// simulator refused for the same root leaves the running one's log alone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/wait_until.h"
#include "tools/platform-sim/request_log.h"
#include "tools/platform-sim/sim_process.h"
#include "webservices/service_endpoints.h"

namespace platform_sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so polling
// can begin before the file exists.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SimLog : public testing::Test {
 protected:
  // The log path the program is given through --log-file in Options().
  fs::path log_ = fs::path(std::getenv("PARVOLO_ROOT")) / "logs" / "platform-sim.log";

  SimProcessOptions Options() const {
    SimProcessOptions options;
    options.extra_arguments = {"--log-file", log_.string()};
    return options;
  }
  // The address of a setting of the running simulator, split into host and path.
  static std::pair<std::string, std::string> Split(const std::string& url) {
    const std::size_t path = url.find('/', url.find("//") + 2);
    return {url.substr(0, path), url.substr(path)};
  }
  static std::string Setting(const char* name) {
    // Read from the default settings file, which the running simulator writes, so the address
    // carries its real port.
    return webservices::LoadServiceEndpoints(webservices::DefaultServiceEndpointsPath())->Url(name);
  }
  bool LogHas(const std::string& text) const {
    // Re-reads the whole log until the text appears or 10 s pass, since a line may land after the
    // reply has arrived.
    return test_support::WaitUntil([&] { return Read(log_).find(text) != std::string::npos; }, 10s);
  }
};

TEST(RequestLogTest, SecretQueryValuesAreLeftOutAndTheLineIsOneLine) {
  const struct {
    const char* target;
    const char* shown;
  } cases[] = {
      {"/LayerLogin/BoxLoginInfo.aspx?msg=u%401&pwd=0123abcd", "/LayerLogin/BoxLoginInfo.aspx?msg=u%401&pwd=***"},
      {"/a?Token=x&name=y&Password=z&validatecode=1", "/a?Token=***&name=y&Password=***&validatecode=***"},
      {"/plain.html", "/plain.html"},
      {"/b?pwd", "/b?pwd"},
      {"/c?x=1&&pwd=", "/c?x=1&&pwd=***"},
  };
  // The values of pwd, Token, Password and validatecode become ***, even when empty, while a bare
  // name with no = is left as it is.
  for (const auto& c : cases) EXPECT_EQ(TargetWithoutSecrets(c.target), c.shown) << c.target;
  // A newline in the path becomes ? so each request stays one line, and 1500 µs prints as 1.5 ms.
  EXPECT_EQ(RequestLogLine("sites", "GET", "/p?q=\n1", "404", std::chrono::microseconds(1500)),
            "sites GET /p?q=?1 -> 404 in 1.5 ms");
  // A 5000-character path is cut so the whole line stays within 340 characters.
  EXPECT_LE(RequestLogLine("sites", "GET", "/" + std::string(5000, 'a'), "200", {}).size(), 340u);
}

TEST_F(SimLog, EveryRequestAndEveryVerificationCodeHasItsLine) {
  SimProcess process;
  ASSERT_TRUE(process.Start(Options()));
  EXPECT_TRUE(LogHas("platform-sim: ready, sites on http://127.0.0.1:"));

  const auto [login_host, login_path] = Split(Setting("WebLoginPageUrl"));
  httplib::Client sites(login_host);
  // The full password must show up only as *** in the log, which the check after the registration
  // confirms.
  auto page = sites.Get(login_path + "?msg=player&pwd=0123456789abcdef");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(sites.Get("/no-such-page.html")->status, 404);
  EXPECT_TRUE(LogHas("sites GET /LayerLogin/BoxLoginInfo.aspx?msg=player&pwd=*** -> 200 in "));
  EXPECT_TRUE(LogHas("sites GET /no-such-page.html -> 404 in "));

  // A registration's code, as a phone would get it.
  const auto [account_host, account_path] = Split(Setting("AccountServiceUrl"));
  httplib::Client accounts(account_host);
  // A registration for a phone; the simulator writes the code it would text into its log.
  auto sent = accounts.Post(account_path, R"(requestCode=001001&data={"phone":"13800001234","type":"1"})",
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->body.find("验证码已发送"), std::string::npos) << sent->body;
  // Matched whole, trailing newline included, so the code gets a line of its own.
  EXPECT_TRUE(LogHas("platform-sim: verification code 246801 for 13800001234 (the text message sent to that phone)\n"));
  EXPECT_TRUE(LogHas("account POST " + account_path + " -> 200 in "));
  EXPECT_EQ(Read(log_).find("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(process.Stop(), 0);
}

TEST_F(SimLog, ARefusedSecondSimulatorLeavesTheRunningOnesLogAlone) {
  fs::create_directories(log_.parent_path());
  // An earlier log is planted so that the first start can be seen moving it to .1.
  std::ofstream(log_) << "an earlier run\n";
  SimProcess first;
  ASSERT_TRUE(first.Start(Options()));
  // Starting renames the existing log to .1 before writing a fresh one.
  EXPECT_EQ(Read(fs::path(log_.string() + ".1")), "an earlier run\n");
  ASSERT_TRUE(LogHas("platform-sim: ready"));
  const std::string before = Read(log_);

  SimProcessOptions second_options = Options();
  // A short ready timeout, so the refused start gives up quickly.
  second_options.ready_timeout = 10s;
  SimProcess second;
  EXPECT_FALSE(second.Start(second_options));
  // The refused start neither rotates again nor writes, so both .1 and the live log stay as they
  // were.
  EXPECT_EQ(Read(fs::path(log_.string() + ".1")), "an earlier run\n");
  EXPECT_EQ(Read(log_), before);
  // The first still writes to its log.
  const auto [host, path] = Split(Setting("WebLoginPageUrl"));
  // A request after the refusal shows the first simulator still appending to its log.
  ASSERT_TRUE(httplib::Client(host).Get("/after.html"));
  EXPECT_TRUE(LogHas("sites GET /after.html -> 404 in "));
  EXPECT_EQ(first.Stop(), 0);
}

}  // namespace
}  // namespace platform_sim
