/*
 * Starts real child processes to check how the process lookups find programs by name. Sleeper runs
 * sleep under a chosen file name or first argument, and OtherUsersProcess runs it under another
 * user id; both kill and reap the child when they go out of scope. IsProcessRunning should return
 * the matching pid or 0, and FindOwnProcess adds a game-folder and a same-user condition. Before
 * each FindOwnProcess check, the tests wait until IsProcessRunning sees the newly started process.
 */
#include "foundation/system_helpers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// A child process that sleeps until the test ends it.
class Sleeper {
 public:
  // argv0 is passed apart from the program path so the first argument can differ from the file
  // that runs; "30" keeps sleep alive far longer than any test.
  Sleeper(const fs::path& program, const std::string& argv0) {
    std::vector<std::string> args = {argv0, "30"};
    char* argv[] = {args[0].data(), args[1].data(), nullptr};
    // A failed spawn leaves pid_ at 0, which the tests assert against and the destructor skips.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~Sleeper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // Waiting reaps the killed child so no zombie is left for later lookups to find.
      waitpid(pid_, nullptr, 0);
    }
  }
  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
};

// Converts UTF-8 test text to the wide strings the lookups take.
std::wstring Wide(const std::string& text) { return win::DecodeCodePage(win::kCodePageUtf8, text); }

TEST(IsProcessRunning, FindsTheExecutableNameIgnoringCaseAndExe) {
  // The process id in the name keeps the name unique to this test run.
  const std::string name = "GameHost" + std::to_string(getpid());
  const fs::path program = win::ParvoloRoot() / name;
  fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
  Sleeper sleeper(program, "sleeper");
  ASSERT_NE(sleeper.pid(), 0u);
  EXPECT_EQ(foundation::IsProcessRunning(Wide(name)), sleeper.pid());
  // Lowercase and uppercase-with-".EXE" spellings give the same pid, while one extra character
  // finds nothing.
  EXPECT_EQ(foundation::IsProcessRunning(Wide("gamehost" + std::to_string(getpid()))), sleeper.pid());
  EXPECT_EQ(foundation::IsProcessRunning(Wide("GAMEHOST" + std::to_string(getpid()) + ".EXE")), sleeper.pid());
  EXPECT_EQ(foundation::IsProcessRunning(Wide(name + "x")), 0u);
}

TEST(IsProcessRunning, FindsTheFirstArgumentOfAProgramRunThroughAnother) {
  const std::string name = "Launcher" + std::to_string(getpid()) + ".exe";
  // The file that runs is sleep, so only its Windows-style first argument carries the name, after
  // the last backslash.
  Sleeper sleeper("/bin/sleep", "C:\\Games\\Tile\\" + name);
  ASSERT_NE(sleeper.pid(), 0u);
  EXPECT_EQ(foundation::IsProcessRunning(Wide("LAUNCHER" + std::to_string(getpid()) + ".exe")), sleeper.pid());
}

TEST(IsProcessRunning, NothingRunningGivesZero) {
  EXPECT_EQ(foundation::IsProcessRunning(L"no-such-program-" + std::to_wstring(getpid()) + L".exe"), 0u);
  // An empty name matches no process.
  EXPECT_EQ(foundation::IsProcessRunning(L""), 0u);
}

// A copy of a program run as the user `uid` (only root may start one); the file is opened
// before the user changes, so the folders on its way need not be open to that user.
class OtherUsersProcess {
 public:
  OtherUsersProcess(const fs::path& program, uid_t uid) {
    const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    // If the program cannot be opened, pid_ stays 0 and no child is made.
    if (fd < 0) return;
    std::string argv0 = program.string(), seconds = "30";
    char* argv[] = {argv0.data(), seconds.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // setgid comes before setuid because once the user id is dropped the group may no longer be
      // changed; exec runs only if both succeed.
      if (setgid(uid) == 0 && setuid(uid) == 0) fexecve(fd, argv, environ);
      // Reached only when a step fails, so the child never returns into the test's code.
      _exit(127);
    }
    close(fd);
  }
  ~OtherUsersProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A failed fork leaves pid_ at -1, which reads as 0 here.
  std::uint32_t pid() const { return pid_ > 0 ? static_cast<std::uint32_t>(pid_) : 0; }

 private:
  pid_t pid_ = 0;
};

// Only a process of this user that runs the program from the game's folder counts.
TEST(FindOwnProcess, OnlyThisUsersProgramFromTheNamedFolder) {
  const std::string tag = std::to_string(getpid());
  const std::string name = "Tile" + tag + ".exe";
  const fs::path drive = *win::DriveFolder(L'C');
  const fs::path game = drive / "Games" / ("Own" + tag), elsewhere = drive / "Games" / ("Else" + tag);
  const std::wstring gameFolder = Wide("C:\\Games\\Own" + tag + "\\");
  for (const fs::path& folder : {game, elsewhere}) {
    fs::create_directories(folder);
    fs::copy_file("/bin/sleep", folder / name, fs::copy_options::overwrite_existing);
  }
  {
    Sleeper outside(elsewhere / name, "sleeper");
    ASSERT_NE(outside.pid(), 0u);
    ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(Wide(name)) == outside.pid(); }));
    // This copy runs from another folder, so naming the game folder excludes it, while an empty
    // folder accepts any.
    EXPECT_EQ(foundation::FindOwnProcess(Wide(name), gameFolder), 0u);
    EXPECT_EQ(foundation::FindOwnProcess(Wide(name), L""), outside.pid());
  }
  {
    Sleeper inside(game / name, "sleeper");
    ASSERT_NE(inside.pid(), 0u);
    ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(Wide(name)) == inside.pid(); }));
    // The folder matches with or without its trailing backslash and in any case, and the empty
    // folder accepts any.
    for (const std::wstring& folder : {gameFolder, gameFolder.substr(0, gameFolder.size() - 1),
                                       Wide("c:\\games\\OWN" + tag), std::wstring()})
      EXPECT_EQ(foundation::FindOwnProcess(Wide("TILE" + tag + ".EXE"), folder), inside.pid()) << folder.size();
    // A folder that is only a prefix of the real one does not match, nor does a folder beneath it.
    EXPECT_EQ(foundation::FindOwnProcess(Wide(name), Wide("C:\\Games\\Own")), 0u);
    EXPECT_EQ(foundation::FindOwnProcess(Wide(name), Wide("C:\\Games\\Own" + tag + "\\bin")), 0u);
  }
  {
    // Run through another program, named by its Windows path.
    Sleeper runner("/bin/sleep", "C:\\Games\\Own" + tag + "\\" + name);
    ASSERT_NE(runner.pid(), 0u);
    ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(Wide(name)) == runner.pid(); }));
    // A program run through sleep still counts when its first argument names a file in the game
    // folder.
    EXPECT_EQ(foundation::FindOwnProcess(Wide(name), gameFolder), runner.pid());
  }
  // Skipped rather than failed, because switching to uid 65534 needs root.
  if (getuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
  OtherUsersProcess other(game / name, 65534);
  ASSERT_NE(other.pid(), 0u);
  // It runs the program (any user's process is seen by name), yet it is not this user's.
  ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(Wide(name)) == other.pid(); }));
  EXPECT_EQ(foundation::FindOwnProcess(Wide(name), gameFolder), 0u);
  EXPECT_EQ(foundation::FindOwnProcess(Wide(name), L""), 0u);
}

TEST(Is64BitWindows, TrueOnA64BitIntelHost) {
#if defined(__x86_64__)
  EXPECT_TRUE(foundation::Is64BitWindows());
#else
  GTEST_SKIP() << "64-bit Intel host only";
#endif
}

}  // namespace
