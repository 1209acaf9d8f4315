/*
 * Times each tab with its own stopwatch, named by the tab's index, and adds up the hits and
 * minutes of each tab. The constructor restarts all the stopwatches and stamps the start time.
 * SwitchTab closes the visit being left and restarts the new tab's watch. Report stamps the quit
 * time and passes this object to ReportRunDuration.
 */
#include "webservices/tab_usage_stats.h"

#include "foundation/string_helpers.h"
#include "webservices/statistics_requests.h"

namespace webservices {
namespace {

constexpr std::array<const char*, TabUsageStats::kTabCount> kTabNames = {
    "my_games", "game_library", "store", "bbs"};

}  // namespace

TabUsageStats::TabUsageStats(NamedStopwatch::Clock clock)
    : stopwatch_(MakeStopwatch(std::move(clock))) {
  for (int tab = 0; tab < kTabCount; ++tab) {
    stopwatch_->Restart(std::to_string(tab));
    tabs_[static_cast<std::size_t>(tab)] = TabUsage{kTabNames[static_cast<std::size_t>(tab)], 0, 0};
  }
  startTime_ = foundation::FormatCurrentTime(kTimeFormat);
}

TabUsageStats::~TabUsageStats() { FreeStopwatch(stopwatch_); }

void TabUsageStats::SwitchTab(unsigned tab) {
  if (tab >= static_cast<unsigned>(kTabCount) || static_cast<int>(tab) == currentTab_) return;
  // currentTab_ starts at -1, so the first switch counts nothing.
  if (currentTab_ >= 0) {
    // Floored to whole minutes: 179 elapsed gives 2 and counts a hit, while 119 gives 1 and counts
    // nothing.
    const int minutes = stopwatch_->Elapsed(std::to_string(currentTab_)) / 60;
    if (minutes > 1) {
      TabUsage& usage = tabs_[static_cast<std::size_t>(currentTab_)];
      usage.hits += 1;
      usage.minutes += minutes;
    }
  }
  currentTab_ = static_cast<int>(tab);
  stopwatch_->Restart(std::to_string(currentTab_));
}

int TabUsageStats::Report(const std::string& user_id, const std::string& password) {
  quitTime_ = foundation::FormatCurrentTime(kTimeFormat);
  return ReportRunDuration(user_id, password, *this);
}

}  // namespace webservices
