// Gives one test its own PARVOLO_ROOT and XDG_RUNTIME_DIR (folders below the program's), so
// that tests sharing a process never see each other's files; the old values come back after.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

class ScopedRoot {
 public:
  ScopedRoot() : old_root_(Get("PARVOLO_ROOT")), old_runtime_(Get("XDG_RUNTIME_DIR")) {
    static std::atomic<int> counter{0};
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test == nullptr ? "root" : std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::path(old_root_) / (name + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_ / "run");
    setenv("PARVOLO_ROOT", path_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (path_ / "run").c_str(), 1);
  }
  ~ScopedRoot() {
    setenv("PARVOLO_ROOT", old_root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
  }
  ScopedRoot(const ScopedRoot&) = delete;
  ScopedRoot& operator=(const ScopedRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::string Get(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
  }

  std::string old_root_;
  std::string old_runtime_;
  std::filesystem::path path_;
};

// $PARVOLO_ROOT/<name of the running test>: a folder of the test's own (not yet made).
inline std::filesystem::path TestOwnFolder() {
  const char* root = std::getenv("PARVOLO_ROOT");
  return std::filesystem::path(root == nullptr ? "" : root) /
         testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace test_support
