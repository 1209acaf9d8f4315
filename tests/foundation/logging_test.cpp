#include "foundation/logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "foundation/log_retention.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

// The log file glog makes for a run: timestamp, process id, the program's extension.
std::string RunFileName(int run, int part = 0) {
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "202401%02d-1000%02d", 1 + run % 28, part);
  return std::string(stamp) + "." + std::to_string(1000 + run) + "Parvolo_";
}

// Writes the run's file as if the run had just ended (later runs are newer).
void WriteRun(const fs::path& folder, int run, std::size_t bytes, int part = 0) {
  const fs::path file = folder / RunFileName(run, part);
  test_support::WriteFile(file, std::string(bytes, 'x'));
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1000 - run) +
                                std::chrono::seconds(part));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class LogRotationTest : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
  fs::path folder_ = root_.path() / "log";
};

TEST_F(LogRotationTest, ManyStartsKeepTheLastRunsAndThePreviousRunSurvives) {
  const LogRetention retention{5, 1 << 20, 3};
  for (int run = 0; run < 12; ++run) {
    ASSERT_TRUE(RotateLogFolder(folder_, retention)) << run;
    const auto before = Names(folder_);
    if (run > 0) EXPECT_TRUE(before.count(RunFileName(run - 1))) << "previous run gone at start " << run;
    EXPECT_LE(before.size(), retention.runs - 1) << run;
    WriteRun(folder_, run, 100);
  }
  ASSERT_TRUE(RotateLogFolder(folder_, retention));
  EXPECT_EQ(Names(folder_), (std::set<std::string>{RunFileName(8), RunFileName(9), RunFileName(10), RunFileName(11)}));
}

TEST_F(LogRotationTest, OneRunIsAllTheFilesOfItsProcess) {
  fs::create_directories(folder_);
  WriteRun(folder_, 1, 10);
  WriteRun(folder_, 2, 10, 0);
  WriteRun(folder_, 2, 10, 1);  // the same process went on in a second file
  WriteRun(folder_, 3, 10);
  fs::create_symlink(folder_ / RunFileName(3), folder_ / ".INFO");
  fs::create_directories(folder_ / "kept-folder");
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
    ASSERT_TRUE(RotateLogFolder(folder_, LogRetention{5, c.totalBytes, 1}));
    const auto names = Names(folder_);
    EXPECT_EQ(names.size(), c.runsLeft) << c.bytesPerRun;
    for (std::size_t i = 0; i < c.runsLeft; ++i) EXPECT_TRUE(names.count(RunFileName(5 - static_cast<int>(i))));
  }
}

TEST_F(LogRotationTest, AMissingFolderIsCreated) {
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
  PruneCrashReports(reports, 3);
  EXPECT_EQ(Names(reports), (std::set<std::string>{"crash_4.txt", "crash_5.txt", "crash_6.txt"}));
  PruneCrashReports(root_.path() / "missing", 3);  // nothing to do
}

}  // namespace
}  // namespace foundation
