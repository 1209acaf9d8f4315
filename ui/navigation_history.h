// The back and forward list of the main window's page views: every page that starts
// loading, with its tab and the game selected then; pages under an excluded prefix (login
// and launcher pages, local files) are never recorded.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace client_ui {

struct NavigationEntry {
  int tab = -1;
  std::string url;
  int gameId = -1;

  bool IsEmpty() const { return tab == -1 && url.empty() && gameId == -1; }
  bool operator==(const NavigationEntry&) const = default;
};

class NavigationHistory {
 public:
  void AddExcludedPrefix(std::string prefix);
  bool IsExcluded(const std::string& url) const;
  // Records the entry unless it is excluded, the one recording to skip, or the same page as
  // the last one; a new page drops the entries after the current one.
  void Push(const NavigationEntry& entry);
  // The entry before / after the current one; the empty entry when there is none.
  NavigationEntry Back();
  NavigationEntry Forward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  // The last recorded entry (empty entry when nothing is recorded).
  NavigationEntry LastEntry() const;
  // The next offered page that is not excluded is not recorded.
  void SuppressNext();

  int Current() const;
  std::size_t Size() const;

 private:
  mutable std::mutex lock;
  std::vector<NavigationEntry> entries;
  int current = -1;
  bool suppressNext = false;
  std::vector<std::string> excludedPrefixes;
};

}  // namespace client_ui
