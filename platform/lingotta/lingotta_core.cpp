/*
 * Records every call of the language interface as "<name> <argument>" in order, and keeps the
 * folder, the list of added languages and the current choice. All of it sits under one mutex.
 * Nothing is translated, and reset clears every field for a fresh start.
 */
#include "platform/lingotta/lingotta_core.h"

#include <algorithm>

namespace Tessel {

lingotta_core& lingotta_core::instance() {
  // Never deleted, so the object stays usable until the process ends.
  static lingotta_core* core = new lingotta_core();
  return *core;
}

// Callers already hold lock_; Record takes no lock of its own.
void lingotta_core::Record(const char* name, const std::string& argument) {
  calls_.push_back(std::string(name) + " " + argument);
}

bool lingotta_core::init(const std::string& language_folder) {
  std::lock_guard guard(lock_);
  Record("init", language_folder);
  folder_ = language_folder;
  return true;
}

bool lingotta_core::add_lanuage_list(const std::string& language) {
  std::lock_guard guard(lock_);
  Record("add_lanuage_list", language);
  // A language added twice is listed once, though both calls are recorded.
  if (std::find(languages_.begin(), languages_.end(), language) == languages_.end())
    languages_.push_back(language);
  return true;
}

bool lingotta_core::change_lanuage(const std::string& language) {
  std::lock_guard guard(lock_);
  Record("change_lanuage", language);
  // Only a language added before can be chosen; a refused choice is still recorded.
  if (std::find(languages_.begin(), languages_.end(), language) == languages_.end()) return false;
  current_ = language;
  return true;
}

std::vector<std::string> lingotta_core::calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

std::string lingotta_core::current_language() const {
  std::lock_guard guard(lock_);
  return current_;
}

void lingotta_core::reset() {
  std::lock_guard guard(lock_);
  calls_.clear();
  languages_.clear();
  folder_.clear();
  current_.clear();
}

}  // namespace Tessel
