// How long the client ran and how the main tabs were used, reported when the user quits.
#pragma once

#include <array>
#include <string>

#include "webservices/named_stopwatch.h"

namespace webservices {

struct TabUsage {
  std::string name;
  int hits = 0;
  int minutes = 0;
};

class TabUsageStats {
 public:
  static constexpr int kTabCount = 4;
  static constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

  explicit TabUsageStats(NamedStopwatch::Clock clock = &NamedStopwatch::MonotonicSeconds);
  ~TabUsageStats();
  TabUsageStats(const TabUsageStats&) = delete;
  TabUsageStats& operator=(const TabUsageStats&) = delete;

  // Counts the visit of the tab being left when it lasted two minutes or more, then starts
  // timing tab. Nothing for the tab already shown or a tab above 3.
  void SwitchTab(unsigned tab);
  // Sets the quit time and sends the run-duration report; returns its result. The visit of
  // the tab shown now is not counted.
  int Report(const std::string& user_id, const std::string& password);

  int currentTab() const { return currentTab_; }
  const std::array<TabUsage, kTabCount>& tabs() const { return tabs_; }
  const std::string& startTime() const { return startTime_; }
  const std::string& quitTime() const { return quitTime_; }

 private:
  StopwatchHandle stopwatch_;
  int currentTab_ = -1;
  std::array<TabUsage, kTabCount> tabs_;
  std::string startTime_;
  std::string quitTime_;
};

}  // namespace webservices
