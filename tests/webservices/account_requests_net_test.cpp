// The account requests against the simulator's account service: the exact bodies, the
// outcomes of each reply, and user text that must not add or change fields.
#include "webservices/account_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/hardware_ids.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using User = ClientRequest::UserBasicDataResponse;
using platform_sim::AccountFamily;
using platform_sim::SimAccount;

constexpr const char* kPhone = "13800000000";
constexpr const char* kEmail = "player@example.com";

class AccountRequestsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    accounts_ = simulator_.Family<AccountFamily>();
    ASSERT_NE(accounts_, nullptr);
    digest_ = Md5Hex("secret");
    SimAccount phone;
    phone.cellphone = kPhone;
    phone.password_digest = digest_;
    phone.nickname = "小明";
    phone.sex = "1";
    phone.user_type = 2;
    phone.exp = 250;
    phone.code10014 = 3600;
    phone_id_ = accounts_->AddAccount(phone);
    SimAccount email;
    email.email = kEmail;
    email.password_digest = digest_;
    email.user_id = "e 1+2";  // needs URL encoding
    accounts_->AddAccount(email);
  }

  std::string LastBody(std::string_view setting = kAccountServiceUrl) const {
    const auto requests = simulator_.RequestsTo(setting);
    return requests.empty() ? std::string("<none>") : requests.back().body;
  }
  std::size_t RequestCount() const { return simulator_.RequestsTo(kAccountServiceUrl).size(); }

  void Reply(std::string body) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    ASSERT_TRUE(simulator_.Script(kAccountServiceUrl, reply));
  }
  void NoReply(std::string_view setting = kAccountServiceUrl) {
    platform_sim::ScriptedReply drop;
    drop.delivery = platform_sim::Delivery::DropConnection;
    drop.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(simulator_.Script(setting, drop));
  }

  platform_sim::Simulator simulator_;
  AccountFamily* accounts_ = nullptr;
  std::string digest_;
  std::string phone_id_;
  const std::string mcode_ = foundation::GetMachineCode();
};

// ---- exact bodies ----

TEST_F(AccountRequestsTest, LoginBody) {
  User user;
  ClientRequest::Login(kEmail, digest_, user);
  // An e-mail account still goes under "phone".
  EXPECT_EQ(LastBody(), R"(requestCode=001030&data={"phone":"player@example.com","password":")" +
                            digest_ + R"(","mcode":")" + mcode_ + R"("})");
}

TEST_F(AccountRequestsTest, LoginWithVerifyCodeBody) {
  User user;
  ClientRequest::LoginWithVerifyCode(kPhone, digest_, "123456", user);
  EXPECT_EQ(LastBody(), R"(requestCode=001031&data={"phone":"13800000000","password":")" + digest_ +
                            R"(","mcode":")" + mcode_ + R"(","code":"123456"})");
}

TEST_F(AccountRequestsTest, CodeRequestBodies) {
  ClientRequest::SendRegisterCode("new@example.com");
  EXPECT_EQ(LastBody(), "requestCode=001010&data={email:new@example.com,type:1}");
  ClientRequest::SendRegisterCode("13900000000");
  EXPECT_EQ(LastBody(), "requestCode=001001&data={phone:13900000000,type:1}");
  ClientRequest::SendLoginVerifyCode(kEmail);
  EXPECT_EQ(LastBody(), R"(requestCode=001033&data={"email":"player@example.com","type":"1"})");
  ClientRequest::SendLoginVerifyCode(kPhone);
  EXPECT_EQ(LastBody(), R"(requestCode=001001&data={"phone":"13800000000","type":"1"})");
}

TEST_F(AccountRequestsTest, RegisterBodies) {
  std::wstring message;
  ClientRequest::RegisterAccount("new@example.com", "pw", "246801", 1, message);
  EXPECT_EQ(LastBody(), "requestCode=001009&data={email:new@example.com,password:" + Md5Hex("pw") +
                            ",validatecode:246801,type:1}");
  ClientRequest::RegisterAccount("13900000000", "pw", "246801", 2, message);
  EXPECT_EQ(LastBody(), "requestCode=001003&data={phone:13900000000,password:" + Md5Hex("pw") +
                            ",validatecode:246801,type:2}");
}

TEST_F(AccountRequestsTest, NicknameBodyEncodesTheUserId) {
  AccountMessageReply reply;
  ClientRequest::UpdateNickname("e 1+2", digest_, "Nick", reply);
  EXPECT_EQ(LastBody(), "requestCode=001013&data={userid:e+1%2B2,password:" + digest_ +
                            ",usernickname:Nick}");
  EXPECT_EQ(reply.code, AccountFamily::kOk);
  EXPECT_EQ(accounts_->FindAccount(kEmail)->nickname, "Nick");
}

TEST_F(AccountRequestsTest, LevelAndCode10014Bodies) {
  ClientRequest::GetLevelExperience(0);
  EXPECT_EQ(LastBody(), R"(requestCode=001039&data={"level":0})");
  ClientRequest::QueryCode10014(phone_id_);
  EXPECT_EQ(LastBody(kDataServiceUrl), R"(JsonData={"code":"10014","userid":")" + phone_id_ +
                                           R"("})");
}

TEST_F(AccountRequestsTest, AccountsThatAreNeitherKindAreRefusedWithoutARequest) {
  User user;
  std::wstring message;
  for (const char* account : {"16900000000", "name", "a\"b@example.com", "a@b.com&x=1", ""}) {
    EXPECT_EQ(ClientRequest::Login(account, digest_, user), 0);
    EXPECT_EQ(ClientRequest::LoginWithVerifyCode(account, digest_, "1", user), 2);
    EXPECT_EQ(ClientRequest::SendRegisterCode(account), 0);
    EXPECT_EQ(ClientRequest::SendLoginVerifyCode(account), 0);
    EXPECT_EQ(ClientRequest::RegisterAccount(account, "pw", "1", 1, message), 0);
  }
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(user.status, 0);
}

// ---- login outcomes ----

TEST_F(AccountRequestsTest, LoginSucceedsAndFillsTheRecord) {
  User user;
  user.loginName = "typed";
  EXPECT_EQ(ClientRequest::Login(kPhone, digest_, user), 1);
  EXPECT_EQ(user.status, 1);
  EXPECT_EQ(user.userId, phone_id_);
  EXPECT_EQ(user.userIdEncoded, phone_id_);
  EXPECT_EQ(user.password, digest_);
  EXPECT_EQ(user.cellphone, kPhone);
  EXPECT_EQ(user.nickname, "\xD0\xA1\xC3\xF7");
  EXPECT_EQ(user.sex, 2);
  EXPECT_EQ(user.userType, 2);
  EXPECT_EQ(user.exp, 250);
  EXPECT_EQ(user.loginName, "typed");

  User by_email;
  EXPECT_EQ(ClientRequest::Login(kEmail, digest_, by_email), 1);
  EXPECT_EQ(by_email.userId, "e 1+2");
  EXPECT_EQ(by_email.userIdEncoded, "e+1%2B2");
}

struct LoginCase {
  const char* name;
  std::string account;
  bool wrong_password;
  bool verify_machines;
  bool sending_fails;
  int result;
  int status;
};

class LoginOutcomeTest : public AccountRequestsTest,
                         public testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOutcomeTest, ReportsTheServiceCode) {
  const LoginCase& c = GetParam();
  for (const char* account : {kPhone, kEmail}) {
    SimAccount seeded = *accounts_->FindAccount(account);
    seeded.verify_new_machines = c.verify_machines;
    accounts_->AddAccount(seeded);
  }
  accounts_->SetCodeSendingFails(c.sending_fails);
  User user;
  user.userId = "kept";
  const std::string digest = c.wrong_password ? Md5Hex("wrong") : digest_;
  EXPECT_EQ(ClientRequest::Login(c.account, digest, user), c.result);
  EXPECT_EQ(user.status, c.status);
  if (c.result != 1) {
    EXPECT_EQ(user.userId, "kept");
  }
  EXPECT_EQ(user.password, c.result == 1 ? digest : "");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoginOutcomeTest,
    testing::Values(
        LoginCase{"Success", kPhone, false, false, false, 1, 1},
        LoginCase{"WrongPassword", kPhone, true, false, false, 0, AccountFamily::kWrongPassword},
        LoginCase{"UnknownUser", "13900000009", false, false, false, 0,
                  AccountFamily::kUnknownAccount},
        LoginCase{"PhoneCodeNeeded", kPhone, false, true, false, 0,
                  AccountFamily::kPhoneCodeNeeded},
        LoginCase{"EmailCodeNeeded", kEmail, false, true, false, 0,
                  AccountFamily::kEmailCodeNeeded},
        LoginCase{"CodeNotSent", kPhone, false, true, true, 0, AccountFamily::kPhoneCodeNotSent}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  const char* reply;
  int result;
  int status;
};

class LoginReplyShapeTest : public AccountRequestsTest,
                            public testing::WithParamInterface<MalformedCase> {};

TEST_P(LoginReplyShapeTest, NeverReportsASignInWithoutAUserRecord) {
  const MalformedCase& c = GetParam();
  Reply(c.reply);
  User user;
  user.status = 6;  // left from an earlier attempt
  EXPECT_EQ(ClientRequest::Login(kPhone, digest_, user), c.result);
  EXPECT_EQ(user.status, c.status);
  if (c.result != 1) {
    EXPECT_EQ(user.password, "");
  }

  Reply(c.reply);
  User coded;
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kPhone, digest_, "1", coded),
            c.result == 1 ? 1 : c.status);
  EXPECT_EQ(coded.status, c.result == 1 ? 1 : 0);  // the code login leaves status alone
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LoginReplyShapeTest,
    testing::Values(
        MalformedCase{"CodeAsText", R"({"responseCode":"1","data":{"user":{"Userid":"9"}}})", 1, 1},
        MalformedCase{"NoUserMember", R"({"responseCode":1,"data":{}})", 0, 0},
        MalformedCase{"UserNotAnObject", R"({"responseCode":1,"data":{"user":"9"}})", 0, 0},
        MalformedCase{"NullData", R"({"responseCode":1,"data":null})", 0, 0},
        MalformedCase{"NoData", R"({"responseCode":1})", 0, 0},
        MalformedCase{"NotJson", "<html>error</html>", 0, NoResponseCode},
        MalformedCase{"EmptyObject", "{}", 0, NoResponseCode},
        MalformedCase{"CodeIsReal", R"({"responseCode":1.0,"data":{"user":{}}})", 0, 0},
        MalformedCase{"OtherCode", R"({"responseCode":4,"data":{"user":{}}})", 0, 4}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(AccountRequestsTest, NoReplyGivesMinusOne) {
  NoReply();
  NoReply(kDataServiceUrl);
  User user;
  user.status = 6;
  std::wstring message = L"kept";
  AccountMessageReply reply{5, "kept"};
  EXPECT_EQ(ClientRequest::Login(kPhone, digest_, user), -1);
  EXPECT_EQ(user.status, 6);
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kPhone, digest_, "1", user), -1);
  EXPECT_EQ(ClientRequest::SendRegisterCode(kPhone), -1);
  EXPECT_EQ(ClientRequest::SendLoginVerifyCode(kPhone), -1);
  EXPECT_EQ(ClientRequest::RegisterAccount(kPhone, "pw", "1", 1, message), -1);
  EXPECT_EQ(message, L"kept");
  EXPECT_EQ(ClientRequest::UpdateNickname(phone_id_, digest_, "n", reply), -1);
  EXPECT_EQ(reply.message, "kept");
  EXPECT_EQ(ClientRequest::GetLevelExperience(3), std::make_pair(1, 2));
  EXPECT_EQ(ClientRequest::QueryCode10014(phone_id_), 0);
}

// ---- verification codes, registration, nickname, experience ----

TEST_F(AccountRequestsTest, NewMachineSignsInWithTheCodeTheServiceSent) {
  SimAccount seeded = *accounts_->FindAccount(kEmail);
  seeded.verify_new_machines = true;
  accounts_->AddAccount(seeded);

  User user;
  ASSERT_EQ(ClientRequest::Login(kEmail, digest_, user), 0);
  ASSERT_EQ(user.status, AccountFamily::kEmailCodeNeeded);
  EXPECT_EQ(ClientRequest::SendLoginVerifyCode(kEmail), 1);
  const std::string code = accounts_->PendingCode(kEmail);
  ASSERT_FALSE(code.empty());

  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kEmail, digest_, code + "0", user),
            AccountFamily::kWrongEmailCode);
  EXPECT_EQ(user.status, AccountFamily::kEmailCodeNeeded);
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kEmail, digest_, code, user), 1);
  EXPECT_EQ(user.status, 1);
  EXPECT_EQ(user.password, digest_);
  EXPECT_EQ(user.userId, "e 1+2");
  // The machine is known now.
  User again;
  EXPECT_EQ(ClientRequest::Login(kEmail, digest_, again), 1);
}

TEST_F(AccountRequestsTest, WrongPhoneCodeIsReportedAsSuch) {
  User user;
  EXPECT_EQ(ClientRequest::SendLoginVerifyCode(kPhone), 1);
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kPhone, digest_, "000000", user),
            AccountFamily::kWrongPhoneCode);
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode("13900000009", digest_, "000000", user),
            AccountFamily::kUnknownAccount);
  EXPECT_EQ(user.status, 0);
}

TEST_F(AccountRequestsTest, RegistersAndSignsIn) {
  const std::string account = "13700000001";
  std::wstring message;
  EXPECT_EQ(ClientRequest::SendRegisterCode(account), 1);
  const std::string code = accounts_->PendingCode(account);
  EXPECT_EQ(ClientRequest::RegisterAccount(account, "pa55", "999999", 1, message), 0);
  EXPECT_EQ(message, L"验证码不正确");
  EXPECT_EQ(ClientRequest::RegisterAccount(account, "pa55", code, 2, message), 1);
  EXPECT_EQ(ClientRequest::RegisterAccount(account, "pa55", code, 2, message), 0);
  EXPECT_EQ(message, L"账号已存在");
  EXPECT_EQ(ClientRequest::SendRegisterCode("new@example.com"), 1);
  EXPECT_EQ(ClientRequest::SendRegisterCode(kEmail), 0);  // taken

  User user;
  EXPECT_EQ(ClientRequest::Login(account, Md5Hex("pa55"), user), 1);
  EXPECT_EQ(user.userType, 2);
  EXPECT_EQ(user.cellphone, account);
}

TEST_F(AccountRequestsTest, CodeSendingFailureIsRejected) {
  accounts_->SetCodeSendingFails(true);
  EXPECT_EQ(ClientRequest::SendLoginVerifyCode(kPhone), 0);
  EXPECT_EQ(ClientRequest::SendRegisterCode("new@example.com"), 0);
}

TEST_F(AccountRequestsTest, NicknameChange) {
  AccountMessageReply reply;
  EXPECT_EQ(ClientRequest::UpdateNickname(phone_id_, digest_, "小红", reply), 1);
  EXPECT_EQ(reply.message, "修改成功");
  EXPECT_EQ(accounts_->FindUser(phone_id_)->nickname, "小红");
  EXPECT_EQ(ClientRequest::UpdateNickname(phone_id_, Md5Hex("x"), "n", reply),
            AccountFamily::kWrongPassword);
  EXPECT_EQ(ClientRequest::UpdateNickname("404", digest_, "n", reply),
            AccountFamily::kUnknownAccount);
  Reply("not json");
  reply = {9, "kept"};
  EXPECT_EQ(ClientRequest::UpdateNickname(phone_id_, digest_, "n", reply), 0);
  EXPECT_EQ(reply.message, "kept");
}

TEST_F(AccountRequestsTest, LevelExperienceRange) {
  accounts_->SetLevelExperience(4, 400, 799);
  EXPECT_EQ(ClientRequest::GetLevelExperience(4), std::make_pair(400, 799));
  Reply(R"({"responseCode":1,"data":{"user":{"ExperienceMin":"7","ExperienceMax":true}}})");
  EXPECT_EQ(ClientRequest::GetLevelExperience(4), std::make_pair(7, 0));
  Reply(R"({"responseCode":1,"data":{}})");
  EXPECT_EQ(ClientRequest::GetLevelExperience(4), std::make_pair(1, 2));
  Reply(R"({"responseCode":2,"data":{"user":{"ExperienceMin":5,"ExperienceMax":6}}})");
  EXPECT_EQ(ClientRequest::GetLevelExperience(4), std::make_pair(1, 2));
}

TEST_F(AccountRequestsTest, Code10014) {
  User user;
  ASSERT_EQ(ClientRequest::Login(kPhone, digest_, user), 1);
  EXPECT_EQ(ClientRequest::QueryCode10014(user.userIdEncoded), 3600);
  EXPECT_EQ(ClientRequest::QueryCode10014("unknown"), 0);
}

// ---- user text that must not add or change fields ----

TEST_F(AccountRequestsTest, VerificationCodeIsEscapedInTheQuotedBody) {
  const std::string typed = "7\"}&\\";
  User user;
  accounts_->SetNextCode(typed);
  ASSERT_EQ(ClientRequest::SendLoginVerifyCode(kPhone), 1);
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(kPhone, digest_, typed, user), 1);
  const std::string body = LastBody();
  EXPECT_NE(body.find(R"("code":"7\"}%26\\"})"), std::string::npos) << body;
  const platform_sim::Fields fields = accounts_->LastDataFields();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"code", typed}));
}

TEST_F(AccountRequestsTest, InjectedFieldsStayInsideTheCode) {
  User user;
  // Would otherwise close the object and add a form field that changes the request.
  EXPECT_EQ(ClientRequest::LoginWithVerifyCode(
                kPhone, digest_, "1\"}&requestCode=001030&data={\"phone\":\"x", user),
            AccountFamily::kWrongPhoneCode);
  const platform_sim::Fields form = platform_sim::ParseFormFields(LastBody());
  ASSERT_EQ(form.size(), 2u);
  EXPECT_EQ(form[0].second, "001031");
}

TEST_F(AccountRequestsTest, RegistrationCodeIsEscapedWhereValuesAreBare) {
  const std::string account = "13700000002";
  const std::string typed = "\"}&\\";
  accounts_->SetNextCode(typed);
  ASSERT_EQ(ClientRequest::SendRegisterCode(account), 1);
  std::wstring message;
  EXPECT_EQ(ClientRequest::RegisterAccount(account, "pw", typed, 1, message), 1);
  EXPECT_EQ(LastBody(), "requestCode=001003&data={phone:13700000002,password:" + Md5Hex("pw") +
                            R"(,validatecode:"\"}%26\\",type:1})");
  const platform_sim::Fields fields = accounts_->LastDataFields();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[2].second, typed);
  EXPECT_EQ(fields[3].second, "1");
}

TEST_F(AccountRequestsTest, NicknameIsEscapedWhereValuesAreBare) {
  struct Case {
    std::string typed;
    std::string written;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"x&requestCode=001030", "x%26requestCode=001030"},
      {"n},userid:1,x:{", R"("n},userid:1,x:{")"},
      {"back\\slash", R"("back\\slash")"},
      {"小明}", R"("\u5C0F\u660E}")"},
      {"100%+", "100%25%2B"},
  };
  for (const Case& c : cases) {
    AccountMessageReply reply;
    EXPECT_EQ(ClientRequest::UpdateNickname(phone_id_, digest_, c.typed, reply), 1) << c.typed;
    EXPECT_EQ(LastBody(), "requestCode=001013&data={userid:" + phone_id_ + ",password:" + digest_ +
                              ",usernickname:" + c.written + "}");
    EXPECT_EQ(accounts_->LastDataFields().size(), 3u) << c.typed;
    EXPECT_EQ(accounts_->FindUser(phone_id_)->nickname, c.typed);
  }
}

}  // namespace
}  // namespace webservices
