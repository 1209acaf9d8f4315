// Which file systems the memory-mapped back end is used on.
#include "platform/bt/disk_back_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/scoped_root.h"

namespace bt {
namespace {
namespace fs = std::filesystem;

TEST(FileSystemReservesSpace, AskedOfTheFolderOrItsNearestExistingParent) {
  test_support::ScopedRoot root;
  const fs::path folder = fs::temp_directory_path() / ("parvolo-reserve-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  EXPECT_TRUE(FileSystemReservesSpace(folder));
  EXPECT_TRUE(FileSystemReservesSpace(folder / "not" / "yet" / "made"));
  // The probe leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(folder));
  // No file can be made here: the plain back end.
  EXPECT_FALSE(FileSystemReservesSpace("/proc/self"));
  EXPECT_FALSE(FileSystemReservesSpace(""));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace bt
