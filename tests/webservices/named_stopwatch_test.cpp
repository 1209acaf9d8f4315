// The named stopwatch on a replaceable clock, and the tab usage timed with it.
#include "webservices/named_stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "webservices/statistics_requests.h"
#include "webservices/tab_usage_stats.h"

namespace webservices {
namespace {

// The stopwatch reads its time from a lambda over a local counter, so adding to the counter moves
// its clock; every reading is whole units of that clock.
TEST(NamedStopwatchTest, ElapsedStartsUnknownNamesAndCountsFromRestart) {
  std::int64_t now = 5000;
  NamedStopwatch stopwatch([&now] { return now; });
  EXPECT_EQ(stopwatch.Now(), 5000);
  // Asking for an unknown name starts its timer at the current reading and returns 0; each name
  // keeps its own start, so "other", first asked at 5059, reads 1 at 5060.
  EXPECT_EQ(stopwatch.Elapsed("10001"), 0);  // starts now
  now += 59;
  EXPECT_EQ(stopwatch.Elapsed("10001"), 59);
  EXPECT_EQ(stopwatch.Elapsed("other"), 0);
  now += 1;
  EXPECT_EQ(stopwatch.Elapsed("10001"), 60);
  EXPECT_EQ(stopwatch.Elapsed("other"), 1);
  // Restart moves the start of a known name to now, so the 60 counted so far are dropped and the
  // next reading is only the 7 that follow.
  stopwatch.Restart("10001");
  now += 7;
  EXPECT_EQ(stopwatch.Elapsed("10001"), 7);
  stopwatch.Restart("fresh");  // inserted by a restart too
  now += 2;
  EXPECT_EQ(stopwatch.Elapsed("fresh"), 2);
}

TEST(NamedStopwatchTest, DefaultClockIgnoresTheWallClock) {
  // The steady clock, not the system time: its seconds match steady_clock's.
  const auto steady = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // MonotonicSeconds must lie within one second after steady_clock read just before it, and more
  // than an hour away from std::time; the second check holds only while the steady clock's epoch
  // is far from the Unix epoch.
  const std::int64_t now = NamedStopwatch::MonotonicSeconds();
  EXPECT_LE(steady, now);
  EXPECT_LE(now - steady, 1);
  EXPECT_GT(std::abs(static_cast<std::int64_t>(std::time(nullptr)) - now), 3600)
      << "the default clock reads the system time";
  // MakeStopwatch gives a usable handle on the default clock; FreeStopwatch releases it and leaves
  // the handle empty, so it must not be used afterwards.
  StopwatchHandle handle = MakeStopwatch();
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->Elapsed("x"), 0);
  FreeStopwatch(handle);
  EXPECT_FALSE(handle);
}

// The tracker reads now_ through this, so each test moves its clock by adding to now_; now_ is
// declared first and so is set before usage_ is built.
class TabUsageTest : public testing::Test {
 protected:
  std::int64_t now_ = 100000;
  TabUsageStats usage_{[this] { return now_; }};
};

TEST_F(TabUsageTest, StartsWithFourNamedEmptyTabs) {
  // No tab is current before the first switch, shown as -1; the start time is set at construction,
  // while the quit time stays empty before a report.
  EXPECT_EQ(usage_.currentTab(), -1);
  const char* names[] = {"my_games", "game_library", "store", "bbs"};
  for (int tab = 0; tab < 4; ++tab) {
    EXPECT_EQ(usage_.tabs()[tab].name, names[tab]);
    EXPECT_EQ(usage_.tabs()[tab].hits, 0);
    EXPECT_EQ(usage_.tabs()[tab].minutes, 0);
  }
  EXPECT_TRUE(usage_.quitTime().empty());
  EXPECT_FALSE(usage_.startTime().empty());
}

TEST_F(TabUsageTest, VisitCountsFromTwoWholeMinutes) {
  const struct {
    int seconds;
    int hits;
    int minutes;
  } cases[] = {{0, 0, 0}, {119, 0, 0}, {120, 1, 2}, {179, 1, 2}, {185, 1, 3}};
  for (const auto& c : cases) {
    TabUsageStats usage([this] { return now_; });
    usage.SwitchTab(2);
    now_ += c.seconds;
    usage.SwitchTab(0);
    EXPECT_EQ(usage.tabs()[2].hits, c.hits) << c.seconds;
    EXPECT_EQ(usage.tabs()[2].minutes, c.minutes) << c.seconds;
    EXPECT_EQ(usage.currentTab(), 0);
  }
}

// The first switch only ends the -1 state, so the idle hour before it is credited to no tab.
TEST_F(TabUsageTest, FirstSwitchCountsNothingEvenAfterLongIdle) {
  now_ += 3600;
  usage_.SwitchTab(1);
  for (const TabUsage& tab : usage_.tabs()) EXPECT_EQ(tab.hits, 0);
  EXPECT_EQ(usage_.currentTab(), 1);
}

TEST_F(TabUsageTest, SameTabOrOutOfRangeChangesNothing) {
  usage_.SwitchTab(3);
  now_ += 600;
  // A switch to the current tab, or to an index outside 0..3 (the wrapped -1 included), is ignored
  // and does not restart the visit, so tab 3 keeps the full 600 s, i.e. 10 minutes.
  usage_.SwitchTab(3);
  usage_.SwitchTab(4);
  usage_.SwitchTab(static_cast<unsigned>(-1));
  EXPECT_EQ(usage_.currentTab(), 3);
  EXPECT_EQ(usage_.tabs()[3].hits, 0);
  usage_.SwitchTab(0);  // the whole visit of tab 3 still counts
  EXPECT_EQ(usage_.tabs()[3].hits, 1);
  EXPECT_EQ(usage_.tabs()[3].minutes, 10);
}

TEST_F(TabUsageTest, VisitsAccumulate) {
  // Tab 1's two visits of 150 s and 240 s add up to 2 hits and 2 + 4 = 6 minutes; the 30 s on tab
  // 0 is under the two-minute floor and counts nothing.
  usage_.SwitchTab(1);
  now_ += 150;
  usage_.SwitchTab(0);
  now_ += 30;
  usage_.SwitchTab(1);
  now_ += 240;
  usage_.SwitchTab(0);
  EXPECT_EQ(usage_.tabs()[1].hits, 2);
  EXPECT_EQ(usage_.tabs()[1].minutes, 6);
  EXPECT_EQ(usage_.tabs()[0].hits, 0);
}

// The download-log rule: nothing for a task already complete with under 1 KiB new, the
// percentage compared in float.
TEST(DownloadLogRuleTest, SuppressesOnlyCompleteTasksWithNothingNew) {
  // The cases imply a task is complete once its percent is above 99.9f, compared as float:
  // 99.9001f and 99.95f already count, but 99.9f itself does not. At 100, 1024 new bytes are
  // enough to send.
  const struct {
    float percent;
    std::uint64_t bytes;
    bool send;
  } cases[] = {
      {100.0f, 500, false}, {100.0f, 0, false},   {100.0f, 1023, false},
      {100.0f, 1024, true}, {99.9f, 500, true},   {99.95f, 0, false},
      {99.9001f, 0, false}, {45.5f, 0, true},     {0.0f, 0, true},
  };
  for (const auto& c : cases) {
    DownloadLogFields log;
    log.percent = c.percent;
    log.downloadedBytes = c.bytes;
    EXPECT_EQ(ShouldSendDownloadLog(log), c.send) << c.percent << " " << c.bytes;
  }
}

}  // namespace
}  // namespace webservices
