// The user-centre requests against the platform simulator: the bytes of each body, what each
// reply shape gives, and a signed-in user's data read back from the simulator's state.
#include "webservices/user_centre_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/webservices/simulated_services.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/site_pages.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

// Already percent-encoded; the bodies below carry it unchanged, so the request functions do not
// encode it again.
constexpr const char* kUser = "player%40mail.example";
// An opaque 32-hex-digit string that the simulator compares verbatim and the bodies carry
// unchanged.
constexpr const char* kPassword = "5F9706BFAF87B74CDA08AE7B830DC6D0";

class UserCentreTest : public SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    // Stops here if the simulator failed to start, so no family is looked up on a broken
    // simulator.
    if (HasFatalFailure()) return;
    family_ = sim_.Family<platform_sim::UserCentreFamily>();
    // A null family means the simulator has no user-centre family, and every later test would be
    // meaningless.
    ASSERT_NE(family_, nullptr);
  }

  // Signs the user in with the simulator's user table.
  void AddUser() {
    platform_sim::UserCentreUser user;
    user.user_id = kUser;
    user.password = kPassword;
    user.points = 250;
    user.level = 7;
    // The client reports vip 1 for this VipType of 0, as the signed-in test checks, so the value
    // is derived rather than copied.
    user.vip_type = 0;
    user.addresses = {"北京市海淀区 1 号", "上海市 2 号"};
    user.my_games = {10001, 10002};
    user.shop_games = {10001, 10005};
    // The fields are id, platform, date, title, content, question and read flag: messages 11 to 13
    // are unread and 14 is read.
    user.messages = {
        {11, "box", "2024-05-01 10:00", "充值问题", "已到账", "没到账？", false},
        {12, "box", "2024-05-02 10:00", "t2", "c2", "q2", false},
        {13, "box", "2024-05-03 10:00", "t3", "c3", "q3", false},
        {14, "box", "2024-04-01 10:00", "old", "done", "q", true},
    };
    family_->AddUser(user);
  }

  platform_sim::UserCentreFamily* family_ = nullptr;
};

// --- Bodies -----------------------------------------------------------------------------

TEST_F(UserCentreTest, BodiesGoOutByteForByte) {
  // Each request is sent once and its raw body, as the simulator recorded it, is compared.
  AddUser();
  int level = 0;
  int vip = 0;
  std::vector<ServiceMessage> messages;
  std::vector<int> games;
  GetUserPoints(kUser);
  GetUserLevel(kUser, level, vip);
  GetUserAddresses(kUser, kPassword);
  // The arguments after the user are start index, end index and read flag, which appear as Sidx 3,
  // Eidx 6 and IsRead 1.
  GetServiceMessages(kUser, 3, 6, 1, messages);
  GetMyGames(kUser, kPassword, games);
  AddMyGame(kUser, kPassword, 10005);
  GetShopGameIds(kUser, games);
  GetCommunityMessages();

  // Points and shop use a form body of the form type=…&param=user.
  EXPECT_EQ(OnlyBody(kPointsServiceUrl), "type=001&param=player%40mail.example");
  EXPECT_EQ(OnlyBody(kShopServiceUrl), "type=002&param=player%40mail.example");
  // Both account-service requests, in call order: level (code 001034, id only), then addresses
  // (001038, with password).
  EXPECT_EQ(Bodies(kAccountServiceUrl),
            (std::vector<std::string>{
                R"(requestCode=001034&data={"userid":"player%40mail.example"})",
                R"(requestCode=001038&data={"userid":"player%40mail.example","password":"5F4DCC3B5AA765D61D8327DEB882CF99"})"}));
  EXPECT_EQ(OnlyBody(kCustomerServiceDataUrl),
            R"(JsonData={"Code":"10001","UserId":"player%40mail.example","IsRead":"1","Sidx":"3","Eidx":"6"})");
  // data and edit share one listener
  EXPECT_EQ(Bodies(kDataServiceUrl),
            (std::vector<std::string>{
                R"(JsonData={"code":"10008","userid":"player%40mail.example","UserPwd":"5F4DCC3B5AA765D61D8327DEB882CF99"})"}));
  // GameId goes out as a JSON number, not as text.
  EXPECT_EQ(Bodies(kEditServiceUrl),
            (std::vector<std::string>{
                R"(JsonData={"code":"20003","userid":"player%40mail.example","UserPwd":"5F4DCC3B5AA765D61D8327DEB882CF99","GameId":10005})"}));
  // The community request carries a fixed JSON body with a trailing newline and no user.
  EXPECT_EQ(OnlyBody(kCommunityMessagesUrl), "{\"data\":{\"\":\"\"},\"requestCode\":\"330001\"}\n");
}

TEST_F(UserCentreTest, MarkAndDeleteBodiesCarryIdAndPlatform) {
  ServiceMessage first;
  first.bmId = 21;
  first.pform = L"box";
  ServiceMessage second;
  second.bmId = 22;
  second.pform = L"web";
  // One edit request goes out per message (code 20002), and the call returns 1.
  EXPECT_EQ(MarkServiceMessagesRead(kUser, {first, second}), 1);
  // Deleting uses code 20001 on the same edit URL, after the two mark requests.
  DeleteServiceMessage(kUser, second);
  EXPECT_EQ(Bodies(kCustomerServiceEditUrl),
            (std::vector<std::string>{
                R"(JsonData={"Code":"20002","UserId":"player%40mail.example","bm_id":"21","pForm":"box"})",
                R"(JsonData={"Code":"20002","UserId":"player%40mail.example","bm_id":"22","pForm":"web"})",
                R"(JsonData={"Code":"20001","UserId":"player%40mail.example","bm_id":"22","pForm":"web"})"}));
}

TEST_F(UserCentreTest, OutsideTextIsEscapedAsJson) {
  // A quote, a backslash and a tab, each of which JSON must escape.
  const std::string odd_user = "a\"b\\c\td";
  int level = 0;
  int vip = 0;
  GetUserLevel(odd_user, level, vip);
  AddMyGame(odd_user, "p\"w", 1);
  ServiceMessage message;
  message.bmId = 3;
  message.pform = L"盒子\"";
  DeleteServiceMessage(odd_user, message);

  EXPECT_EQ(OnlyBody(kAccountServiceUrl), R"(requestCode=001034&data={"userid":"a\"b\\c\td"})");
  EXPECT_EQ(OnlyBody(kEditServiceUrl),
            R"(JsonData={"code":"20003","userid":"a\"b\\c\td","UserPwd":"p\"w","GameId":1})");
  EXPECT_EQ(OnlyBody(kCustomerServiceEditUrl),
            R"(JsonData={"Code":"20001","UserId":"a\"b\\c\td","bm_id":"3","pForm":"\u76D2\u5B50\""})");
}

// --- A signed-in user's data from the simulator's state ---------------------------------

TEST_F(UserCentreTest, SignedInUserReadsPointsLevelAddressesAndMessages) {
  AddUser();
  EXPECT_EQ(GetUserPoints(kUser), 250);

  int level = -1;
  int vip = -1;
  // A result of 1 means success; vip comes out as 1 for the table's VipType 0.
  EXPECT_EQ(GetUserLevel(kUser, level, vip), 1);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(vip, 1);

  EXPECT_EQ(GetUserAddresses(kUser, kPassword),
            (std::vector<std::string>{"北京市海淀区 1 号", "上海市 2 号"}));
  // A wrong password yields no addresses.
  EXPECT_TRUE(GetUserAddresses(kUser, "wrong").empty());

  std::vector<ServiceMessage> unread;
  // Range 0 to 3 of the unread list yields messages 11, 12 and 13 in table order.
  ASSERT_EQ(GetServiceMessages(kUser, 0, 3, 0, unread), 3);
  EXPECT_EQ(unread[0].bmId, 11);
  EXPECT_EQ(unread[0].title, L"充值问题");
  EXPECT_EQ(unread[0].content, L"已到账");
  EXPECT_EQ(unread[0].question, L"没到账？");
  EXPECT_EQ(unread[0].dateTime, L"2024-05-01 10:00");
  EXPECT_EQ(unread[0].pform, L"box");
  EXPECT_FALSE(unread[0].isRead);
  std::vector<ServiceMessage> read;
  // Only message 14 is in the read list.
  ASSERT_EQ(GetServiceMessages(kUser, 0, 3, 1, read), 1);
  EXPECT_EQ(read[0].title, L"old");
  EXPECT_TRUE(read[0].isRead);
  EXPECT_EQ(CountServiceMessages(kUser), 1);  // positions 0 to 1, the end excluded

  // Marking two read moves them; deleting one removes it.
  EXPECT_EQ(MarkServiceMessagesRead(kUser, {unread[0], unread[1]}), 1);
  EXPECT_EQ(DeleteServiceMessage(kUser, unread[2]), 1);
  EXPECT_EQ(DeleteServiceMessage(kUser, unread[2]), 0);  // gone already
  // After the moves, no unread message is left, and the read list holds 14, 11 and 12.
  EXPECT_EQ(GetServiceMessages(kUser, 0, 3, 0, unread), 0);
  EXPECT_EQ(GetServiceMessages(kUser, 0, 9, 1, read), 3);
}

TEST_F(UserCentreTest, AddedGameIsReadBackOnceWhateverTheCalls) {
  AddUser();
  // A repeated add still returns 1, yet the game is read back once.
  EXPECT_EQ(AddMyGame(kUser, kPassword, 10009), 1);
  EXPECT_EQ(AddMyGame(kUser, kPassword, 10009), 1);
  // A wrong password is refused with 0, so 10010 never appears.
  EXPECT_EQ(AddMyGame(kUser, "wrong", 10010), 0);

  std::vector<int> games;
  EXPECT_EQ(GetMyGames(kUser, kPassword, games), 1);
  // A second fetch replaces the vector rather than appending, so it stays at three entries.
  EXPECT_EQ(GetMyGames(kUser, kPassword, games), 1);
  EXPECT_EQ(games, (std::vector<int>{10001, 10002, 10009}));

  std::vector<int> shop;
  EXPECT_EQ(GetShopGameIds(kUser, shop), 1);
  EXPECT_EQ(GetShopGameIds(kUser, shop), 1);
  // Shop ids come from the user's shop table; the added game does not join them.
  EXPECT_EQ(shop, (std::vector<int>{10001, 10005}));
}

TEST_F(UserCentreTest, RepeatedListRequestsNeverDuplicateEntries) {
  AddUser();
  std::vector<ServiceMessage> messages;
  // The second call replaces the list, so three unread messages stay three.
  GetServiceMessages(kUser, 0, 3, 0, messages);
  GetServiceMessages(kUser, 0, 3, 0, messages);
  EXPECT_EQ(messages.size(), 3u);

  // The community list is held by CommunityMessageList() rather than returned, and each fetch
  // refills it.
  EXPECT_EQ(GetCommunityMessages(), 2);
  EXPECT_EQ(GetCommunityMessages(), 2);
  ASSERT_EQ(CommunityMessageList().size(), 2u);
  EXPECT_EQ(CommunityMessageList()[0].text, L"欢迎来到游戏盒子");
  // The news page on the simulator's sites listener.
  EXPECT_EQ(CommunityMessageList()[0].url, sim_.BaseUrl(platform_sim::kSitesService) + "/news/1.html");
}

TEST_F(UserCentreTest, UnknownUserGetsNeutralValues) {
  int level = 4;
  int vip = 5;
  std::vector<int> games{1};
  EXPECT_EQ(GetUserPoints("nobody"), 0);
  // An unknown user gives 0 and leaves level and vip untouched.
  EXPECT_EQ(GetUserLevel("nobody", level, vip), 0);
  EXPECT_EQ(level, 4);
  EXPECT_EQ(vip, 5);
  EXPECT_EQ(GetMyGames("nobody", "x", games), 0);
  EXPECT_EQ(games, std::vector<int>{1});
  // An empty user id gives 0 without any request being sent, as the next line checks.
  EXPECT_EQ(GetShopGameIds("", games), 0);
  EXPECT_TRUE(sim_.RequestsTo(kShopServiceUrl).empty());
}

TEST_F(UserCentreTest, NoReplyGivesNeutralValues) {
  // Drop makes each listed service give no reply at all.
  for (std::string_view setting : {kPointsServiceUrl, kAccountServiceUrl, kDataServiceUrl, kEditServiceUrl,
                                   kCustomerServiceDataUrl, kCustomerServiceEditUrl,
                                   kCommunityMessagesUrl, kShopServiceUrl})
    Drop(setting);
  int level = 4;
  int vip = 5;
  std::vector<int> games{1};
  std::vector<ServiceMessage> messages(2);
  CommunityMessageList().assign(1, CommunityMessage{L"x", "y"});
  EXPECT_EQ(GetUserPoints(kUser), 0);
  // No reply gives -1 for level, delete, my games, add and shop, but 0 for points, message count
  // and community count; outputs are left as they were except the message vector, which is
  // emptied.
  EXPECT_EQ(GetUserLevel(kUser, level, vip), -1);
  EXPECT_EQ(level, 4);
  EXPECT_TRUE(GetUserAddresses(kUser, kPassword).empty());
  EXPECT_EQ(GetServiceMessages(kUser, 0, 3, 0, messages), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(DeleteServiceMessage(kUser, ServiceMessage{}), -1);
  EXPECT_EQ(GetCommunityMessages(), 0);
  EXPECT_EQ(GetMyGames(kUser, kPassword, games), -1);
  EXPECT_EQ(AddMyGame(kUser, kPassword, 10001), -1);
  EXPECT_EQ(GetShopGameIds(kUser, games), -1);
  EXPECT_EQ(games, std::vector<int>{1});
}

// --- Reply shapes -----------------------------------------------------------------------

struct PointsCase {
  const char* reply;
  int points;
};
class PointsShapeTest : public UserCentreTest, public testing::WithParamInterface<PointsCase> {};

// Script makes the points service answer with exactly the given text.
TEST_P(PointsShapeTest, ReadsDataOnlyWithStateOne) {
  Script(kPointsServiceUrl, GetParam().reply);
  EXPECT_EQ(GetUserPoints(kUser), GetParam().points) << GetParam().reply;
}

// State must be 1 or "1"; Data may be a number or text read as a leading integer (" 12abc" gives
// 12); 2.5, a missing field, or a reply that is not an object gives 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PointsShapeTest,
    testing::Values(PointsCase{R"({"State":1,"Data":"250"})", 250},
                    PointsCase{R"({"State":"1","Data":12})", 12},
                    PointsCase{R"({"State":1,"Data":" 12abc"})", 12},
                    PointsCase{R"({"State":0,"Data":"250"})", 0},
                    PointsCase{R"({"State":null,"Data":"250"})", 0},
                    PointsCase{R"({"Data":"250"})", 0},
                    PointsCase{R"({"State":1,"Data":2.5})", 0},
                    PointsCase{R"({"State":1})", 0},
                    PointsCase{R"([1,2])", 0},
                    PointsCase{"not json", 0}));

struct LevelCase {
  const char* reply;
  int result;
  int level;
  int vip;
};
// Level and vip start at -5 so untouched outputs can be told apart.
class LevelShapeTest : public UserCentreTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelShapeTest, FillsLevelAndVipFromTheUser) {
  Script(kAccountServiceUrl, GetParam().reply);
  int level = -5;
  int vip = -5;
  EXPECT_EQ(GetUserLevel(kUser, level, vip), GetParam().result);
  EXPECT_EQ(level, GetParam().level);
  EXPECT_EQ(vip, GetParam().vip);
}

// Userlevel may be text or number, and [1] gives 0; VipType 0, missing or true gives vip 1, while
// "2" gives 0; a null or missing user still returns 1 with both outputs untouched; responseCode 0
// or null data returns 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LevelShapeTest,
    testing::Values(
        LevelCase{R"({"responseCode":1,"data":{"user":{"Userlevel":"3","VipType":0}}})", 1, 3, 1},
        LevelCase{R"({"responseCode":"1","data":{"user":{"Userlevel":4,"VipType":"2"}}})", 1, 4, 0},
        LevelCase{R"({"responseCode":1,"data":{"user":{"Userlevel":4}}})", 1, 4, 1},
        LevelCase{R"({"responseCode":1,"data":{"user":{"Userlevel":[1],"VipType":true}}})", 1, 0, 1},
        LevelCase{R"({"responseCode":1,"data":{"user":null}})", 1, -5, -5},
        LevelCase{R"({"responseCode":1,"data":{}})", 1, -5, -5},
        LevelCase{R"({"responseCode":0,"data":{"user":{"Userlevel":3}}})", 0, -5, -5},
        LevelCase{R"({"responseCode":1,"data":null})", 0, -5, -5}));

struct AddressCase {
  const char* reply;
  std::vector<std::string> addresses;
};
class AddressShapeTest : public UserCentreTest,
                         public testing::WithParamInterface<AddressCase> {};

TEST_P(AddressShapeTest, WalksTheAddressList) {
  Script(kAccountServiceUrl, GetParam().reply);
  EXPECT_EQ(GetUserAddresses(kUser, kPassword), GetParam().addresses);
}

// Each Daddress entry yields its VD_Address if that is text and "" otherwise; an object's values
// are walked in key order; a string, an empty list or responseCode 2 yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AddressShapeTest,
    testing::Values(
        AddressCase{R"({"responseCode":1,"Daddress":[{"VD_Address":"a"},{"x":1},{"VD_Address":5},{"VD_Address":"b"}]})",
                    {"a", "", "", "b"}},
        AddressCase{R"({"responseCode":1,"Daddress":{"k1":{"VD_Address":"a"},"k2":{"VD_Address":"b"}}})",
                    {"a", "b"}},
        AddressCase{R"({"responseCode":1,"Daddress":"a"})", {}},
        AddressCase{R"({"responseCode":1,"Daddress":[]})", {}},
        AddressCase{R"({"responseCode":2,"Daddress":[{"VD_Address":"a"}]})", {}}));

TEST_F(UserCentreTest, ServiceMessageShapes) {
  // bm_id as text is parsed while 1.5 gives 0; a null entry still counts as a default message; a
  // flag is set by 1 or "1", whereas true and 2 leave it clear.
  Script(kCustomerServiceDataUrl,
         R"([{"bm_id":"12","pform":"box","title":"\u4f60\u597d","content":7,"isRead":"1","isDelete":2},
             null,
             {"bm_id":1.5,"isRead":true,"isDelete":1}])");
  std::vector<ServiceMessage> messages;
  ASSERT_EQ(GetServiceMessages(kUser, 0, 3, 0, messages), 3);
  EXPECT_EQ(messages[0].bmId, 12);
  EXPECT_EQ(messages[0].pform, L"box");
  EXPECT_EQ(messages[0].content, L"");  // a number is no text
  EXPECT_TRUE(messages[0].isRead);
  EXPECT_FALSE(messages[0].isDelete);
  EXPECT_EQ(messages[1].bmId, 0);
  EXPECT_EQ(messages[2].bmId, 0);
  EXPECT_FALSE(messages[2].isRead);
  EXPECT_TRUE(messages[2].isDelete);

  // Any reply that is not an array gives 0 messages.
  for (const char* other : {R"({"bm_id":1})", "null", "\"text\"", "oops"}) {
    Script(kCustomerServiceDataUrl, other);
    EXPECT_EQ(GetServiceMessages(kUser, 0, 3, 0, messages), 0) << other;
  }
}

TEST_F(UserCentreTest, DeleteResultFollowsTheReplyTextExactly) {
  const struct {
    const char* reply;
    int result;
  } cases[] = {{"true", 1}, {"false", 0}, {"TRUE", -1}, {"true\n", -1}, {"1", -1}};
  for (const auto& c : cases) {
    Script(kCustomerServiceEditUrl, c.reply);
    EXPECT_EQ(DeleteServiceMessage(kUser, ServiceMessage{}), c.result) << c.reply;
  }
}

TEST_F(UserCentreTest, CommunityShapes) {
  const struct {
    const char* reply;
    int count;
  } cases[] = {
      {R"({"responseCode":"1"})", 0},
      {R"({"responseCode":1,"List":[{"MsgContent":"a","MsgUrl":"u"}]})", 0},  // not the text 1
      {R"({"responseCode":"1","List":[{"MsgContent":"a","MsgUrl":"u"},{"MsgUrl":3}]})", 2},
      {R"({"responseCode":"1","List":"x"})", 0},
  };
  for (const auto& c : cases) {
    Script(kCommunityMessagesUrl, c.reply);
    EXPECT_EQ(GetCommunityMessages(), c.count) << c.reply;
    EXPECT_EQ(CommunityMessageList().size(), static_cast<std::size_t>(c.count));
  }
  // The list still holds the third case's entries, because the last reply ("List":"x") returned 0
  // without clearing them.
  EXPECT_EQ(CommunityMessageList()[1].text, L"");
  EXPECT_EQ(CommunityMessageList()[1].url, "");
}

TEST_F(UserCentreTest, MyGamesSkipsNullAndZeroIds) {
  Script(kDataServiceUrl,
         R"({"resultCode":1,"result":[{"XMG_GameId":10001},{"XMG_GameId":0},{},null,{"XMG_GameId":"10003"},{"XMG_GameId":true}]})");
  std::vector<int> games{99};
  EXPECT_EQ(GetMyGames(kUser, kPassword, games), 1);
  EXPECT_EQ(games, (std::vector<int>{10001, 10003}));

  // resultCode 0 returns 0 and leaves the previous list in place.
  Script(kDataServiceUrl, R"({"resultCode":0,"result":[{"XMG_GameId":10001}]})");
  EXPECT_EQ(GetMyGames(kUser, kPassword, games), 0);
  EXPECT_EQ(games, (std::vector<int>{10001, 10003}));
}

TEST_F(UserCentreTest, AddMyGameNeedsCodeOneAndAResult) {
  const struct {
    const char* reply;
    int result;
  } cases[] = {{R"({"resultCode":1,"result":false})", 1},
               {R"({"resultCode":"1","result":""})", 1},
               {R"({"resultCode":1})", 0},
               {R"({"resultCode":1,"result":null})", 0},
               {R"({"resultCode":0,"result":"ok"})", 0}};
  for (const auto& c : cases) {
    Script(kEditServiceUrl, c.reply);
    EXPECT_EQ(AddMyGame(kUser, kPassword, 1), c.result) << c.reply;
  }
}

struct ShopCase {
  const char* reply;
  int result;
  std::vector<int> ids;
};
class ShopShapeTest : public UserCentreTest, public testing::WithParamInterface<ShopCase> {};

TEST_P(ShopShapeTest, KeepsIdsOfTenThousandAndAbove) {
  Script(kShopServiceUrl, GetParam().reply);
  std::vector<int> ids{5, 6};
  EXPECT_EQ(GetShopGameIds(kUser, ids), GetParam().result);
  EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShopShapeTest,
    testing::Values(ShopCase{R"({"State":1,"Data":"10001,99,10005"})", 1, {10001, 10005}},
                    ShopCase{R"({"State":1,"Data":"10001,10002,10003,10004"})", 1,
                             {10001, 10002, 10003, 10004}},
                    ShopCase{R"({"State":1,"Data":" 10007x,,10008,"})", 1, {10007, 10008}},
                    ShopCase{R"({"State":1,"Data":""})", 1, {}},
                    ShopCase{R"({"State":1,"Data":10001})", 1, {}},
                    ShopCase{R"({"State":0,"Data":"10001"})", 0, {5, 6}}));

}  // namespace
}  // namespace webservices
