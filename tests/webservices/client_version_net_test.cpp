// The client-version request and the update check against the simulator's data service.
// This program carries the version resource 2.0.0.0.
#include "webservices/client_version.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_version.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/client_version_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

class ClientVersionTest : public testing::Test {
 protected:
  // SetNewestClient on versions_ decides what the data service answers to the client-version
  // request.
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    versions_ = simulator_.Family<platform_sim::ClientVersionFamily>();
    ASSERT_NE(versions_, nullptr);
  }

  void Reply(std::string body) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    ASSERT_TRUE(simulator_.Script(kDataServiceUrl, reply));
  }

  // The version resource of this test program is what each offered version is compared against.
  const std::wstring self_ = L"webservices_client_version_net_test.exe";
  platform_sim::Simulator simulator_;
  platform_sim::ClientVersionFamily* versions_ = nullptr;
};

// One request goes out, with code 10010 written as a JSON string inside JsonData; the version
// comes back as a wide string.
TEST_F(ClientVersionTest, ReadsTheNewestClient) {
  versions_->SetNewestClient("2.1.0.3", "http://127.0.0.1/Setup 2.exe");
  const NewClientInfo info = ClientRequest::GetNewClientInfo();
  EXPECT_EQ(info.found, 1);
  EXPECT_EQ(info.version, L"2.1.0.3");
  EXPECT_EQ(info.downloadUrl, "http://127.0.0.1/Setup 2.exe");
  const auto requests = simulator_.RequestsTo(kDataServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"(JsonData={"code":"10010"})");
}

TEST_F(ClientVersionTest, NewerThanTheFilesVersion) {
  ASSERT_EQ(foundation::GetFileVersion(self_), L"2.0.0.0");
  struct Case {
    const char* offered;
    bool newer;
  } cases[] = {{"2.0.0.1", true}, {"2.0.0.0", false}, {"2.0.0", false}, {"1.9.9.9", false},
               {"2.0.0.10", true}, {"2.0.0.1b", false}, {"", false}};
  for (const Case& c : cases) {
    versions_->SetNewestClient(c.offered, "http://127.0.0.1/s.exe");
    NewClientInfo info;
    EXPECT_EQ(info.IsNewerThanFile(self_), c.newer) << c.offered;
    EXPECT_EQ(info.found, 1) << c.offered;
    EXPECT_EQ(info.downloadUrl, "http://127.0.0.1/s.exe");
  }
}

// A rejected code, a null result, non-JSON text and an array root all leave found at 0 and clear a
// version set beforehand.
TEST_F(ClientVersionTest, RejectedOrMissingRepliesAreNotNewer) {
  for (const char* reply : {R"({"resultCode":0,"result":{"NC_NewClient":"9.0"}})",
                            R"({"resultCode":1,"result":null})", "garbage", "[]"}) {
    Reply(reply);
    NewClientInfo info;
    info.version = L"old";
    EXPECT_FALSE(info.IsNewerThanFile(self_)) << reply;
    EXPECT_EQ(info.found, 0) << reply;
    EXPECT_EQ(info.version, L"") << reply;
  }
  // A version member that is no text reads as empty: never newer.
  Reply(R"({"resultCode":"1","result":{"NC_NewClient":3000,"NC_HttpDownLoadUrl":7}})");
  // The request still succeeded, so found is 1, but the numeric URL reads as empty.
  NewClientInfo info;
  EXPECT_FALSE(info.IsNewerThanFile(self_));
  EXPECT_EQ(info.found, 1);
  EXPECT_EQ(info.downloadUrl, "");
}

TEST_F(ClientVersionTest, NoReplyIsNotNewer) {
  platform_sim::ScriptedReply drop;
  drop.delivery = platform_sim::Delivery::DropConnection;
  // Always makes every attempt fail, so a retry cannot reach a scripted success.
  drop.use = platform_sim::ScriptUse::Always;
  ASSERT_TRUE(simulator_.Script(kDataServiceUrl, drop));
  NewClientInfo info;
  EXPECT_FALSE(info.IsNewerThanFile(self_));
  EXPECT_EQ(info.found, 0);
}

// A file with no version resource is older than any offered version, even 0.0.0.1.
TEST_F(ClientVersionTest, AFileWithoutVersionCountsAsOldest) {
  versions_->SetNewestClient("0.0.0.1", "u");
  NewClientInfo info;
  EXPECT_TRUE(info.IsNewerThanFile(L"C:\\no such program.exe"));
}

}  // namespace
}  // namespace webservices
