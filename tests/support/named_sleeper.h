// A child process with a chosen program file name: a copy of /bin/sleep under that name,
// started with an argument vector and killed (and reaped) when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

extern char** environ;

namespace test_support {

class NamedSleeper {
 public:
  // Copies /bin/sleep to folder/name; Start runs it.
  NamedSleeper(const std::filesystem::path& folder, const std::string& name)
      : path_(folder / name) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/sleep", path_,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ~NamedSleeper() { Kill(); }
  NamedSleeper(const NamedSleeper&) = delete;
  NamedSleeper& operator=(const NamedSleeper&) = delete;

  bool Start(const std::string& seconds = "30") {
    std::string program = path_.string();
    std::string argument = seconds;
    char* argv[] = {program.data(), argument.data(), nullptr};
    return posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) == 0;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  std::filesystem::path path_;
  pid_t pid_ = -1;
};

}  // namespace test_support
