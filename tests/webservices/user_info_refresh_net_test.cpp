// Refreshing the signed-in user's record against the simulator: the five requests in order,
// what each fills, and what a failed step leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/webservices/simulated_services.h"
#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "webservices/account_requests.h"
#include "webservices/service_settings.h"
#include "webservices/user_record.h"

namespace webservices {
namespace {

using User = ClientRequest::UserBasicDataResponse;

// The cellphone of the simulated account.
constexpr const char* kPhone = "13800000000";

class UserInfoRefreshTest : public SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    if (HasFatalFailure()) return;
    accounts_ = sim_.Family<platform_sim::AccountFamily>();
    centre_ = sim_.Family<platform_sim::UserCentreFamily>();
    ASSERT_NE(accounts_, nullptr);
    ASSERT_NE(centre_, nullptr);
  }

  // Signs a user in whose level is 7 and whose other data differ from the record's defaults.
  User SignedInUser() {
    platform_sim::SimAccount account;
    account.cellphone = kPhone;
    // The account stores the digest from Md5Hex, and Login is given that same digest.
    account.password_digest = Md5Hex("secret");
    // The value the refresh's 10014 request is expected to read back.
    account.code10014 = 3600;
    accounts_->AddAccount(account);
    // Level 7 maps to the experience range 700 to 899.
    accounts_->SetLevelExperience(7, 700, 899);
    User user;
    EXPECT_EQ(ClientRequest::Login(kPhone, account.password_digest, user), 1);
    platform_sim::UserCentreUser centre_user;
    // The centre user is keyed by the login reply's encoded id and password, so the refresh's
    // centre requests match it.
    centre_user.user_id = user.userIdEncoded;
    centre_user.password = user.password;
    centre_user.points = 250;
    centre_user.level = 7;
    centre_user.vip_type = 0;
    centre_user.addresses = {"北京市海淀区 1 号", "上海市 2 号"};
    centre_->AddUser(centre_user);
    // Clears the login traffic, so only the refresh's requests are recorded.
    sim_.ClearRequests();
    return user;
  }

  platform_sim::AccountFamily* accounts_ = nullptr;
  platform_sim::UserCentreFamily* centre_ = nullptr;
};

TEST_F(UserInfoRefreshTest, FillsTheRecordWithFiveRequestsInOrder) {
  User user = SignedInUser();
  ASSERT_FALSE(user.userIdEncoded.empty());
  // A stale address shows that the refresh replaces the list.
  user.addresses = {"old"};
  const std::string id = user.userIdEncoded;

  ClientRequest::RefreshUserInfo(user);

  EXPECT_EQ(user.points, 250);
  EXPECT_EQ(user.level, 7);
  EXPECT_EQ(user.vip, 1);
  EXPECT_EQ(user.code10014, 3600);
  EXPECT_EQ(user.addresses, (std::vector<std::string>{"北京市海淀区 1 号", "上海市 2 号"}));
  EXPECT_EQ(user.experienceMin, 700);
  EXPECT_EQ(user.experienceMax, 899);

  std::vector<std::string> bodies;
  for (const auto& request : sim_.Requests()) bodies.push_back(request.body);
  // Order is points, level, code 10014, addresses, then the experience range, which uses the level
  // the second request filled in.
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        "type=001&param=" + id,
                        R"(requestCode=001034&data={"userid":")" + id + R"("})",
                        R"(JsonData={"code":"10014","userid":")" + id + R"("})",
                        R"(requestCode=001038&data={"userid":")" + id + R"(","password":")" +
                            user.password + R"("})",
                        R"(requestCode=001039&data={"level":7})",
                    }));
}

TEST_F(UserInfoRefreshTest, FailedStepsLeaveWhatTheirRequestsGiveOnFailure) {
  User user = SignedInUser();
  user.points = 5;
  user.level = 3;
  user.vip = 1;
  user.code10014 = 9;
  user.addresses = {"old"};
  user.experienceMin = 300;
  user.experienceMax = 399;
  // Points, account and data services give no reply, and the account service also carries the
  // range request.
  Drop(kPointsServiceUrl);
  Drop(kAccountServiceUrl);
  Drop(kDataServiceUrl);

  ClientRequest::RefreshUserInfo(user);

  EXPECT_EQ(user.points, 0);
  EXPECT_EQ(user.level, 3);  // the level request leaves level and VIP flag as they were
  EXPECT_EQ(user.vip, 1);
  EXPECT_EQ(user.code10014, 0);
  EXPECT_TRUE(user.addresses.empty());
  // 1 and 2 are what the range request leaves without a reply.
  EXPECT_EQ(user.experienceMin, 1);
  EXPECT_EQ(user.experienceMax, 2);
  // Every step was still tried, the range for the level the record holds.
  const auto requests = sim_.Requests();
  ASSERT_FALSE(requests.empty());
  // The range request still went out, carrying the unchanged level 3.
  EXPECT_EQ(requests.back().body, R"(requestCode=001039&data={"level":3})");
}

TEST_F(UserInfoRefreshTest, UnknownUserGetsTheRejectionValues) {
  User user = SignedInUser();
  // An id the simulator does not know, while the password stays valid.
  user.userIdEncoded = "nobody";
  user.points = 5;
  user.code10014 = 9;
  user.addresses = {"old"};

  ClientRequest::RefreshUserInfo(user);

  EXPECT_EQ(user.points, 0);
  EXPECT_EQ(user.code10014, 0);
  EXPECT_TRUE(user.addresses.empty());
}

}  // namespace
}  // namespace webservices
