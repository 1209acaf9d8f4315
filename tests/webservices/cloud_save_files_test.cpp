/*
 * Checks the file helpers behind the cloud save: which server file names are plain, a file's MD5,
 * size and last-write time, and UnzipIntoParent. UnzipIntoParent takes a zip whose entries sit
 * under a top folder named like the save folder and unpacks it into that folder's parent. Most
 * tests here check that it writes nothing outside that folder, matches the folder name in any
 * letter case, creates a missing folder, and leaves the old saves as they were when unpacking
 * fails half way. Each test works in its own folder named after it and reads the results on the
 * host through HostOf.
 */
#include "webservices/cloud_save_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/md5.h"
#include "foundation/zip_archive.h"
#include "platform/win/file_system.h"
#include "tests/support/save_folder_files.h"
#include "webservices/cloud_save_transfer.h"

namespace webservices {
namespace {

using test_support::FolderTree;
using test_support::HostOf;
using test_support::ReadHostFile;
using test_support::WriteHostFile;
using test_support::WriteZip;

class CloudSaveFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The trailing backslash lets tests append file names directly.
    folder_ = "C:\\files\\" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "\\";
  }
  std::string folder_;
};

TEST_F(CloudSaveFilesTest, PlainFileNamesOnly) {
  struct Case {
    const char* name;
    bool plain;
  };
  // Rejected: empty, dot names, a drive colon, slashes, wildcards, a tab, an alternate stream, a
  // pipe or quotes. A percent-encoded slash is plain text and passes.
  const Case cases[] = {
      {"42.zip", true},           {"备份 1.zip", true}, {"a%2F..%2Fb.zip", true},
      {"", false},                {".", false},         {"..", false},
      {"C:evil.zip", false},      {"a/b", false},       {"a\\b", false},
      {"a?b", false},             {"a*b", false},       {"a\tb", false},
      {"file.zip:stream", false}, {"a|b", false},       {"\"q\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST_F(CloudSaveFilesTest, Md5AndSizeOfAFile) {
  const std::string path = folder_ + "data.bin";
  // An embedded NUL and a 200000-byte run check that the digest covers the whole file, not a C
  // string.
  const std::string bytes = std::string("abc\0def", 7) + std::string(200000, 'x');
  WriteHostFile(HostOf(path), bytes);
  foundation::MD5 digest;
  digest.Update(bytes.data(), bytes.size());
  EXPECT_EQ(FileMd5Hex(path), digest.HexDigest());
  // A missing file gives an empty string.
  EXPECT_EQ(FileMd5Hex(folder_ + "missing.bin"), "");
  WriteHostFile(HostOf(folder_ + "empty.bin"), "");
  EXPECT_EQ(FileMd5Hex(folder_ + "empty.bin"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(CloudSaveFilesTest, UploadableSizeStopsBelowThirtyMebibytes) {
  struct Case {
    std::uint64_t size;
    bool uploadable;
  };
  // Sizes below the limit pass; the limit itself and above do not.
  for (const Case c : {Case{0, true}, Case{kCloudSaveSizeLimit - 1, true},
                       Case{kCloudSaveSizeLimit, false}, Case{kCloudSaveSizeLimit + 1, false}}) {
    const std::string path = folder_ + std::to_string(c.size) + ".zip";
    WriteHostFile(HostOf(path), "");
    std::filesystem::resize_file(HostOf(path), c.size);  // sparse
    EXPECT_EQ(IsUploadableSize(path), c.uploadable) << c.size;
  }
  // A missing file is not uploadable.
  EXPECT_FALSE(IsUploadableSize(folder_ + "missing.zip"));
}

TEST_F(CloudSaveFilesTest, LastWriteTimeInLocalTime) {
  const std::string path = folder_ + "t.zip";
  WriteHostFile(HostOf(path), "x");
  // A POSIX TZ eight hours ahead of UTC, so the expected text is local time, eight hours past the
  // UTC reading.
  setenv("TZ", "XYZ-8", 1);
  tzset();
  ASSERT_TRUE(win::SetFileLastWriteTime(foundation::AnsiToWide(path), 1291028069));
  EXPECT_EQ(FileLastWriteTimeText(path), "2010-11-29 18:54:29");
  EXPECT_EQ(FileLastWriteTimeText(folder_ + "missing.zip"), "");
  // Restores the zone so later tests read local time as before.
  unsetenv("TZ");
  tzset();
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentRecreatesTheFolderAndKeepsOtherFiles) {
  const std::string save = folder_ + foundation::WideToAnsi(L"存档");
  WriteHostFile(HostOf(save) / "甲.sav", "old");
  WriteHostFile(HostOf(save) / "other.txt", "kept");
  const std::string zip = folder_ + "backup.zip";
  // A directory entry, a file replacing an old one, and a file in a new subfolder.
  ASSERT_TRUE(WriteZip(HostOf(zip), {{foundation::WideToAnsi(L"存档/"), ""},
                                     {foundation::WideToAnsi(L"存档/甲.sav"), "new"},
                                     {foundation::WideToAnsi(L"存档/子/乙.dat"), "deep"}}));
  ASSERT_TRUE(UnzipIntoParent(zip, save));
  // other.txt, absent from the zip, stays; the file the zip holds replaces its old bytes.
  const std::map<std::string, std::string> expected = {
      {"甲.sav", "new"}, {"other.txt", "kept"}, {"子/", ""}, {"子/乙.dat", "deep"}};
  EXPECT_EQ(FolderTree(HostOf(save)), expected);
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentWritesNothingBesideTheFolder) {
  const std::string save = folder_ + "Save";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // The prefix case needs the name match to end at a separator: SaveX starts with Save but is
  // another folder.
  const Case cases[] = {
      {"sibling folder", {{"Save/a.sav", "a"}, {"Other/evil.txt", "x"}}},
      {"file beside", {{"Save/a.sav", "a"}, {"evil.txt", "x"}}},
      {"a file named as the folder", {{"Save", "x"}}},
      {"prefix of the name", {{"Save/a.sav", "a"}, {"SaveX/evil.txt", "x"}}},
      {"climbing out", {{"Save/../evil.txt", "x"}}},
      {"absolute", {{"/evil.txt", "x"}}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder.
    std::filesystem::remove_all(HostOf(folder_));
    const std::string zip = folder_ + "zips\\hostile.zip";
    ASSERT_TRUE(WriteZip(HostOf(zip), c.entries)) << c.name;
    EXPECT_FALSE(UnzipIntoParent(zip, save)) << c.name;
    const std::map<std::string, std::string> only_the_zip = {{"zips/", ""},
                                                             {"zips/hostile.zip", ReadHostFile(HostOf(zip))}};
    // A refused zip leaves nothing but itself, not even the save folder.
    EXPECT_EQ(FolderTree(HostOf(folder_)), only_the_zip) << c.name;
  }
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentAcceptsTheNameInAnotherLetterCase) {
  const std::string save = folder_ + "Save";
  const std::string zip = folder_ + "z.zip";
  // An upper-case entry folder against a mixed-case save folder.
  ASSERT_TRUE(WriteZip(HostOf(zip), {{"SAVE/a.sav", "a"}}));
  std::filesystem::create_directories(HostOf(save));
  EXPECT_TRUE(UnzipIntoParent(zip, save));
  EXPECT_EQ(ReadHostFile(HostOf(save) / "a.sav"), "a");
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentFoldsLetterCaseBeyondAscii) {
  // The zip names the folder in lower case, so case folding must cover letters outside ASCII.
  const std::string save = folder_ + foundation::WideToAnsi(L"Сохранения");
  const std::string zip = folder_ + "z.zip";
  ASSERT_TRUE(WriteZip(HostOf(zip), {{foundation::WideToAnsi(L"сохранения/a.sav"), "a"}}));
  std::filesystem::create_directories(HostOf(save));
  ASSERT_TRUE(UnzipIntoParent(zip, save));
  EXPECT_EQ(ReadHostFile(HostOf(save) / "a.sav"), "a");
}

// The second entry's data is damaged (stored, so its bytes can be changed): the first entry
// would already have replaced its file; the old folder must stay as it was, and nothing is
// left beside it.
TEST_F(CloudSaveFilesTest, UnzipIntoParentLeavesTheOldSavesWhenUnpackingFailsHalfWay) {
  const std::string save = folder_ + "Save";
  WriteHostFile(HostOf(save) / "a.sav", "old a");
  WriteHostFile(HostOf(save) / "b.sav", "old b");
  WriteHostFile(HostOf(save) / "sub" / "c.sav", "old c");
  const std::string zip = folder_ + "zips\\damaged.zip";
  const std::string payload = "PAYLOAD-0123456789-PAYLOAD";
  std::filesystem::create_directories(HostOf(zip).parent_path());
  zipFile writer = zipOpen64(HostOf(zip).c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(writer, nullptr);
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"Save/a.sav", "new a"}, {"Save/new.sav", "new"}, {"Save/b.sav", payload}}) {
    zip_fileinfo info{};
    // Written with minizip directly so one entry can be damaged; method 0 stores the data
    // uncompressed, so the payload's bytes appear in the file as they are.
    ASSERT_EQ(zipOpenNewFileInZip64(writer, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    0, 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(writer, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(writer), ZIP_OK);
  }
  ASSERT_EQ(zipClose(writer, nullptr), ZIP_OK);
  std::string bytes = ReadHostFile(HostOf(zip));
  // Changing one byte of b.sav's data breaks its check, so the failure comes on the third entry,
  // after two have been unpacked.
  bytes[bytes.find(payload) + 8] = 'X';
  WriteHostFile(HostOf(zip), bytes);

  // A snapshot of the whole test folder, so the check covers the save folder and anything beside
  // it.
  const auto before = FolderTree(HostOf(folder_));
  EXPECT_FALSE(UnzipIntoParent(zip, save));
  EXPECT_EQ(FolderTree(HostOf(folder_)), before);
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentMakesTheFolderWhenItIsMissing) {
  const std::string save = folder_ + "games\\Save";
  const std::string zip = folder_ + "z.zip";
  // Entries name the folder in lower case; the created folder takes the save folder's own
  // spelling.
  ASSERT_TRUE(WriteZip(HostOf(zip), {{"save/", ""}, {"save/a.sav", "a"}}));
  ASSERT_TRUE(UnzipIntoParent(zip, save));
  const std::map<std::string, std::string> expected = {{"Save/", ""}, {"Save/a.sav", "a"}};
  EXPECT_EQ(FolderTree(HostOf(folder_ + "games")), expected);
}

TEST_F(CloudSaveFilesTest, UnzipIntoParentNeedsAParentAndAZip) {
  EXPECT_FALSE(UnzipIntoParent(folder_ + "missing.zip", folder_ + "Save"));
  const std::string zip = folder_ + "z.zip";
  ASSERT_TRUE(WriteZip(HostOf(zip), {{"Save/a.sav", "a"}}));
  // A bare name has no parent folder.
  EXPECT_FALSE(UnzipIntoParent(zip, "Save"));
  EXPECT_FALSE(UnzipIntoParent(zip, folder_));  // ends in "\": no name of its own
  // Starts like a zip but is not one.
  WriteHostFile(HostOf(folder_ + "broken.zip"), "PK not really a zip");
  EXPECT_FALSE(UnzipIntoParent(folder_ + "broken.zip", folder_ + "Save"));
}

}  // namespace
}  // namespace webservices
