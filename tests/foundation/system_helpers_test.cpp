#include "foundation/system_helpers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// A child process that sleeps until the test ends it.
class Sleeper {
 public:
  Sleeper(const fs::path& program, const std::string& argv0) {
    std::vector<std::string> args = {argv0, "30"};
    char* argv[] = {args[0].data(), args[1].data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~Sleeper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

std::wstring Wide(const std::string& text) { return win::DecodeCodePage(win::kCodePageUtf8, text); }

TEST(IsProcessRunning, FindsTheExecutableNameIgnoringCaseAndExe) {
  const std::string name = "GameHost" + std::to_string(getpid());
  const fs::path program = win::ParvoloRoot() / name;
  fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
  Sleeper sleeper(program, "sleeper");
  ASSERT_NE(sleeper.pid(), 0u);
  EXPECT_EQ(foundation::IsProcessRunning(Wide(name)), sleeper.pid());
  EXPECT_EQ(foundation::IsProcessRunning(Wide("gamehost" + std::to_string(getpid()))), sleeper.pid());
  EXPECT_EQ(foundation::IsProcessRunning(Wide("GAMEHOST" + std::to_string(getpid()) + ".EXE")), sleeper.pid());
  EXPECT_EQ(foundation::IsProcessRunning(Wide(name + "x")), 0u);
}

TEST(IsProcessRunning, FindsTheFirstArgumentOfAProgramRunThroughAnother) {
  const std::string name = "Launcher" + std::to_string(getpid()) + ".exe";
  Sleeper sleeper("/bin/sleep", "C:\\Games\\Tile\\" + name);
  ASSERT_NE(sleeper.pid(), 0u);
  EXPECT_EQ(foundation::IsProcessRunning(Wide("LAUNCHER" + std::to_string(getpid()) + ".exe")), sleeper.pid());
}

TEST(IsProcessRunning, NothingRunningGivesZero) {
  EXPECT_EQ(foundation::IsProcessRunning(L"no-such-program-" + std::to_wstring(getpid()) + L".exe"), 0u);
  EXPECT_EQ(foundation::IsProcessRunning(L""), 0u);
}

TEST(Is64BitWindows, TrueOnA64BitIntelHost) {
#if defined(__x86_64__)
  EXPECT_TRUE(foundation::Is64BitWindows());
#else
  GTEST_SKIP() << "64-bit Intel host only";
#endif
}

}  // namespace
