// The statistics, play-time and single-login requests against the platform simulator: the
// exact JSON of each report, the enciphered play time and the codes of the login check.
#include "webservices/statistics_requests.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "foundation/digests.h"
#include "foundation/hardware_ids.h"
#include "tests/support/des_text.h"
#include "tests/webservices/simulated_services.h"
#include "tools/platform-sim/families/statistics_family.h"
#include "webservices/login_check.h"
#include "webservices/play_time.h"
#include "webservices/service_settings.h"
#include "webservices/tab_usage_stats.h"

namespace webservices {
namespace {

using test_support::DesCbcDecryptHex;

// The user is passed as given: it appears in the bodies with its %40 intact, so the requests do
// not encode it again.
constexpr const char* kStatsUser = "player%40mail.example";
constexpr const char* kStatsPassword = "5F9706BFAF87B74CDA08AE7B830DC6D0";

class StatisticsTest : public SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    // An ASSERT in the base SetUp only returns from that SetUp, so this check stops before the
    // family is looked up; family_ belongs to sim_ and lives as long as the fixture.
    if (HasFatalFailure()) return;
    family_ = sim_.Family<platform_sim::StatisticsFamily>();
    ASSERT_NE(family_, nullptr);
  }
  platform_sim::StatisticsFamily* family_ = nullptr;
};

// --- Download log -----------------------------------------------------------------------

TEST_F(StatisticsTest, DownloadLogBodyHoldsTenTextMembersInNameOrder) {
  DownloadLogFields log;
  log.downloadedBytes = 10 * 1024 * 1024 + 100;
  log.peerBytes = 2 * 1024 * 1024;
  log.uploadedBytes = 512000;
  log.downloadSeconds = 100;
  log.lowSpeedTime = 7;
  log.maxSpeed = 204800;
  log.limitSpeed = -1;
  log.percent = 45.5f;
  EXPECT_EQ(ReportDownloadLog("10001", log), 1);
  // Members go out in name order, every value as text, with a trailing newline. downKB 10240 is 10
  // MiB + 100 bytes over 1024 with the rest dropped; avgDown is 10240/100 = 102, avgUp
  // 512000/1024/100 = 5, downFormServer (10485860 - 2097152)/1024 = 8192 and maxSpeed 204800/1024
  // = 200.
  EXPECT_EQ(OnlyBody(kStatisticsServiceUrl),
            "action=downlog&JsonData={\"avgDown\":\"102\",\"avgUp\":\"5\",\"downFormServer\":\"8192\","
            "\"downKB\":\"10240\",\"gid\":\"10001\",\"limitSpeed\":\"-1\",\"lowSpeedTime\":\"7\","
            "\"maxSpeed\":\"200\",\"mcode\":\"" +
                foundation::GetMachineCode() + "\",\"percent\":\"45.500000\"}\n");
  ASSERT_EQ(family_->Reports().size(), 1u);
  EXPECT_EQ(family_->Reports()[0].action, "downlog");
}

TEST_F(StatisticsTest, DownloadLogNumbersFollowTheirIntegerRules) {
  DownloadLogFields log;
  log.downloadedBytes = 1024;
  log.peerBytes = 4096;  // more from peers than in all: the signed difference wraps in %u
  log.downloadSeconds = 0;
  log.uploadedBytes = 1 << 20;
  log.percent = 99.9f;
  ReportDownloadLog("7", log);
  Json::Value sent = family_->Reports().at(0).data;
  // 1024 - 4096 bytes is -3 KiB, printed unsigned as 4294967296 - 3; with zero seconds both
  // averages are 0.
  EXPECT_EQ(sent["downFormServer"].asString(), "4294967293");
  EXPECT_EQ(sent["avgDown"].asString(), "0");
  EXPECT_EQ(sent["avgUp"].asString(), "0");
  EXPECT_EQ(sent["downKB"].asString(), "1");
  // 99.9f is stored as about 99.9000015, so six decimals print 99.900002.
  EXPECT_EQ(sent["percent"].asString(), "99.900002");  // the float's own value

  // More than 4 GiB: the KiB count keeps 64 bits, the average its low 32 bits as signed.
  log.downloadedBytes = (std::uint64_t{1} << 42) + (std::uint64_t{3} << 30);
  log.peerBytes = 0;
  log.downloadSeconds = 3;
  log.percent = 50.0f;
  ReportDownloadLog("7", log);
  sent = family_->Reports().at(1).data;
  // 2^42 + 3·2^30 bytes is 2^32 + 3·2^20 = 4298113024 KiB; its low 32 bits, 3145728, over 3
  // seconds give 1048576.
  EXPECT_EQ(sent["downKB"].asString(), "4298113024");
  EXPECT_EQ(sent["avgDown"].asString(), "1048576");
}

TEST_F(StatisticsTest, CompleteTaskWithNothingNewSendsNoLog) {
  DownloadLogFields log;
  log.percent = 100.0f;
  log.downloadedBytes = 500;
  // A log the rule suppresses gives 0 and sends no request; a sent log gives 1.
  EXPECT_EQ(ReportDownloadLog("10001", log), 0);
  EXPECT_TRUE(sim_.RequestsTo(kStatisticsServiceUrl).empty());
  log.percent = 99.9f;
  EXPECT_EQ(ReportDownloadLog("10001", log), 1);
  EXPECT_EQ(sim_.RequestsTo(kStatisticsServiceUrl).size(), 1u);
}

// --- Run duration, installed games, hardware, install success ---------------------------

TEST_F(StatisticsTest, RunDurationWithoutSwitchesReportsZeroForEveryTab) {
  // With a fixed clock and no switches, every tab reports 0 hits and 0 minutes, and Report fills
  // in the quit time that the body carries.
  TabUsageStats usage([] { return std::int64_t{1000}; });
  EXPECT_EQ(usage.Report(kStatsUser, kStatsPassword), 1);
  EXPECT_EQ(OnlyBody(kStatisticsServiceUrl),
            "action=client_run_duration&JsonData={\"password\":\"5F9706BFAF87B74CDA08AE7B830DC6D0\","
            "\"quit\":\"" + usage.quitTime() + "\",\"startup\":\"" + usage.startTime() +
                "\",\"tab_hits\":["
                "{\"browsing_time\":0,\"hits\":0,\"tab_name\":\"my_games\"},"
                "{\"browsing_time\":0,\"hits\":0,\"tab_name\":\"game_library\"},"
                "{\"browsing_time\":0,\"hits\":0,\"tab_name\":\"store\"},"
                "{\"browsing_time\":0,\"hits\":0,\"tab_name\":\"bbs\"}],"
                "\"userid\":\"player%40mail.example\"}\n");
  for (const std::string& time : {usage.startTime(), usage.quitTime()}) {
    std::tm parts{};
    const char* end = strptime(time.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    // Both times must be exactly 19 characters of date and clock time, with nothing after them.
    EXPECT_TRUE(end != nullptr && *end == '\0' && time.size() == 19) << time;
  }
}

TEST_F(StatisticsTest, RunDurationCarriesCountedVisits) {
  std::int64_t now = 0;
  TabUsageStats usage([&now] { return now; });
  // A visit is counted when a switch ends it: tab 1's 300 s give 5 minutes and tab 2's 130 s give
  // 2, while the 999 s still open at the report add no hit to tab 1.
  usage.SwitchTab(1);
  now += 300;
  usage.SwitchTab(2);
  now += 130;
  usage.SwitchTab(1);
  now += 999;  // the tab shown at the report is not counted
  usage.Report(kStatsUser, kStatsPassword);
  const Json::Value tabs = family_->Reports().at(0).data["tab_hits"];
  ASSERT_EQ(tabs.size(), 4u);
  EXPECT_EQ(tabs[1]["hits"].asInt(), 1);
  EXPECT_EQ(tabs[1]["browsing_time"].asInt(), 5);
  EXPECT_EQ(tabs[2]["hits"].asInt(), 1);
  EXPECT_EQ(tabs[2]["browsing_time"].asInt(), 2);
  EXPECT_EQ(tabs[0]["hits"].asInt(), 0);
}

TEST_F(StatisticsTest, InstalledGamesAscendingOrNull) {
  // An empty list goes out as null, not [], and the IDs are sorted ascending before sending.
  EXPECT_EQ(ReportInstalledGames(kStatsUser, kStatsPassword, {}), 1);
  EXPECT_EQ(ReportInstalledGames(kStatsUser, kStatsPassword, {10005, 10001, 10003}), 1);
  EXPECT_EQ(Bodies(kStatisticsServiceUrl),
            (std::vector<std::string>{
                "action=installed&JsonData={\"ids\":null,\"password\":\"5F9706BFAF87B74CDA08AE7B830DC6D0\",\"userid\":\"player%40mail.example\"}\n",
                "action=installed&JsonData={\"ids\":[10001,10003,10005],\"password\":\"5F9706BFAF87B74CDA08AE7B830DC6D0\",\"userid\":\"player%40mail.example\"}\n"}));
}

TEST_F(StatisticsTest, HardwareConfigInWholeGibibytes) {
  foundation::SystemInfo info;
  info.cpuName = "Intel Core i5-4590 CPU @ 3.30GHz";
  info.video1 = {"NVIDIA GeForce GTX 960", (std::uint64_t{2} << 30) + 12345};
  info.video2 = {"显卡 \"B\"", (std::uint64_t{1} << 30) - 1};
  info.directXVersion = "DirectX 11.0";
  info.osName = "Windows 7 Ultimate 64bit SP1";
  info.memoryBytes = (std::uint64_t{8} << 30) + (100 << 20);
  EXPECT_EQ(ReportHardwareConfig(kStatsUser, kStatsPassword, info), 1);
  EXPECT_EQ(OnlyBody(kStatisticsServiceUrl),
            "action=hardware_config&JsonData={\"cpu\":\"Intel Core i5-4590 CPU @ 3.30GHz\","
            "\"directx\":\"DirectX 11.0\",\"gpu1\":\"NVIDIA GeForce GTX 960\",\"gpu1_memory\":2,"
            "\"gpu2\":\"\\u663E\\u5361 \\\"B\\\"\",\"gpu2_memory\":0,\"memory\":8,"
            "\"os\":\"Windows 7 Ultimate 64bit SP1\","
            "\"password\":\"5F9706BFAF87B74CDA08AE7B830DC6D0\",\"userid\":\"player%40mail.example\"}\n");
}

TEST_F(StatisticsTest, InstallSuccessBodyAndResult) {
  // This body puts userid before gameId and has no trailing newline, unlike the other reports. The
  // result is 1 for the simulator's default reply, 0 for a reply with resultCode 0 and -1 when the
  // connection drops.
  EXPECT_EQ(ReportInstallSuccess(kStatsUser, 10001), 1);
  EXPECT_EQ(OnlyBody(kStatisticsServiceUrl),
            R"(action=installsuccess&JsonData={"userid":"player%40mail.example","gameId":10001})");
  Script(kStatisticsServiceUrl, R"({"resultCode":0,"result":"no"})");
  EXPECT_EQ(ReportInstallSuccess(kStatsUser, 10001), 0);
  Drop(kStatisticsServiceUrl);
  EXPECT_EQ(ReportInstallSuccess(kStatsUser, 10001), -1);
}

TEST_F(StatisticsTest, StatisticsTextIsEscapedAsJson) {
  // Quotes and backslashes in the user and the password are escaped in the JSON.
  EXPECT_EQ(ReportInstalledGames("a\"b", "p\\w", {1}), 1);
  EXPECT_EQ(OnlyBody(kStatisticsServiceUrl),
            "action=installed&JsonData={\"ids\":[1],\"password\":\"p\\\\w\",\"userid\":\"a\\\"b\"}\n");
}

// --- Play time --------------------------------------------------------------------------

class PlayTimeTest : public StatisticsTest {
 protected:
  void TearDown() override {
    // The DES settings are process-wide, so each play-time test restores the defaults before the
    // base teardown.
    foundation::ConfigureDesCipher(foundation::DesCipherSettings{});
    StatisticsTest::TearDown();
  }
};

TEST_F(PlayTimeTest, MinutesGoOutEncipheredWithTheDesSetting) {
  const foundation::DesCipherSettings other{"k3y-8byt", "iv-8byte"};
  const struct {
    foundation::DesCipherSettings settings;
    int minutes;
  } cases[] = {{foundation::DesCipherSettings{}, 1}, {other, 1234}, {other, -5}};
  for (const auto& c : cases) {
    ASSERT_TRUE(foundation::ConfigureDesCipher(c.settings));
    // The requests are cleared each round so OnlyBody sees only this case's request.
    sim_.ClearRequests();
    ReportPlayTime(kStatsUser, 10001, c.minutes);
    const std::string body = OnlyBody(kEditServiceUrl);
    const std::string head =
        R"(JsonData={"code":"21002","userid":"player%40mail.example","GameId":10001,"GameTime":")";
    // GameTime must be 16 hex digits, one 8-byte DES block, which decrypts with the same settings
    // to the minutes as decimal text, negatives included.
    ASSERT_EQ(body.size(), head.size() + 16 + 2) << body;
    ASSERT_EQ(body.substr(0, head.size()), head);
    ASSERT_EQ(body.substr(body.size() - 2), "\"}");
    const std::string game_time = body.substr(head.size(), 16);
    EXPECT_EQ(game_time.find_first_not_of("0123456789ABCDEF"), std::string::npos) << game_time;
    EXPECT_EQ(DesCbcDecryptHex(game_time, c.settings), std::to_string(c.minutes));
  }
  // The simulator recorded one play time per case, keyed by the game and by the user text as sent.
  ASSERT_EQ(family_->PlayTimes().size(), 3u);
  EXPECT_EQ(family_->PlayTimes()[1].game_id, 10001);
  EXPECT_EQ(family_->PlayTimes()[1].user_id, kStatsUser);
}

// --- Single-login check -----------------------------------------------------------------

struct LoginCheckCase {
  const char* reply;  // nullptr: the connection drops
  int code;
};
class LoginCheckShapeTest : public SimulatedServicesTest,
                            public testing::WithParamInterface<LoginCheckCase> {};

TEST_P(LoginCheckShapeTest, HandsTheResultToTheCallback) {
  if (GetParam().reply == nullptr)
    Drop(kLoginCheckUrl);
  else
    Script(kLoginCheckUrl, GetParam().reply);
  // -99 marks a callback that was never called; CheckLoginState returns true for every shape here,
  // a dropped connection included.
  int seen = -99;
  EXPECT_TRUE(CheckLoginState(kStatsUser, [&seen](int code) { seen = code; }));
  EXPECT_EQ(seen, GetParam().code);
}

// The result member may be a number or numeric text. A reply with no result, or one that is not
// JSON, gives int32 max, and a dropped connection gives 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LoginCheckShapeTest,
    testing::Values(LoginCheckCase{R"({"result":1,"requestCode":"2001"})", 1},
                    LoginCheckCase{R"({"result":"1"})", 1},
                    LoginCheckCase{R"({"result":0,"requestCode":"2001"})", 0},
                    LoginCheckCase{R"({"result":0})", 0},
                    LoginCheckCase{R"({"result":3,"requestCode":"2001"})", 3},
                    LoginCheckCase{R"({"requestCode":"2001"})", 2147483647},
                    LoginCheckCase{"busy", 2147483647},
                    LoginCheckCase{nullptr, 0}));

TEST_F(StatisticsTest, LoginCheckSeesASignInOnAnotherMachine) {
  const std::string machine = foundation::GetMachineCode();
  int seen = -99;
  const auto record = [&seen](int code) { seen = code; };
  // The check sends the user and this machine's code. It gives 0 when the user never signed in or
  // signed in on this machine, and 1 once the simulator holds a sign-in under another machine
  // code.
  CheckLoginState(kStatsUser, record);
  EXPECT_EQ(seen, 0);  // never signed in
  EXPECT_EQ(OnlyBody(kLoginCheckUrl),
            "param={\"requestCode\":\"2001\",\"uid\":\"player%40mail.example\",\"mcode\":\"" +
                machine + "\"}");
  family_->SignIn(kStatsUser, machine);
  CheckLoginState(kStatsUser, record);
  EXPECT_EQ(seen, 0);
  family_->SignIn(kStatsUser, "0123456789ABCDEF0123456789ABCDEF01234567");
  CheckLoginState(kStatsUser, record);
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace webservices
