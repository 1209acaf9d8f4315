// Account texts, the user record read from a login reply, message replies and body building.
#include <gtest/gtest.h>

#include <string>

#include "webservices/account_requests.h"
#include "webservices/reply_reader.h"

namespace webservices {
namespace {

using User = ClientRequest::UserBasicDataResponse;

Json::Value JsonOf(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseReply(text, value)) << text;
  return value;
}

struct KindCase {
  const char* text;
  bool mobile;
  bool email;
  AccountKind kind;
};

class AccountKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(AccountKindTest, ClassifiesTheText) {
  const KindCase& c = GetParam();
  EXPECT_EQ(IsMobileNumber(c.text), c.mobile) << c.text;
  EXPECT_EQ(IsEmailAddress(c.text), c.email) << c.text;
  EXPECT_EQ(GetAccountKind(c.text), c.kind) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AccountKindTest,
    testing::Values(KindCase{"13800000000", true, false, AccountKind::Phone},
                    KindCase{"17|00000000", true, false, AccountKind::Phone},
                    KindCase{"17800000000", true, false, AccountKind::Phone},
                    KindCase{"17100000000", false, false, AccountKind::Unknown},
                    KindCase{"16900000000", false, false, AccountKind::Unknown},
                    KindCase{"1380000000", false, false, AccountKind::Unknown},
                    KindCase{"138000000001", false, false, AccountKind::Unknown},
                    KindCase{"user@example.com", false, true, AccountKind::Email},
                    KindCase{"first.last@mail.example.cn", false, true, AccountKind::Email},
                    KindCase{"user@localhost", false, false, AccountKind::Unknown},
                    KindCase{"a\"b@example.com", false, false, AccountKind::Unknown},
                    KindCase{"user@example.com&x=1", false, false, AccountKind::Unknown},
                    KindCase{"user@example.com}", false, false, AccountKind::Unknown},
                    KindCase{"", false, false, AccountKind::Unknown}));

TEST(AccountKind, KeyNames) {
  EXPECT_STREQ(AccountKeyName(AccountKind::Unknown), "unknown");
  EXPECT_STREQ(AccountKeyName(AccountKind::Email), "email");
  EXPECT_STREQ(AccountKeyName(AccountKind::Phone), "phone");
}

TEST(UserRecord, DefaultsAndWholeCopies) {
  User user;
  EXPECT_EQ(user.status, 0);
  EXPECT_EQ(user.sex, 0);
  EXPECT_EQ(user.userType, 1);
  EXPECT_EQ(user.experienceMin, 1);
  EXPECT_EQ(user.experienceMax, 2);
  EXPECT_TRUE(user.addresses.empty());
  user.nickname = "n";
  user.addresses = {"a", "b"};
  user.headImage = L"file='x'";
  const User copy = user;
  EXPECT_EQ(copy.addresses, user.addresses);
  EXPECT_EQ(copy.headImage, user.headImage);
  EXPECT_EQ(copy.nickname, "n");
}

TEST(ParseUserProfile, FillsTheRecordFromTheUserMember) {
  User user;
  user.loginName = "typed";
  const Json::Value data = JsonOf(R"({"user":{
      "Userid":"id 7/8","Useremail":"a@b.cn","Usercellphone":"13800000000",
      "Useridcard":"110","Usersex":"1","Userbirthday":"2000-01-01",
      "Usernickname":"小明","Userhead":"http://h/p.png","Useraddress":"addr",
      "Userabstract":"abs","Uesrtype":"2","Userexp":120}})");
  EXPECT_EQ(ClientRequest::ParseUserProfile(data, user), 1);
  EXPECT_EQ(user.status, 1);
  EXPECT_EQ(user.userId, "id 7/8");
  EXPECT_EQ(user.userIdEncoded, "id+7%2F8");
  EXPECT_EQ(user.email, "a@b.cn");
  EXPECT_EQ(user.cellphone, "13800000000");
  EXPECT_EQ(user.idCard, "110");
  EXPECT_EQ(user.sex, 2);
  EXPECT_EQ(user.birthday, "2000-01-01");
  EXPECT_EQ(user.nickname, "\xD0\xA1\xC3\xF7");  // ANSI (GBK)
  EXPECT_EQ(user.headUrl, "http://h/p.png");
  EXPECT_EQ(user.address, "addr");
  EXPECT_EQ(user.abstract, "abs");
  EXPECT_EQ(user.userType, 2);
  EXPECT_EQ(user.exp, 120);
  EXPECT_EQ(user.loginName, "typed");  // not the reply's
}

TEST(ParseUserProfile, SexIsTwoOnlyForTheTextOne) {
  for (const char* sex : {R"("0")", R"("")", "1", "true", R"("1 ")"}) {
    User user;
    ClientRequest::ParseUserProfile(JsonOf(std::string(R"({"user":{"Usersex":)") + sex + "}}"),
                                    user);
    EXPECT_EQ(user.sex, 1) << sex;
  }
  User user;
  ClientRequest::ParseUserProfile(JsonOf(R"({"user":{}})"), user);
  EXPECT_EQ(user.sex, 1);
  EXPECT_EQ(user.status, 1);
}

TEST(ParseUserProfile, MembersOfOtherTypesReadByTheRules) {
  User user;
  ASSERT_EQ(ClientRequest::ParseUserProfile(
                JsonOf(R"({"user":{"Userid":5,"Useremail":true,"Uesrtype":[1],"Userexp":"3x"}})"),
                user),
            1);
  EXPECT_EQ(user.userId, "");
  EXPECT_EQ(user.email, "true");
  EXPECT_EQ(user.userType, 0);
  EXPECT_EQ(user.exp, 3);
}

TEST(ParseUserProfile, NoUserRecordChangesNothing) {
  for (const char* data : {"{}", R"({"user":null})", R"({"user":"x"})", R"({"user":[1]})", "[]",
                           "null"}) {
    User user;
    user.status = 4;
    user.userId = "kept";
    EXPECT_EQ(ClientRequest::ParseUserProfile(JsonOf(data), user), 0) << data;
    EXPECT_EQ(user.status, 4) << data;
    EXPECT_EQ(user.userId, "kept") << data;
  }
}

TEST(ParseResponseMessage, ReadsCodeAndMessage) {
  struct Case {
    const char* reply;
    int code;
    const char* message;
  } cases[] = {
      {R"({"responseCode":1,"message":"修改成功"})", 1, "修改成功"},
      {R"({"responseCode":"3","message":5})", 3, ""},
      {R"({"responseCode":null,"message":"m"})", 0, "before"},
      {R"({"message":"m"})", 0, "before"},
      {"not json", 0, "before"},
      {"[1]", 0, "before"},
  };
  for (const Case& c : cases) {
    AccountMessageReply reply{77, "before"};
    EXPECT_EQ(ClientRequest::ParseResponseMessage(c.reply, reply), c.code) << c.reply;
    EXPECT_EQ(reply.code, c.code) << c.reply;
    EXPECT_EQ(reply.message, c.message) << c.reply;
  }
}

TEST(BuildAccountRequestBody, JoinsThePairsUnquoted) {
  EXPECT_EQ(BuildAccountRequestBody("001013", {"userid", "1"}, {"password", "p"},
                                    {"usernickname", "n"}),
            "requestCode=001013&data={userid:1,password:p,usernickname:n}");
}

TEST(Md5Hex, LowerCaseHexOfTheBytes) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace webservices
