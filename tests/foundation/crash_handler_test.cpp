/*
 * Tests InstallCrashHandler and UninstallCrashHandler in two ways: through the report record the
 * handler fills from the version and folders it is given, and through whether a report file
 * appears after a process aborts. The crashing code runs in a registered child role, so the abort
 * ends only that child process. The parent then reads the exit status and the report folder.
 */
#include "foundation/crash_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

const wchar_t kReportFolder[] = L"C:\\reports\\crash\\";

// Installs the handler (and, with "uninstall", takes it away again), then aborts.
[[maybe_unused]] const bool kCrashingChild = test_support::RegisterChildRole(
    "crash", [](const std::string& argument) {
      // A nonzero install result makes the child exit with 3 instead of aborting, so the parent's
      // abort-status check fails rather than searching for a report.
      auto handler = InstallCrashHandler(L"1.2.3.4", kReportFolder, L"C:\\logs\\");
      if (handler->install_result != 0) return 3;
      if (argument == "uninstall") UninstallCrashHandler(std::move(handler));
      std::abort();
      return 0;
    });

// Host path onto which the Windows report folder is mapped; the dereference assumes the mapping
// succeeds.
std::filesystem::path ReportFolder() { return *win::ToHostPath(kReportFolder); }

// Gives the contents of the single file in the report folder. It gives an empty string when the
// folder is empty or missing, because the error_code overload does not throw, and a marker text as
// soon as a second entry is seen.
std::string OnlyReport() {
  std::string found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ReportFolder(), ec)) {
    if (!found.empty()) return "(more than one report)";
    found = test_support::ReadFile(entry.path());
  }
  return found;
}

class CrashHandlerTest : public testing::Test {
 protected:
  test_support::ScopedRoot root_;  // the children report into this test's own folder
};

TEST_F(CrashHandlerTest, TheRecordNamesTheProgramAndItsVersion) {
  auto handler = InstallCrashHandler(L"2.0.1.7", kReportFolder, L"C:\\logs\\");
  ASSERT_EQ(handler->install_result, 0);
  const CrashReportRecord& record = handler->record;
  EXPECT_EQ(record.application_name, L"TesselClient");
  EXPECT_EQ(record.application_version, L"2.0.1.7");
  EXPECT_EQ(record.email_subject, L"TesselClient 2.0.1.7 Error Report");
  EXPECT_EQ(record.restart_command_line, L"/restart");
  EXPECT_EQ(record.flags, 0x55FFFu);
  EXPECT_TRUE(std::filesystem::is_directory(ReportFolder()));
  EXPECT_TRUE(std::filesystem::is_empty(ReportFolder()));  // nothing reported before a fault
  UninstallCrashHandler(std::move(handler));
}

TEST_F(CrashHandlerTest, ALongVersionKeepsTheSubjectWithinItsLimit) {
  auto handler = InstallCrashHandler(std::wstring(400, L'9'), kReportFolder, L"");
  // A 400-character version makes the subject far longer than the limit, and the handler cuts it
  // to exactly 260 characters.
  EXPECT_EQ(handler->record.email_subject.size(), 260u);
  UninstallCrashHandler(std::move(handler));
}

TEST_F(CrashHandlerTest, AFaultLeavesAReportInTheFolder) {
  test_support::ChildProcess child("crash");
  // The expected status of 128 plus SIGABRT separates a real abort from the early exit code 3 used
  // when installation fails.
  EXPECT_EQ(child.Wait(), 128 + SIGABRT);
  const std::string report = OnlyReport();
  EXPECT_NE(report.find("Application: TesselClient\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Version: 1.2.3.4\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Log File: C:\\logs\\"), std::string::npos) << report;
  EXPECT_NE(report.find("SIGABRT"), std::string::npos) << report;
}

TEST_F(CrashHandlerTest, AfterUninstallingNoReportIsMade) {
  test_support::ChildProcess child("crash", "uninstall");
  EXPECT_EQ(child.Wait(), 128 + SIGABRT);
  // The empty result covers both an empty folder and a folder that was never created.
  EXPECT_EQ(OnlyReport(), "");
}

}  // namespace
}  // namespace foundation
