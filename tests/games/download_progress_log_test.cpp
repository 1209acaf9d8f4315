#include "games/download_progress_log.h"

#include <gtest/gtest.h>

namespace games {
namespace {

using namespace std::chrono_literals;

TEST(DownloadProgressLogTest, ALineForEachTenthOrHalfMinute) {
  DownloadProgressLog progress;
  const auto start = DownloadProgressLog::Clock::time_point{} + 1000s;
  const struct {
    float percent;
    std::chrono::seconds after;
    bool logged;
  } polls[] = {
      {0.0f, 0s, true},     // the first poll
      {5.0f, 1s, false},    // same tenth, soon after
      {9.9f, 20s, false},
      {10.0f, 21s, true},   // a new tenth
      {15.0f, 50s, false},  // 29 s after the last line
      {15.5f, 51s, true},   // 30 s after it
      {42.0f, 52s, true},   // skipped tenths: one line
      {43.0f, 53s, false},
  };
  for (const auto& poll : polls) {
    const auto line = progress.Line("g_1", poll.percent, 5 << 20, 10 << 20, 280, start + poll.after);
    EXPECT_EQ(line.has_value(), poll.logged) << poll.percent << " at " << poll.after.count();
  }
  const auto line = progress.Line("g_2", 50.0f, 5 << 20, 10 << 20, 280, start);
  ASSERT_TRUE(line.has_value());  // each task on its own
  EXPECT_EQ(*line, "download g_2: 50.0% (5.0 of 10.0 MB) at 280 KB/s");  // the rate as the downloader gives it
  progress.Forget("g_1");
  EXPECT_TRUE(progress.Line("g_1", 43.0f, 0, 0, 0, start + 54s).has_value());
}

}  // namespace
}  // namespace games
