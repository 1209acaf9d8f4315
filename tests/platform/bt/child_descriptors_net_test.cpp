// No descriptor of a running download (its package files, listen sockets, peer and web-seed
// connections) reaches a child process, whoever starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win/process.h"
#include "tests/support/running_download.h"

extern char** environ;

namespace {

// A program that runs until it is ended.
const char* const kSleeper = "/bin/sleep";

// A child started as a library would: posix_spawn with nothing closed.
pid_t SpawnPlainly() {
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, kSleeper, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;  // posix_spawn returns once the program runs
}

TEST(ChildDescriptorsTest, ChildrenStartedDuringADownloadInheritNoneOfItsDescriptors) {
  test_support::RunningDownload download(test_support::TestOwnFolder());
  ASSERT_TRUE(download.Start());

  // Our own start of a program.
  std::optional<win::ProcessHandle> ours = win::SpawnProcess(kSleeper, {"sleep", "600"});
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(download.SessionDescriptors(ours->Pid()), std::vector<std::string>{}) << "SpawnProcess";
  ours->Terminate();
  ours->Wait();

  // A start by a library that closes nothing.
  const pid_t plain = SpawnPlainly();
  ASSERT_GT(plain, 0);
  EXPECT_EQ(download.SessionDescriptors(plain), std::vector<std::string>{}) << "posix_spawn";
  kill(plain, SIGKILL);
  waitpid(plain, nullptr, 0);
}

}  // namespace
