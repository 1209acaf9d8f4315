// What makes a second run of the simulator in the same root work like the first: fixed
// ports (and a clear refusal when one is taken), one simulator per root, kept accounts and messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win/paths.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/account_store.h"
#include "tools/platform-sim/account_users.h"
#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/message_store.h"
#include "tools/platform-sim/sim_process.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_urls.h"
#include "webservices/user_centre_requests.h"

namespace platform_sim {
namespace {
namespace fs = std::filesystem;

// A socket bound to 127.0.0.1:port, or -1 when the port is taken.
int BindPort(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The lowest port the kernel hands out to sockets bound to port 0 or connecting: ports below it
// are taken only by explicit binds, so the other tests running beside this one never land there.
int EphemeralPortsFrom() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 32768;
  range >> low;
  return low;
}

// The first of kSimulatorPortCount ports below the ephemeral range that are free just now.
int FreePortRun() {
  const int below = EphemeralPortsFrom() - kSimulatorPortCount;
  if (below <= 10000) return 0;
  std::mt19937 random(static_cast<unsigned>(::getpid()) * 7919u +
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int first = 10000 + static_cast<int>(random() % static_cast<unsigned>(below - 10000));
    bool free = true;
    for (int port = first; free && port < first + kSimulatorPortCount; ++port) {
      const int fd = BindPort(port);
      free = fd >= 0;
      if (fd >= 0) ::close(fd);
    }
    if (free) return first;
  }
  return 0;
}

TEST(SimulatorPortsTest, FixedPortsAreTheSameAtEveryStartAndATakenOneIsNamed) {
  const int first = FreePortRun();
  ASSERT_NE(first, 0);
  SimulatorOptions options;
  options.admin = true;
  options.first_port = first;
  std::string settings;
  {
    Simulator simulator;
    ASSERT_TRUE(simulator.Start(options)) << simulator.error();
    EXPECT_EQ(simulator.Port("account"), first);
    EXPECT_EQ(simulator.PackageUrl(), "http://127.0.0.1:" + std::to_string(first + 12) + "/");
    EXPECT_EQ(simulator.Smtp()->port(), first + 13);
    EXPECT_EQ(simulator.AdminUrl(), "http://127.0.0.1:" + std::to_string(first + 14));
    settings = simulator.SettingsJson();
  }
  {
    Simulator again;
    ASSERT_TRUE(again.Start(options)) << again.error();
    EXPECT_EQ(again.SettingsJson(), settings);  // the client's addresses still hold
  }
  const int taken = BindPort(first + 12);
  ASSERT_GE(taken, 0);
  Simulator refused;
  EXPECT_FALSE(refused.Start(options));
  EXPECT_EQ(refused.error(), "127.0.0.1:" + std::to_string(first + 12) + " (packages) is taken");
  EXPECT_EQ(refused.Port("account"), -1);  // nothing left running
  ::close(taken);
}

TEST(SimulatorRootTest, ASecondSimulatorInTheSameRootIsRefusedAndTheFirstKeepsItsSettings) {
  SimProcess first;
  ASSERT_TRUE(first.Start());
  const std::string settings = test_support::ReadBytes(first.settings_file());
  ASSERT_FALSE(settings.empty());

  const fs::path output = test_support::TestOwnFolder() / "second";
  test_support::StartedProgram second(SimProcess::DefaultExecutable(), {}, {}, output);
  EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 3);
  EXPECT_NE(second.Errors().find("another simulator is running in"), std::string::npos)
      << second.Errors();
  EXPECT_NE(second.Errors().find("(process " + std::to_string(first.pid()) + ")"), std::string::npos);
  EXPECT_EQ(test_support::ReadBytes(first.settings_file()), settings);
  EXPECT_EQ(first.Stop(), 0);

  // Once the first has gone, a simulator starts there again.
  SimProcess third;
  EXPECT_TRUE(third.Start());
}

TEST(AccountStoreTest, AccountsComeBackWithTheirIdsAndNewOnesGetFreshIds) {
  const fs::path file = test_support::TestOwnFolder() / "accounts.json";
  std::string registered_id;
  {
    AccountFamily accounts;
    accounts.AddAccount({.cellphone = "13800138000", .password_digest = "aa"});
    SimAccount other;
    other.email = "new@parvolo.test";
    other.password_digest = "bb";
    other.nickname = "新用户";
    other.exp = 42;
    other.verified_machines = {"machine-1"};
    registered_id = accounts.AddAccount(other);
    ASSERT_TRUE(SaveAccounts(accounts, file));
  }
  AccountFamily restored;
  restored.AddAccount({.cellphone = "13800138000", .password_digest = "aa"});  // the demo's
  std::string error;
  ASSERT_TRUE(LoadAccounts(restored, file, error)) << error;
  const std::optional<SimAccount> back = restored.FindAccount("new@parvolo.test");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->user_id, registered_id);
  EXPECT_EQ(back->nickname, "新用户");
  EXPECT_EQ(back->exp, 42);
  EXPECT_EQ(back->verified_machines.count("machine-1"), 1u);
  EXPECT_EQ(restored.Accounts().size(), 2u);
  const std::string fresh = restored.AddAccount({.cellphone = "13900139000"});
  EXPECT_NE(fresh, registered_id);
  EXPECT_NE(fresh, restored.FindAccount("13800138000")->user_id);

  AccountFamily untouched;
  EXPECT_TRUE(LoadAccounts(untouched, file.parent_path() / "missing.json", error));
  test_support::WriteBytes(file, "{not json");
  EXPECT_FALSE(LoadAccounts(untouched, file, error));
  EXPECT_NE(error.find("accounts.json"), std::string::npos);
  EXPECT_TRUE(untouched.Accounts().empty());
}

// The client's requests go to the simulator of `process`.
bool UseServicesOf(const SimProcess& process) {
  const auto endpoints = webservices::LoadServiceEndpoints(process.settings_file());
  if (!endpoints || !webservices::InitializeCurl()) return false;
  webservices::SetServiceEndpoints(*endpoints);
  return true;
}

std::vector<int> MessageIds(const std::string& user, int read_flag) {
  std::vector<webservices::ServiceMessage> messages;
  webservices::GetServiceMessages(user, 0, 20, read_flag, messages);
  std::vector<int> ids;
  for (const auto& message : messages) ids.push_back(message.bmId);
  return ids;
}

// The demo user's messages as the client left them come back after a restart: a deleted one
// stays deleted, a read one stays read.
TEST(MessageStoreTest, AMessageDeletedThroughTheClientStaysDeletedWhenTheSimulatorStartsAgain) {
  SimProcessOptions options;
  options.extra_arguments = {"--demo"};
  const std::string user = "100001";  // the demo's first account, 13800138000
  {
    SimProcess first;
    ASSERT_TRUE(first.Start(options));
    ASSERT_TRUE(UseServicesOf(first));
    std::vector<webservices::ServiceMessage> unread;
    ASSERT_EQ(webservices::GetServiceMessages(user, 0, 20, 0, unread), 5);
    EXPECT_EQ(webservices::DeleteServiceMessage(user, unread[1]), 1);
    webservices::MarkServiceMessagesRead(user, {unread[0]});
    EXPECT_EQ(MessageIds(user, 0), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(first.Stop(), 0);
  }
  EXPECT_TRUE(fs::exists(win::ParvoloRoot() / "platform-sim" / "messages.json"));
  SimProcess second;
  ASSERT_TRUE(second.Start(options));
  ASSERT_TRUE(UseServicesOf(second));
  EXPECT_EQ(MessageIds(user, 0), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(MessageIds(user, 1), (std::vector<int>{1}));
  std::vector<webservices::ServiceMessage> read;
  webservices::GetServiceMessages(user, 0, 20, 1, read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].pform, L"KF");
  EXPECT_EQ(read[0].question, L"下载速度很慢怎么办？");
  // The other demo account, which had none, still has none.
  EXPECT_TRUE(MessageIds("100002", 0).empty());
  EXPECT_EQ(second.Stop(), 0);
  webservices::SetServiceEndpoints({});
}

TEST(MessageStoreTest, AMissingFileChangesNothingAndABrokenOneIsNamed) {
  UserCentreFamily users;
  UserCentreUser user;
  user.user_id = "100001";
  user.messages = NumberedMessages(2);
  users.AddUser(user);
  std::string error;
  const fs::path file = test_support::TestOwnFolder() / "messages.json";
  EXPECT_TRUE(LoadMessages(users, file, error));
  EXPECT_EQ(users.User("100001")->messages.size(), 2u);
  test_support::WriteBytes(file, "{not json");
  EXPECT_FALSE(LoadMessages(users, file, error));
  EXPECT_NE(error.find("messages.json"), std::string::npos);
  EXPECT_EQ(users.User("100001")->messages.size(), 2u);
  // A kept list for a user the simulator no longer has is skipped; an emptied list is kept.
  test_support::WriteBytes(file, R"({"users":[{"user_id":"100009","messages":[{"bm_id":7}]},)"
                                 R"({"user_id":"100001","messages":[]}]})");
  EXPECT_TRUE(LoadMessages(users, file, error));
  EXPECT_TRUE(users.User("100001")->messages.empty());
  EXPECT_FALSE(users.User("100009").has_value());
}

}  // namespace
}  // namespace platform_sim
