/*
 * Tests RunProcessAsync, which starts a program with arguments and a working folder, optionally
 * elevated, and calls back once the program has ended. TestFolder gives each path in two forms: a
 * Windows form for the call and a host form for checking files. A script writes a marker file, so
 * the callback can show that the process had finished.
 */
#include "foundation/run_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/support/recording_shell.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunProcessTest : public testing::Test {
 protected:
  test_support::TestFolder folder_{L"run_process"};
};

// A missing program or a missing working folder makes the call return false. The short sleep gives
// a stray callback time to appear.
TEST_F(RunProcessTest, MissingFileReturnsFalseAndNeverCallsBack) {
  std::atomic<int> calls{0};
  for (bool elevate : {false, true}) {
    EXPECT_FALSE(foundation::RunProcessAsync(folder_.Windows(L"missing.exe"), L"", L"", elevate, [&] { ++calls; }));
  }
  EXPECT_FALSE(foundation::RunProcessAsync(L"true", L"", folder_.Windows(L"no-folder"), false, [&] { ++calls; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 0);
}

TEST_F(RunProcessTest, CallsBackAfterTheProcessHasEnded) {
  // The marker is written just before the script ends.
  const fs::path marker = folder_.Host("marker.txt");
  test_support::WriteScript(folder_.Host("setup.sh"),
                            "sleep 0.2\nprintf '%s' \"$1\" > '" + marker.string() + "'\n");
  for (bool elevate : {false, true}) {
    // Removing the marker first keeps a stale file from the earlier round from passing the check.
    fs::remove(marker);
    std::promise<std::string> seen;
    // The quotes make "done now" arrive as the single argument $1, which the script writes into
    // the marker.
    ASSERT_TRUE(foundation::RunProcessAsync(folder_.Windows(L"setup.sh"), L"\"done now\"", folder_.windows,
                                            elevate, [&] { seen.set_value(test_support::ReadFile(marker)); }));
    auto result = seen.get_future();
    // The 60 s bound turns a callback that never comes into a failure instead of a hang.
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(result.get(), "done now");
  }
}

// A program that exits at once must still trigger the callback, and the callback runs on a thread
// other than the caller's.
TEST_F(RunProcessTest, ProgramThatEndsAtOnceStillCallsBack) {
  std::promise<std::thread::id> seen;
  ASSERT_TRUE(foundation::RunProcessAsync(L"true.exe", L"", L"", false,
                                          [&] { seen.set_value(std::this_thread::get_id()); }));
  auto result = seen.get_future();
  ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
  EXPECT_NE(result.get(), std::this_thread::get_id());
}

// A URL is handed to the shell rather than run, the callback comes without waiting, and the
// recording shell lists that one target.
TEST_F(RunProcessTest, TargetOpenedByTheShellCallsBackAtOnce) {
  test_support::ScopedRecordingShell shell;
  std::promise<void> seen;
  ASSERT_TRUE(foundation::RunProcessAsync(L"https://example.test/", L"", L"", false, [&] { seen.set_value(); }));
  EXPECT_EQ(seen.get_future().wait_for(60s), std::future_status::ready);
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"https://example.test/"});
}

}  // namespace
