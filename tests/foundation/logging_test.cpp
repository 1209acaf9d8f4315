#include "foundation/logging.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

TEST(RecreateLogFolderTest, TheFolderIsEmptiedAtEveryStart) {
  test_support::ScopedRoot root;
  const std::wstring folder = L"C:\\Users\\me\\AppData\\Local\\Parvolo\\log\\";
  const std::filesystem::path host = *win::ToHostPath(folder);

  ASSERT_TRUE(RecreateLogFolder(folder));  // missing: created
  EXPECT_TRUE(std::filesystem::is_directory(host));

  test_support::WriteFile(host / "20240101-000000.1Parvolo_", "old run");
  std::filesystem::create_directories(host / "nested" / "deeper");
  test_support::WriteFile(host / "nested" / "deeper" / "x.log", "older run");
  ASSERT_TRUE(RecreateLogFolder(folder));
  EXPECT_TRUE(std::filesystem::is_directory(host));
  EXPECT_TRUE(std::filesystem::is_empty(host));
  // The folders around it are left alone.
  EXPECT_TRUE(std::filesystem::is_directory(host.parent_path().parent_path()));
}

}  // namespace
}  // namespace foundation
