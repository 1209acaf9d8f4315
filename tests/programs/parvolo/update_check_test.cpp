/*
 * Tests LaunchUpdater. It returns false while no ParvoloUpdate lies in the program folder. Once a
 * script stands there, it returns true and starts the script, which writes its argument count to a
 * marker. Nothing is opened through the shell.
 */
#include "programs/parvolo/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace parvolo {
namespace {

using namespace std::chrono_literals;

TEST(LaunchUpdaterTest, StartsTheUpdateProgramOnlyWhenItIsThere) {
  test_support::ScopedRoot root;
  test_support::ScopedRecordingShell shell;
  test_support::TestFolder folder(L"Parvolo");
  const std::wstring program_folder = folder.windows + L"\\";
  EXPECT_FALSE(LaunchUpdater(program_folder));

  const auto marker = folder.Host("ran");
  // Written aside and renamed, so the marker is whole once it exists.
  test_support::WriteScript(folder.Host("ParvoloUpdate"), "echo \"$#\" > \"" + marker.string() +
                                                              ".part\" && mv \"" + marker.string() +
                                                              ".part\" \"" + marker.string() + "\"\n");
  EXPECT_TRUE(LaunchUpdater(program_folder));
  // Polls at most 500 times at 10 ms each, about five seconds, since the updater runs apart from
  // the test and the marker appears later.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  // The marker holds the script's $#, so "0" means the updater was started with no arguments.
  EXPECT_EQ(test_support::ReadFile(marker), "0\n");  // no parameters
  EXPECT_TRUE(shell->Opened().empty());
}

}  // namespace
}  // namespace parvolo
