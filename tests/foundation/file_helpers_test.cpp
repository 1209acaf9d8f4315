/*
 * Exercises the file helpers on Windows-style paths that win::ToHostPath maps onto host folders.
 * Each test starts from an empty C:\work and without drives.ini. That ini file under ParvoloRoot
 * supplies per-drive free space to GetDriveFreeBytes. Narrow-string paths are passed in the ANSI
 * code page, built with Ansi, so that non-ASCII folder names exercise the conversion. Failure
 * cases check both the false return and that the tree is left unchanged.
 */
#include "foundation/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadFile;

// Encodes wide text in the ANSI code page, the form that the narrow-string helpers take.
std::string Ansi(const std::wstring& text) { return win::EncodeCodePage(win::kCodePageAnsi, text); }

class FileHelpers : public testing::Test {
 protected:
  void SetUp() override {
    // Removed and recreated in SetUp, and removed again in TearDown, so leftovers from a failed
    // test cannot affect the next one.
    base_ = *win::ToHostPath(L"C:\\work");
    fs::remove_all(base_);
    fs::create_directories(base_);
    fs::remove(win::ParvoloRoot() / "drives.ini");
  }
  void TearDown() override {
    fs::remove_all(base_);
    fs::remove(win::ParvoloRoot() / "drives.ini");
  }
  fs::path base_;
};

TEST_F(FileHelpers, FileExistsOnlyForFiles) {
  std::ofstream(base_ / "f.txt") << "x";
  EXPECT_TRUE(foundation::FileExists(L"C:\\work\\f.txt"));
  // Matching ignores case, as Windows paths do.
  EXPECT_TRUE(foundation::FileExists(L"C:\\WORK\\F.TXT"));
  EXPECT_FALSE(foundation::FileExists(L"C:\\work"));
  EXPECT_FALSE(foundation::FileExists(L"C:\\work\\none"));
}

TEST_F(FileHelpers, CreateDirectoriesMakesTheLastFolderWithOrWithoutSeparator) {
  // Covers a trailing backslash, no trailing separator, and forward slashes.
  for (const std::wstring path : {L"C:\\work\\a\\b\\c\\", L"C:\\work\\d\\e\\f", L"C:/work/g/h"}) {
    EXPECT_TRUE(foundation::CreateDirectories(path)) << testing::PrintToString(path);
    EXPECT_TRUE(fs::is_directory(*win::ToHostPath(path))) << testing::PrintToString(path);
  }
  // Calling again on a folder that already exists still reports success.
  EXPECT_TRUE(foundation::CreateDirectories(L"C:\\work\\a\\b\\c"));  // exists already
}

TEST_F(FileHelpers, CreateDirectoriesReportsRealFailure) {
  std::ofstream(base_ / "file") << "x";
  // Fails when a path component is a file, when the target itself is a file, and for empty,
  // relative or Q: paths.
  EXPECT_FALSE(foundation::CreateDirectories(L"C:\\work\\file\\sub"));
  EXPECT_FALSE(foundation::CreateDirectories(L"C:\\work\\file"));
  EXPECT_FALSE(foundation::CreateDirectories(L""));
  EXPECT_FALSE(foundation::CreateDirectories(L"relative\\x"));
  EXPECT_FALSE(foundation::CreateDirectories(L"Q:\\x"));
}

TEST_F(FileHelpers, EnsureFolderTakesAnsiText) {
  EXPECT_TRUE(foundation::EnsureFolder(Ansi(L"C:\\work\\存档\\新游戏")));
  EXPECT_TRUE(fs::is_directory(base_ / "存档" / "新游戏"));
  EXPECT_TRUE(foundation::EnsureFolder(Ansi(L"C:\\work\\存档")));
}

TEST_F(FileHelpers, DeleteFolderRemovesTheTreeButNothingBeyondALink) {
  fs::create_directories(base_ / "tree" / "sub");
  std::ofstream(base_ / "tree" / "sub" / "f") << "x";
  fs::create_directories(base_ / "outside");
  std::ofstream(base_ / "outside" / "keep") << "x";
  // A directory link inside the tree points outside it; deleting the tree must remove the link
  // itself without following it, so outside/keep survives.
  fs::create_directory_symlink(base_ / "outside", base_ / "tree" / "link");
  EXPECT_TRUE(foundation::DeleteFolder("C:\\work\\tree"));
  EXPECT_FALSE(fs::exists(base_ / "tree"));
  EXPECT_TRUE(fs::exists(base_ / "outside" / "keep"));
  // Deleting a folder that is already gone reports false.
  EXPECT_FALSE(foundation::DeleteFolder("C:\\work\\tree"));  // nothing left to delete
}

TEST_F(FileHelpers, DeleteFolderNeverExpandsWildcards) {
  // A folder literally named * sits beside a and b. The * in the path is taken literally, so only
  // that folder is removed, and ? matches nothing.
  for (const char* name : {"a", "b", "*"}) fs::create_directory(base_ / name);
  EXPECT_TRUE(foundation::DeleteFolder("C:\\work\\*"));
  EXPECT_FALSE(fs::exists(base_ / "*"));
  EXPECT_TRUE(fs::exists(base_ / "a"));
  EXPECT_TRUE(fs::exists(base_ / "b"));
  EXPECT_FALSE(foundation::DeleteFolder("C:\\work\\?"));
  EXPECT_TRUE(fs::exists(base_ / "a"));
}

TEST_F(FileHelpers, DeleteFolderRefusesDriveRootsAndBadPaths) {
  // Drive roots in several spellings, a path climbing above a root with .., and empty, relative
  // and Q: paths are all refused, and C:\work survives.
  for (const char* path : {"C:\\", "C:", "c:/", "Z:\\", "Z:\\..", "", "relative", "Q:\\x"})
    EXPECT_FALSE(foundation::DeleteFolder(path)) << path;
  EXPECT_TRUE(fs::exists(base_));
}

TEST_F(FileHelpers, DeleteFolderTakesAnsiText) {
  fs::create_directories(base_ / "日志");
  EXPECT_TRUE(foundation::DeleteFolder(Ansi(L"C:\\work\\日志")));
  EXPECT_FALSE(fs::exists(base_ / "日志"));
}

TEST_F(FileHelpers, WriteStringToFileCreatesAndReplaces) {
  const std::string path = Ansi(L"C:\\work\\标记");
  ASSERT_TRUE(foundation::WriteStringToFile(path, "first, longer text"));
  ASSERT_TRUE(foundation::WriteStringToFile(path, "12345"));
  EXPECT_EQ(ReadFile(base_ / "标记"), "12345");
  // Exactly one entry in the folder shows that the replacing write left no extra file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 1);
}

TEST_F(FileHelpers, WriteStringToFileFailsWithoutTouchingAnything) {
  EXPECT_FALSE(foundation::WriteStringToFile("C:\\work\\missing\\f", "x"));
  fs::create_directory(base_ / "folder");
  EXPECT_FALSE(foundation::WriteStringToFile("C:\\work\\folder", "x"));
  EXPECT_TRUE(fs::is_directory(base_ / "folder"));
  EXPECT_FALSE(foundation::WriteStringToFile("Q:\\f", "x"));
  // The failed writes created nothing, so only the folder made above is present.
  EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 1);
}

TEST_F(FileHelpers, DriveFreeBytesFromTheDriveOfThePath) {
  // drives.ini has a section per drive with a free value. The drive letter is taken from the path,
  // so both a deep nonexistent path and a bare lowercase c: give 123456789.
  std::ofstream(win::ParvoloRoot() / "drives.ini") << "[C:]\nfree=123456789\n";
  std::uint64_t free_bytes = 0;
  ASSERT_TRUE(foundation::GetDriveFreeBytes(L"C:\\work\\no\\such\\folder", free_bytes));
  EXPECT_EQ(free_bytes, 123456789u);
  ASSERT_TRUE(foundation::GetDriveFreeBytes(L"c:", free_bytes));
  EXPECT_EQ(free_bytes, 123456789u);
}

TEST_F(FileHelpers, DriveFreeBytesFailureLeavesTheOutputAlone) {
  std::uint64_t free_bytes = 42;
  EXPECT_FALSE(foundation::GetDriveFreeBytes(L"C", free_bytes));
  EXPECT_FALSE(foundation::GetDriveFreeBytes(L"Q:\\", free_bytes));
  EXPECT_FALSE(foundation::GetDriveFreeBytes(L"\\\\server\\share", free_bytes));
  // A missing colon, a Q: root and a UNC share all fail and leave the 42 untouched, while Z:
  // succeeds even with no drives.ini present.
  EXPECT_EQ(free_bytes, 42u);
  EXPECT_TRUE(foundation::GetDriveFreeBytes(L"Z:\\", free_bytes));
  EXPECT_NE(free_bytes, 42u);
}

}  // namespace
