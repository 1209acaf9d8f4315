// A second process for tests that need one: the test program starts itself again, and the
// copy runs a registered role (a function) instead of its tests, in the parent's
// PARVOLO_ROOT and XDG_RUNTIME_DIR, and exits with the role's result.
//
//   [[maybe_unused]] const bool kWriter =
//       test_support::RegisterChildRole("writer", [](const std::string& argument) { ...; return 0; });
//   test_support::ChildProcess child("writer", "42");
//   EXPECT_EQ(child.Wait(), 0);
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

using ChildRole = std::function<int(const std::string& argument)>;

namespace child_detail {

inline constexpr const char* kRoleVariable = "PARVOLO_TEST_CHILD_ROLE";
inline constexpr const char* kArgumentVariable = "PARVOLO_TEST_CHILD_ARGUMENT";
inline constexpr const char* kRootVariable = "PARVOLO_TEST_CHILD_ROOT";
inline constexpr const char* kRuntimeVariable = "PARVOLO_TEST_CHILD_RUNTIME";

inline std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

inline std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// Runs before the first test: in a child, the role runs and the process ends.
class RoleEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const std::string role = Variable(kRoleVariable);
    if (role.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(Variable("PARVOLO_ROOT"), ignored);  // the child's own, unused
    setenv("PARVOLO_ROOT", Variable(kRootVariable).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", Variable(kRuntimeVariable).c_str(), 1);
    auto found = Roles().find(role);
    const int result = found == Roles().end() ? 99 : found->second(Variable(kArgumentVariable));
    std::fflush(nullptr);
    std::_Exit(result);
  }
};

}  // namespace child_detail

// Call at namespace scope (static initialisation); returns true.
inline bool RegisterChildRole(const std::string& name, ChildRole role) {
  if (child_detail::Roles().empty())
    testing::AddGlobalTestEnvironment(new child_detail::RoleEnvironment());
  child_detail::Roles()[name] = std::move(role);
  return true;
}

// Starts the role at construction; the destructor waits for it.
class ChildProcess {
 public:
  ChildProcess(const std::string& role, const std::string& argument = "") {
    using namespace child_detail;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> arguments = {"/proc/self/exe", filter};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("PARVOLO_TEST_CHILD_", 0) != 0) environment.emplace_back(*entry);
    }
    environment.push_back(std::string(kRoleVariable) + "=" + role);
    environment.push_back(std::string(kArgumentVariable) + "=" + argument);
    environment.push_back(std::string(kRootVariable) + "=" + Variable("PARVOLO_ROOT"));
    environment.push_back(std::string(kRuntimeVariable) + "=" + Variable("XDG_RUNTIME_DIR"));
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    if (posix_spawn(&pid_, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
  }
  ~ChildProcess() { Wait(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || status_ != kNotWaited; }

  // The role's result; 128 + signal when killed; -1 when it never started.
  int Wait() {
    if (pid_ <= 0) return status_ == kNotWaited ? -1 : status_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) {
        status_ = -1;
        pid_ = -1;
        return status_;
      }
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  pid_t pid() const { return pid_; }

 private:
  static constexpr int kNotWaited = -1000;
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  pid_t pid_ = -1;
  int status_ = kNotWaited;
};

}  // namespace test_support
