// The IP location against the simulator's two outside IP services.
#include "webservices/ip_location.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "tests/support/simulator_endpoints.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/families/ip_location_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using namespace std::chrono_literals;

class IpLocationTest : public testing::Test {
 protected:
  void SetUp() override {
    // Starts the simulator with the configured services, including both outside IP services.
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    family_ = simulator_.Family<platform_sim::IpLocationFamily>();
    ASSERT_NE(family_, nullptr);
    family_->SetPublicAddress("198.51.100.20");
    // The six fields in order are country, area, region, city, county and ISP, as the checks in
    // the first test read them back.
    family_->SetPlace("198.51.100.20", {"中国", "华东", "上海", "上海", "浦东新区", "联通"});
  }

  // Scripts one reply for the next request to that service; after it, the family's own reply
  // applies again.
  void Reply(std::string_view setting, std::string body) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    ASSERT_TRUE(simulator_.Script(setting, reply));
  }
  // Every request to that service has its connection dropped, so no reply ever arrives.
  void NoReply(std::string_view setting) {
    platform_sim::ScriptedReply drop;
    drop.delivery = platform_sim::Delivery::DropConnection;
    drop.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(simulator_.Script(setting, drop));
  }

  platform_sim::Simulator simulator_;
  platform_sim::IpLocationFamily* family_ = nullptr;
};

TEST_F(IpLocationTest, FindsTheAddressAndItsPlace) {
  const IPInfomation info = LookupIpLocation();
  EXPECT_EQ(info.ip, "198.51.100.20");
  EXPECT_EQ(info.country, "中国");
  EXPECT_EQ(info.area, "华东");
  EXPECT_EQ(info.region, "上海");
  EXPECT_EQ(info.city, "上海");
  EXPECT_EQ(info.county, "浦东新区");
  EXPECT_EQ(info.isp, "联通");
  // The public address service is asked once with an empty body; the geo service is then asked
  // with that address as the ip form field.
  const auto public_ip = simulator_.RequestsTo(kPublicIpServiceUrl);
  ASSERT_EQ(public_ip.size(), 1u);
  EXPECT_EQ(public_ip[0].body, "");
  EXPECT_EQ(public_ip[0].target, "/cityjson?ie=utf-8");
  const auto geo = simulator_.RequestsTo(kGeoIpServiceUrl);
  ASSERT_EQ(geo.size(), 1u);
  EXPECT_EQ(geo[0].body, "ip=198.51.100.20");
}

TEST_F(IpLocationTest, GeoFailuresKeepOnlyTheAddress) {
  struct Case {
    const char* reply;
  } cases[] = {
      {R"({"code":1,"data":"invaild ip."})"},
      {R"({"code":0,"data":null})"},
      {R"({"code":0})"},
      {"<html>500</html>"},
      {"[]"},
  };
  // Each case replaces the geo reply, and the single lookup in this pass uses it: the address is
  // kept while every place field stays empty.
  for (const Case& c : cases) {
    Reply(kGeoIpServiceUrl, c.reply);
    const IPInfomation info = LookupIpGeo("192.0.2.1");
    EXPECT_EQ(info.ip, "192.0.2.1") << c.reply;
    EXPECT_EQ(info.country, "") << c.reply;
    EXPECT_EQ(info.isp, "") << c.reply;
  }
  // Members of other types read by the rules.
  Reply(kGeoIpServiceUrl, R"({"code":"0","data":{"country":5,"isp":true,"city":"c"}})");
  const IPInfomation info = LookupIpGeo("192.0.2.1");
  EXPECT_EQ(info.country, "");
  EXPECT_EQ(info.isp, "true");
  EXPECT_EQ(info.city, "c");
}

TEST_F(IpLocationTest, NoPublicAddressStillAsksTheGeoService) {
  // A reply without the expected marker yields no address.
  Reply(kPublicIpServiceUrl, "garbage without the marker");
  Reply(kGeoIpServiceUrl, R"({"code":0,"data":{"country":"X"}})");
  const IPInfomation info = LookupIpLocation();
  EXPECT_EQ(info.ip, "");
  EXPECT_EQ(info.country, "X");
  // The geo service is still asked, with an empty ip field.
  EXPECT_EQ(simulator_.RequestsTo(kGeoIpServiceUrl).back().body, "ip=");
}

TEST_F(IpLocationTest, NoRepliesLeaveAnEmptyRecord) {
  NoReply(kPublicIpServiceUrl);
  NoReply(kGeoIpServiceUrl);
  const IPInfomation info = LookupIpLocation();
  EXPECT_EQ(info.ip, "");
  EXPECT_EQ(info.country, "");
}

// The '&' is percent-encoded to %26, so the value stays one form field; '=' is left as it is.
TEST_F(IpLocationTest, AnAddressFromAGarbledReplyCannotAddFormFields) {
  Reply(kPublicIpServiceUrl, R"({"cip": "1.2.3.4&ip=5.6.7.8", "x": 1})");
  const IPInfomation info = LookupIpLocation();
  EXPECT_EQ(info.ip, "1.2.3.4&ip=5.6.7.8");
  EXPECT_EQ(simulator_.RequestsTo(kGeoIpServiceUrl).back().body, "ip=1.2.3.4%26ip=5.6.7.8");
}

TEST_F(IpLocationTest, RecordIsEmptyUntilTheLookupHasFinished) {
  platform_sim::ScriptedReply slow;
  slow.body = R"(var returnCitySN = {"cip": "198.51.100.20", "cid": "1"};)";
  slow.held = true;  // until the record was read
  ASSERT_TRUE(simulator_.Script(kPublicIpServiceUrl, slow));
  // Start returns before the lookup ends, and Current gives an empty record until it finishes.
  const auto lookup = IpLocationLookup::Start(IpLookupEndpoints::Current());
  const std::shared_ptr<const IPInfomation> before = lookup->Current();
  EXPECT_EQ(before->ip, "");
  // A zero wait only polls, and reports false while the held reply blocks the worker.
  EXPECT_FALSE(lookup->WaitUntilFinished(0ms));
  simulator_.ReleaseHeldReplies();
  ASSERT_TRUE(lookup->WaitUntilFinished(60s));
  // Current gives a new record once the lookup is done; a record already handed out is never
  // changed.
  const std::shared_ptr<const IPInfomation> after = lookup->Current();
  EXPECT_EQ(after->ip, "198.51.100.20");
  EXPECT_EQ(after->isp, "联通");
  // A reader's earlier copy stays valid and unchanged.
  EXPECT_EQ(before->ip, "");
}

TEST_F(IpLocationTest, TheWorkerKeepsItsRecordAliveAfterEveryOtherOwnerIsGone) {
  platform_sim::ScriptedReply slow;
  slow.body = R"(var returnCitySN = {"cip": "198.51.100.20", "cid": "1"};)";
  slow.held = true;  // until the other owner is gone
  ASSERT_TRUE(simulator_.Script(kPublicIpServiceUrl, slow));
  std::promise<void> finished;
  std::weak_ptr<IpLocationLookup> watch;
  {
    // The worker holds its own shared owner of the lookup, so dropping the caller's pointer does
    // not free the lookup mid-request.
    auto lookup = IpLocationLookup::Start(IpLookupEndpoints::Current(),
                                          [&finished] { finished.set_value(); });
    watch = lookup;
  }  // the only other owner is gone while the worker waits for its reply
  // Still alive here, owned only by the worker that waits on the held reply.
  EXPECT_FALSE(watch.expired());
  simulator_.ReleaseHeldReplies();
  ASSERT_EQ(finished.get_future().wait_for(60s), std::future_status::ready);
  // The worker drops its owner as it ends, which may come just after the callback runs, so this
  // polls.
  test_support::WaitUntil([&] { return watch.expired(); }, 60s, 10ms);
  EXPECT_TRUE(watch.expired());  // freed by the worker as it ends
}

TEST_F(IpLocationTest, AnExceptionOnTheWorkerEndsTheLookupNotTheProcess) {
  std::promise<void> reached;
  std::weak_ptr<IpLocationLookup> watch;
  {
    // The callback runs after the lookup is finished and then throws; the throw must stay on the
    // worker thread.
    auto lookup = IpLocationLookup::Start(IpLookupEndpoints::Current(), [&reached] {
      reached.set_value();
      throw std::runtime_error("the caller's work broke");
    });
    watch = lookup;
    ASSERT_TRUE(lookup->WaitUntilFinished(60s));
  }
  ASSERT_EQ(reached.get_future().wait_for(60s), std::future_status::ready);
  test_support::WaitUntil([&] { return watch.expired(); }, 60s, 5ms);
  // The lookup is still freed after the throw, so the worker thread ran to its end.
  EXPECT_TRUE(watch.expired());  // the worker ended normally
}

TEST_F(IpLocationTest, ProcessWideRecordIsFilledOnce) {
  // Returns a record at once, possibly empty, while the single process-wide lookup runs in the
  // background.
  const std::shared_ptr<const IPInfomation> first = GetIPInfomation();
  ASSERT_NE(first, nullptr);
  std::shared_ptr<const IPInfomation> now = GetIPInfomation();
  test_support::WaitUntil(
      [&] {
        now = GetIPInfomation();
        return !now->ip.empty();
      },
      60s, 10ms);
  EXPECT_EQ(now->ip, "198.51.100.20");
  EXPECT_EQ(now->isp, "联通");
  // Once filled, later calls return the same record object, and the public address service saw
  // only one request.
  EXPECT_EQ(GetIPInfomation(), now);  // no second lookup
  EXPECT_EQ(simulator_.RequestsTo(kPublicIpServiceUrl).size(), 1u);
}

}  // namespace
}  // namespace webservices
