// Stand-in for the outside language library: it takes the calls start-up makes and keeps a
// record of them; it translates nothing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Tessel {

class lingotta_core {
 public:
  // The process's object, made on first use.
  static lingotta_core& instance();

  // The folder the language files would be read from (narrow).
  bool init(const std::string& language_folder);
  bool add_lanuage_list(const std::string& language);
  bool change_lanuage(const std::string& language);

  // The calls so far, each as "<name> <argument>".
  std::vector<std::string> calls() const;
  std::string current_language() const;
  void reset();

 private:
  void Record(const char* name, const std::string& argument);

  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::vector<std::string> languages_;
  std::string folder_;
  std::string current_;
};

}  // namespace Tessel
