/*
 * Checks that StartSiblingPrograms and StartUrlProtocolRegistrar launch only those companion
 * programs that exist as files in the given folder, and with which arguments. Each fake program is
 * a shell script that records that it started and what it was passed in a .out file. The launches
 * are not waited for, so the tests poll for that file. The recording shell member lets the tests
 * also confirm that nothing was opened through the shell.
 */
#include "foundation/companion_programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

class CompanionProgramsTest : public testing::Test {
 protected:
  // A program that writes "started" and its arguments into <name>.out.
  void WriteProgram(const std::string& name) {
    // The script writes to a .tmp file and then renames it, so WaitForOutput, which polls only for
    // existence, never reads a half-written file.
    test_support::WriteScript(folder_.Host(name),
                              "printf 'started%s\\n' \"$*\" > \"" + Output(name).string() + ".tmp\"\n"
                              "mv \"" + Output(name).string() + ".tmp\" \"" + Output(name).string() + "\"\n");
  }
  std::filesystem::path Output(const std::string& name) { return folder_.Host(name + ".out"); }
  // The program's output once it has run (they are not waited for).
  std::string WaitForOutput(const std::string& name) {
    // Polls every 10 ms for up to 60 seconds; a program that never ran yields the sentinel text,
    // which fails the caller's equality check with a readable value.
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      if (std::filesystem::exists(Output(name))) return test_support::ReadFile(Output(name));
      std::this_thread::sleep_for(10ms);
    }
    return "(not started)";
  }
  // The trailing backslash is part of the folder text handed to the functions under test.
  std::wstring Folder() const { return folder_.windows + L"\\"; }

  test_support::ScopedRoot root_;
  test_support::TestFolder folder_{L"Parvolo"};
  test_support::ScopedRecordingShell shell_;
};

TEST_F(CompanionProgramsTest, AbsentProgramsAreNotStarted) {
  EXPECT_EQ(StartSiblingPrograms(Folder(), 0x400000), 0);
  EXPECT_FALSE(StartUrlProtocolRegistrar(Folder()));
  std::filesystem::create_directories(folder_.Host("Velmont.exe"));  // a folder is no program
  EXPECT_EQ(StartSiblingPrograms(Folder(), 0x400000), 0);
  EXPECT_TRUE(shell_->Opened().empty());
}

TEST_F(CompanionProgramsTest, PresentSiblingsStartTheSecondWithTheInstanceHandle) {
  WriteProgram("Velmont");
  WriteProgram("Corvel");
  // Velmont gets no argument and prints just "started", while Corvel gets the instance handle, so
  // 0x400000 appears in decimal as 4194304.
  EXPECT_EQ(StartSiblingPrograms(Folder(), 0x400000), 2);
  EXPECT_EQ(WaitForOutput("Velmont"), "started\n");
  EXPECT_EQ(WaitForOutput("Corvel"), "started4194304\n");
  EXPECT_TRUE(shell_->Opened().empty());
}

TEST_F(CompanionProgramsTest, OnlyThePresentSiblingStarts) {
  WriteProgram("Corvel");
  EXPECT_EQ(StartSiblingPrograms(Folder(), 77), 1);
  EXPECT_EQ(WaitForOutput("Corvel"), "started77\n");
  EXPECT_FALSE(std::filesystem::exists(Output("Velmont")));
}

TEST_F(CompanionProgramsTest, ThePresentRegistrarStartsWithoutParameters) {
  WriteProgram("Kestrum");
  EXPECT_TRUE(StartUrlProtocolRegistrar(Folder()));
  EXPECT_EQ(WaitForOutput("Kestrum"), "started\n");
}

}  // namespace
}  // namespace foundation
