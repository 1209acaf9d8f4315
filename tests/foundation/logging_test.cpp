/*
 * Tests log retention and the glog set-up. RotateLogFolder runs at each start. It creates the
 * folder if needed and deletes whole earlier runs, oldest first, keeping at most runs - 1 of them
 * within a total byte bound. It never deletes the newest earlier run, and a run is all files of
 * one process id. PruneCrashReports keeps only the newest reports. Runs are faked with file names
 * in glog's pattern and times an hour apart. The last two tests fork one child per run and look in
 * the real log folder.
 */
#include "foundation/logging.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/log_retention.h"
#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

// The log file glog makes for a run: timestamp, process id, the program's extension.
std::string RunFileName(int run, int part = 0) {
  char stamp[32];
  // 1 + run % 28 keeps the day valid for any run, and part changes only the seconds. The files of
  // one run therefore share the process id 1000 + run.
  std::snprintf(stamp, sizeof(stamp), "202401%02d-1000%02d", 1 + run % 28, part);
  return std::string(stamp) + "." + std::to_string(1000 + run) + "Parvolo_";
}

// Writes the run's file as if the run had just ended (later runs are newer).
void WriteRun(const fs::path& folder, int run, std::size_t bytes, int part = 0) {
  const fs::path file = folder / RunFileName(run, part);
  test_support::WriteFile(file, std::string(bytes, 'x'));
  // Run r is dated 1000 - r hours ago, so later runs are newer, and each later part of a run is
  // one second newer than its first.
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1000 - run) +
                                std::chrono::seconds(part));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  // Every entry is listed, so sub-folders and links count as well as files.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class LogRotationTest : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
  fs::path folder_ = root_.path() / "log";
};

TEST_F(LogRotationTest, ManyStartsKeepTheLastRunsAndThePreviousRunSurvives) {
  // At most five runs, under a megabyte bound that 100-byte runs never reach, so only the count
  // decides here.
  const LogRetention retention{5, 1 << 20, 3};
  for (int run = 0; run < 12; ++run) {
    // Rotation comes before the run writes its own file, as at a real start.
    ASSERT_TRUE(RotateLogFolder(folder_, retention)) << run;
    const auto before = Names(folder_);
    if (run > 0) {
      EXPECT_TRUE(before.count(RunFileName(run - 1))) << "previous run gone at start " << run;
    }
    // runs - 1 leaves the last place to the run that is starting.
    EXPECT_LE(before.size(), retention.runs - 1) << run;
    WriteRun(folder_, run, 100);
  }
  ASSERT_TRUE(RotateLogFolder(folder_, retention));
  // A last rotation after twelve runs leaves the four newest, 8 to 11.
  EXPECT_EQ(Names(folder_), (std::set<std::string>{RunFileName(8), RunFileName(9), RunFileName(10), RunFileName(11)}));
}

TEST_F(LogRotationTest, OneRunIsAllTheFilesOfItsProcess) {
  fs::create_directories(folder_);
  WriteRun(folder_, 1, 10);
  WriteRun(folder_, 2, 10, 0);
  WriteRun(folder_, 2, 10, 1);  // the same process went on in a second file
  WriteRun(folder_, 3, 10);
  // A symbolic link to run 3's file is gone after rotation, while the sub-folder stays.
  fs::create_symlink(folder_ / RunFileName(3), folder_ / ".INFO");
  fs::create_directories(folder_ / "kept-folder");
  // Room for one earlier run: run 1 goes and both files of run 2 stay. So runs are counted by
  // process id, not by file.
  ASSERT_TRUE(RotateLogFolder(folder_, LogRetention{3, 1 << 20, 1}));
  EXPECT_EQ(Names(folder_), (std::set<std::string>{RunFileName(2, 0), RunFileName(2, 1), RunFileName(3), "kept-folder"}));
}

TEST_F(LogRotationTest, TheTotalSizeBoundsTheEarlierRuns) {
  const struct {
    std::size_t bytesPerRun;
    std::uintmax_t totalBytes;
    std::size_t runsLeft;
  } cases[] = {
      {100, 1000, 4},   // within the bound: the count decides
      {300, 1000, 3},   // three runs fit
      {600, 1000, 1},   // one fits
      {5000, 1000, 1},  // the previous run stays even when it alone is over the bound
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (int run = 0; run < 6; ++run) WriteRun(folder_, run, c.bytesPerRun);
    // The byte bound applies to the earlier runs kept. For example, three 300-byte runs make 900,
    // which fits in 1000, but a fourth would make 1200.
    ASSERT_TRUE(RotateLogFolder(folder_, LogRetention{5, c.totalBytes, 1}));
    const auto names = Names(folder_);
    EXPECT_EQ(names.size(), c.runsLeft) << c.bytesPerRun;
    // The runs kept are always the newest, counting down from 5.
    for (std::size_t i = 0; i < c.runsLeft; ++i) EXPECT_TRUE(names.count(RunFileName(5 - static_cast<int>(i))));
  }
}

TEST_F(LogRotationTest, AMissingFolderIsCreated) {
  // Missing parent folders are created too.
  ASSERT_TRUE(RotateLogFolder(folder_ / "deeper", kLogRetention));
  EXPECT_TRUE(fs::is_directory(folder_ / "deeper"));
}

TEST_F(LogRotationTest, CrashReportsKeepTheNewest) {
  const fs::path reports = root_.path() / "crashrpt";
  fs::create_directories(reports);
  for (int i = 0; i < 7; ++i) {
    const fs::path file = reports / ("crash_" + std::to_string(i) + ".txt");
    test_support::WriteFile(file, "report");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(100 - i));
  }
  // Seven reports a minute apart; keeping three leaves the newest, 4 to 6.
  PruneCrashReports(reports, 3);
  EXPECT_EQ(Names(reports), (std::set<std::string>{"crash_4.txt", "crash_5.txt", "crash_6.txt"}));
  // A missing folder is simply skipped and must not throw.
  PruneCrashReports(root_.path() / "missing", 3);  // nothing to do
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One program run in a child process (glog is set up once per process): sets up logging,
// logs a line of each severity but FATAL and ends; its standard error goes to `errors`.
int RunThatLogs(const std::string& tag, const fs::path& errors) {
  // fork gives each run a fresh process for glog's one-time set-up. The child's standard error
  // goes to the file so the parent can check it for messages about log files that could not be
  // created.
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    InitLogging();
    LOG(INFO) << tag << " info";
    LOG(WARNING) << tag << " warning";
    LOG(ERROR) << tag << " error";
    ShutdownLogging();
    // _exit ends the child without running the atexit handlers and static destructors it shares
    // with the parent.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Death by a signal maps to 128 + signal number, so it never reads as exit code 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(LogRotationTest, EveryRunLogsEverySeverityIntoOneFileWithoutAClash) {
  // The folder the program logs into, as a host path.
  const fs::path folder = *win::ToHostPath(GetLogFolder());
  const std::vector<std::string> tags = {"first-run", "second-run"};  // started within the same second
  for (const std::string& tag : tags) {
    const fs::path errors = root_.path() / (tag + ".err");
    ASSERT_EQ(RunThatLogs(tag, errors), 0) << tag;
    const std::string stderrText = ReadAll(errors);
    // Neither wording of the message about a log file that could not be created may appear.
    EXPECT_EQ(stderrText.find("Could not create log file"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("COULD NOT CREATE LOGFILE"), std::string::npos) << stderrText;
  }
  std::vector<std::string> runFiles;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) runFiles.push_back(ReadAll(entry.path()));
  }
  // Exactly one regular file per run. All severities go into it, and the two runs started within a
  // second must not collide on a name.
  ASSERT_EQ(runFiles.size(), tags.size());
  for (const std::string& tag : tags) {
    int filesOfRun = 0;
    for (const std::string& text : runFiles) {
      if (text.find(tag) == std::string::npos) continue;
      ++filesOfRun;
      for (const char* severity : {" info", " warning", " error"}) {
        EXPECT_NE(text.find(tag + severity), std::string::npos) << tag << severity;
      }
    }
    EXPECT_EQ(filesOfRun, 1) << tag;
  }
}

// What the README says of the log folder at start: earlier runs' logs stay, up to the bound
// of runs; the oldest go first.
TEST_F(LogRotationTest, StartKeepsTheLastRunsLogsAndDropsTheOldest) {
  const fs::path folder = *win::ToHostPath(GetLogFolder());
  // One run more than the bound, so the first run's file must be gone after the last start.
  const std::size_t runs = kLogRetention.runs + 1;
  for (std::size_t run = 0; run < runs; ++run) {
    const std::string tag = "run-" + std::to_string(run) + "-of-many";
    ASSERT_EQ(RunThatLogs(tag, root_.path() / (tag + ".err")), 0) << tag;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
    // The count grows by one per run up to kLogRetention.runs and then holds, because each start
    // prunes to runs - 1 before adding its own file.
    EXPECT_EQ(files, std::min(run + 1, kLogRetention.runs)) << "after " << tag;
  }
  std::string kept;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) kept += ReadAll(entry.path());
  EXPECT_EQ(kept.find("run-0-of-many"), std::string::npos);
  for (std::size_t run = 1; run < runs; ++run)
    EXPECT_NE(kept.find("run-" + std::to_string(run) + "-of-many"), std::string::npos) << run;
}

}  // namespace
}  // namespace foundation
