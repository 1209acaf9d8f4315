/*
 * Tests Windows-style file functions over a host folder: ToHostPath maps the C:\fs paths to a
 * scratch folder, which is made afresh in SetUp and removed in TearDown. The checks cover
 * attributes, one-level folder creation and removal, file deletion, wildcard listing that ignores
 * letter case, and setting and reading the last-write time.
 */
#include "platform/win/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

class FileSystem : public testing::Test {
 protected:
  void SetUp() override {
    // The optional from ToHostPath is dereferenced without a check, so the tests need drive C: to
    // map to a host folder.
    base_ = *win::ToHostPath(L"C:\\fs");
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }
  void WriteFile(const std::string& name, const std::string& text = "data") {
    // The default text "data" makes a four-byte file; FindFiles checks the size on a file written
    // with five bytes.
    std::ofstream(base_ / name, std::ios::binary) << text;
  }
  // An empty optional gives an empty list. The tests that expect nothing to be found use
  // EXPECT_FALSE on the optional directly instead.
  static std::vector<std::wstring> Names(const std::optional<std::vector<win::FindData>>& found) {
    std::vector<std::wstring> names;
    if (found) {
      for (const auto& f : *found) names.push_back(f.name);
    }
    return names;
  }
  fs::path base_;
};

TEST_F(FileSystem, AttributesTellFoldersFromFiles) {
  WriteFile("a.txt");
  WriteFile(".hidden");
  EXPECT_EQ(win::GetFileAttributes(L"C:\\fs"), win::FILE_ATTRIBUTE_DIRECTORY);
  // The upper-case path finds the lower-case file, and a plain file reports only the archive
  // attribute.
  EXPECT_EQ(win::GetFileAttributes(L"C:\\FS\\A.TXT"), win::FILE_ATTRIBUTE_ARCHIVE);
  // A name starting with a dot carries the hidden attribute, possibly among others, so only that
  // bit is tested.
  EXPECT_NE(win::GetFileAttributes(L"C:\\fs\\.hidden") & win::FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(win::GetFileAttributes(L"C:\\fs\\none"), win::INVALID_FILE_ATTRIBUTES);
  // A drive letter with no mapping behaves like a missing path.
  EXPECT_EQ(win::GetFileAttributes(L"Q:\\fs"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(win::IsExistingFolder(L"C:\\fs"));
  EXPECT_FALSE(win::IsExistingFolder(L"C:\\fs\\a.txt"));
  EXPECT_TRUE(win::PathExists(L"C:\\fs\\a.txt"));
}

TEST_F(FileSystem, CreateDirectoryMakesOneLevelOnly) {
  EXPECT_TRUE(win::CreateDirectory(L"C:\\fs\\one"));
  EXPECT_TRUE(fs::is_directory(base_ / "one"));
  EXPECT_FALSE(win::CreateDirectory(L"C:\\fs\\one"));  // exists already
  // A missing parent makes creation fail, and no intermediate folder is left behind.
  EXPECT_FALSE(win::CreateDirectory(L"C:\\fs\\two\\three"));
  EXPECT_FALSE(fs::exists(base_ / "two"));
  EXPECT_TRUE(win::RemoveDirectory(L"C:\\fs\\one"));
  EXPECT_FALSE(fs::exists(base_ / "one"));
}

TEST_F(FileSystem, DeleteFileRemovesFilesButNotFolders) {
  WriteFile("f");
  fs::create_directory(base_ / "d");
  // The name is matched ignoring case, so 'F' deletes f.
  EXPECT_TRUE(win::DeleteFile(L"C:\\fs\\F"));
  EXPECT_FALSE(fs::exists(base_ / "f"));
  EXPECT_FALSE(win::DeleteFile(L"C:\\fs\\f"));
  EXPECT_FALSE(win::DeleteFile(L"C:\\fs\\d"));
  EXPECT_TRUE(fs::is_directory(base_ / "d"));
}

TEST_F(FileSystem, FindFilesMatchesWildcardsIgnoringCase) {
  WriteFile("b.SAV", "12345");
  WriteFile("A.sav");
  WriteFile("c.txt");
  fs::create_directory(base_ / "sub");
  EXPECT_EQ(Names(win::FindFiles(L"C:\\fs\\*")),
            (std::vector<std::wstring>{L".", L"..", L"A.sav", L"b.SAV", L"c.txt", L"sub"}));
  EXPECT_EQ(Names(win::FindFiles(L"C:\\fs\\*.sav")), (std::vector<std::wstring>{L"A.sav", L"b.SAV"}));
  EXPECT_EQ(Names(win::FindFiles(L"C:\\fs\\?.T*")), (std::vector<std::wstring>{L"c.txt"}));
  // A pattern with no wildcard still goes through the case-insensitive match, and returns the
  // file's stored spelling and its size.
  const auto one = win::FindFiles(L"C:\\FS\\B.sav");
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0].name, L"b.SAV");
  EXPECT_EQ((*one)[0].size, 5u);
  // Naming the folder itself without a wildcard returns one entry for that folder.
  EXPECT_EQ(Names(win::FindFiles(L"C:\\fs")), (std::vector<std::wstring>{L"fs"}));
  // No match, a missing folder and a path with no separator each give an empty optional, not an
  // empty list.
  EXPECT_FALSE(win::FindFiles(L"C:\\fs\\*.none"));
  EXPECT_FALSE(win::FindFiles(L"C:\\missing\\*"));
  EXPECT_FALSE(win::FindFiles(L"no-separator"));
}

TEST_F(FileSystem, LastWriteTimeIsSetAndRead) {
  WriteFile("t");
  // The value set is read back unchanged through GetFileInformation.
  ASSERT_TRUE(win::SetFileLastWriteTime(L"C:\\fs\\t", 1000000000));
  const auto info = win::GetFileInformation(L"C:\\fs\\t");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->last_write, 1000000000);
  EXPECT_FALSE(win::SetFileLastWriteTime(L"C:\\fs\\none", 1));
}

}  // namespace
