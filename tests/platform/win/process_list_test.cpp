/*
 * Tests the process listing built from /proc and the rule that picks a process's file name.
 * FindPid searches one ListProcesses snapshot for a pid. SleepingCopy copies the sleep program
 * under a chosen file name, starts it with a chosen argv[0], and ends and reaps it when destroyed,
 * so a listing can be checked against a live child with known names.
 */
#include "platform/win/process_list.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/win/process.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;

std::optional<win::ProcessEntry> FindPid(pid_t pid) {
  for (const win::ProcessEntry& entry : win::ListProcesses()) {
    if (entry.pid == pid) return entry;
  }
  return std::nullopt;
}

// Runs a copy of sleep under the given file name and argv[0].
class SleepingCopy {
 public:
  SleepingCopy(const fs::path& program, const std::string& argv0) {
    fs::copy_file(*win::FindOnPath("sleep"), program, fs::copy_options::overwrite_existing);
    process_ = win::SpawnProcess(program, {argv0, "30"});
  }
  ~SleepingCopy() {
    // Terminate then Wait, so that no child keeps running after the test.
    if (process_) {
      process_->Terminate();
      process_->Wait();
    }
  }
  pid_t Pid() const { return process_ ? process_->Pid() : -1; }

 private:
  std::optional<win::ProcessHandle> process_;
};

TEST(ProcessList, ListsThisProcessUnderItsFileName) {
  auto self = FindPid(getpid());
  ASSERT_TRUE(self);
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(self->exe_file, std::wstring(exe.begin(), exe.end()));
  EXPECT_EQ(self->parent_pid, getppid());
  EXPECT_EQ(self->uid, getuid());
}

TEST(ProcessList, ListsAChildByItsExeLinkEvenWhenTheFileIsGone) {
  test_support::TestFolder folder(L"plist_child");
  // The file is deleted before the listing, yet the name still comes from the child's exe link
  // rather than argv[0], blanks and non-ASCII letters included.
  SleepingCopy child(folder.Host("Game Runner 游戏"), "something-else");
  ASSERT_GT(child.Pid(), 0);
  fs::remove(folder.Host("Game Runner 游戏"));
  auto entry = FindPid(child.Pid());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->exe_file, L"Game Runner 游戏");
  EXPECT_EQ(entry->parent_pid, getpid());
}

TEST(ProcessList, WineProgramsAreListedByTheirWindowsName) {
  test_support::TestFolder folder(L"plist_wine");
  // For the wine preloader the name is the last part of the Windows path in argv[0].
  SleepingCopy child(folder.Host("wine64-preloader"), "C:\\Games\\Tessel\\Game.exe");
  ASSERT_GT(child.Pid(), 0);
  auto entry = FindPid(child.Pid());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->exe_file, L"Game.exe");
}

// A process that ends between the opening and the reading of its /proc files is passed over:
// the read fails with ESRCH, and nothing is thrown.
TEST(ProcessList, AProcFileOfAProcessThatEndedReadsAsEmpty) {
  auto child = win::SpawnProcess(*win::FindOnPath("sleep"), {"sleep", "30"});
  ASSERT_TRUE(child);
  const std::string cmdline = "/proc/" + std::to_string(child->Pid()) + "/cmdline";
  const int fd = ::open(cmdline.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The descriptor was opened while the child lived; once the child has ended, reading it must
  // give an empty string, while the test's own cmdline reads as nonempty.
  child->Terminate();
  child->Wait();
  std::string text = "unread";
  EXPECT_NO_THROW(text = win::ReadOpenFile(fd));
  EXPECT_EQ(text, "");
  ::close(fd);

  const int self = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(self, 0);
  EXPECT_FALSE(win::ReadOpenFile(self).empty());
  ::close(self);
}

TEST(ProcessFileName, PrefersTheExeLink) {
  struct Case {
    std::string exe;
    std::string argv0;
    std::wstring name;
  };
  const Case cases[] = {
      {"/usr/bin/python3.11", "python3", L"python3.11"},
      {"", "/usr/bin/python3", L"python3"},
      {"", "C:\\Games\\Game.exe", L"Game.exe"},
      {"", "", L""},
      {"/opt/a/Parvolo (deleted)", "", L"Parvolo"},
      {"/usr/bin/wine", "Z:\\x\\SETUP.EXE", L"SETUP.EXE"},
      {"/usr/bin/wine", "/usr/bin/wine", L"wine"},
      {"/usr/bin/winecfg", "C:\\x\\a.exe", L"winecfg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::ProcessFileName(c.exe, c.argv0), c.name) << c.exe << " / " << c.argv0;
  }
}

}  // namespace
