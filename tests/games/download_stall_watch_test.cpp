// A running download without data counts as waiting for its source after the bound, and no
// longer once data comes; a pause starts the wait again.
#include "games/download_stall_watch.h"

#include <gtest/gtest.h>

namespace games {
namespace {

using namespace std::chrono_literals;
using Change = DownloadStallWatch::Change;

TEST(DownloadStallWatch, StallsAfterTheBoundWithoutDataAndFlowsWhenDataComes) {
  DownloadStallWatch watch(30s);
  const auto t0 = DownloadStallWatch::Clock::time_point{} + 1h;
  const struct {
    std::chrono::seconds at;
    std::uint64_t bytes;
    bool running;
    Change change;
    bool stalled;
  } polls[] = {
      {0s, 100, true, Change::kNone, false},
      {29s, 100, true, Change::kNone, false},
      {30s, 100, true, Change::kStalled, true},   // the bound passed without data
      {45s, 100, true, Change::kNone, true},      // said once
      {46s, 200, true, Change::kFlowing, false},  // data again
      {70s, 200, true, Change::kNone, false},
      {76s, 200, true, Change::kStalled, true},   // the bound counts from the last data
      {80s, 200, false, Change::kNone, false},    // paused: not waiting for a source
      {100s, 200, true, Change::kNone, false},    // running again: the wait starts over
      {129s, 200, true, Change::kNone, false},
      {130s, 200, true, Change::kStalled, true},
  };
  for (const auto& p : polls) {
    SCOPED_TRACE(p.at.count());
    EXPECT_EQ(watch.Observe("g_1", p.bytes, p.running, t0 + p.at), p.change);
    EXPECT_EQ(watch.IsStalled("g_1"), p.stalled);
  }
  EXPECT_EQ(watch.Quiet("g_1", t0 + 131s), 31s);
  EXPECT_FALSE(watch.IsStalled("g_2"));
}

TEST(DownloadStallWatch, TasksAreWatchedApart) {
  DownloadStallWatch watch(10s);
  const auto t0 = DownloadStallWatch::Clock::time_point{} + 1h;
  watch.Observe("a", 0, true, t0);
  watch.Observe("b", 0, true, t0);
  watch.Observe("b", 5, true, t0 + 5s);
  EXPECT_EQ(watch.Observe("a", 0, true, t0 + 10s), Change::kStalled);
  EXPECT_EQ(watch.Observe("b", 5, true, t0 + 10s), Change::kNone);
  watch.Forget("a");
  EXPECT_FALSE(watch.IsStalled("a"));
}

}  // namespace
}  // namespace games
