/*
 * Keeps a linear back/forward list of navigation entries under a single mutex, with current as the
 * index of the shown entry (-1 while empty). Push filters out excluded and suppressed entries and
 * adds the rest after the current position. Back and Forward move current and return the entry
 * there, or the empty entry at the ends.
 */
#include "ui/navigation_history.h"

namespace client_ui {

void NavigationHistory::AddExcludedPrefix(std::string prefix) {
  std::lock_guard guard(lock);
  excludedPrefixes.push_back(std::move(prefix));
}

// Takes no lock itself, so Push can call it while holding the lock. An empty prefix never matches.
bool NavigationHistory::IsExcluded(const std::string& url) const {
  for (const std::string& prefix : excludedPrefixes)
    if (!prefix.empty() && prefix.size() <= url.size() && url.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

void NavigationHistory::Push(const NavigationEntry& entry) {
  std::lock_guard guard(lock);
  // A load that starts before the view knows its address (one replaced at once) is no page.
  if (entry.url.empty() || IsExcluded(entry.url)) return;
  // The suppression is spent only by an entry that got past the address and prefix checks.
  if (suppressNext) {
    suppressNext = false;
    return;
  }
  // A repeat of the last recorded tab and address is dropped, so reloads do not grow the list.
  if (!entries.empty() && entries.back().tab == entry.tab && entries.back().url == entry.url) return;
  // Drops the forward entries. With A B C and current 0, pushing D leaves A D with current 1.
  if (!entries.empty()) entries.resize(static_cast<std::size_t>(current + 1));
  entries.push_back(entry);
  current = static_cast<int>(entries.size()) - 1;
}

NavigationEntry NavigationHistory::Back() {
  std::lock_guard guard(lock);
  if (entries.empty() || current == -1) return {};
  current -= 1;
  // At the first entry current drops to -1 and is reset to 0, so Back returns the empty entry and
  // stays on the first page.
  if (current >= 0) return entries[static_cast<std::size_t>(current)];
  current = 0;
  return {};
}

NavigationEntry NavigationHistory::Forward() {
  std::lock_guard guard(lock);
  if (entries.empty()) return {};
  // Only moves while an entry exists past current; at the last entry nothing changes.
  if (current < static_cast<int>(entries.size()) - 1) {
    current += 1;
    return entries[static_cast<std::size_t>(current)];
  }
  return {};
}

bool NavigationHistory::CanGoBack() const {
  std::lock_guard guard(lock);
  return current > 0;
}

bool NavigationHistory::CanGoForward() const {
  std::lock_guard guard(lock);
  return current >= 0 && current < static_cast<int>(entries.size()) - 1;
}

NavigationEntry NavigationHistory::LastEntry() const {
  std::lock_guard guard(lock);
  return entries.empty() ? NavigationEntry{} : entries.back();
}

void NavigationHistory::SuppressNext() {
  std::lock_guard guard(lock);
  suppressNext = true;
}

int NavigationHistory::Current() const {
  std::lock_guard guard(lock);
  return current;
}

std::size_t NavigationHistory::Size() const {
  std::lock_guard guard(lock);
  return entries.size();
}

}  // namespace client_ui
