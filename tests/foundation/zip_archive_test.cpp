/*
 * Checks ZipFolder and UnzipToFolder on the host filesystem, using archives written both by the
 * code under test and directly with minizip. Packing stores GBK names without the UTF-8 flag, with
 * the folder itself as first entry or, for a '*' pattern, its contents only. Extraction reads
 * names as UTF-8 only when flag 0x800 is set, sets file times in the local zone, and replaces
 * existing files and links in place. It refuses names leading outside the target, damaged
 * archives, bad CRCs, wrong entry counts and archives over the limits. Failures leave the previous
 * zip or target files as they were.
 */
#include "foundation/zip_archive.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadFile;

// Creates the parent folders first; the stream is binary, so the bytes land exactly as given.
void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Encode wide text as raw GBK or UTF-8 bytes, for entry names written or expected byte for byte.
std::string Gbk(const std::wstring& text) { return win::EncodeCodePage(win::kCodePageGbk, text); }
std::string Utf8(const std::wstring& text) { return win::EncodeCodePage(win::kCodePageUtf8, text); }

// Entry names (raw bytes) with their general-purpose flags, in archive order.
std::vector<std::pair<std::string, unsigned long>> RawEntries(const fs::path& zip_file) {
  std::vector<std::pair<std::string, unsigned long>> entries;
  // Opens the archive with minizip directly, so names are seen as the stored bytes and not as the
  // code under test decodes them; an archive that cannot be opened gives an empty list.
  unzFile unzip = unzOpen64(zip_file.c_str());
  if (unzip == nullptr) return entries;
  for (int r = unzGoToFirstFile(unzip); r == UNZ_OK; r = unzGoToNextFile(unzip)) {
    unz_file_info64 info{};
    char name[512] = {};
    // The name buffer holds 512 bytes; info.size_filename gives the stored length, which the tests
    // keep well below that.
    unzGetCurrentFileInfo64(unzip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    entries.emplace_back(std::string(name, info.size_filename), info.flag);
  }
  unzClose(unzip);
  return entries;
}

struct Entry {
  std::string name;
  std::string data;
  unsigned long flags = 0;
  // Deflate unless a test passes 0 for a stored entry, whose bytes then appear unchanged in the
  // archive.
  int method = Z_DEFLATED;
};

// Writes a zip with minizip's writer, entry names given as raw bytes.
void WriteZip(const fs::path& zip_file, const std::vector<Entry>& entries) {
  zipFile zip = zipOpen64(zip_file.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    // Noon on 1 January 2020: tm_zip's month counts from 0 and its year is written in full.
    info.tmz_date = tm_zip{0, 0, 12, 1, 0, 2020};
    // Negative window bits give the raw deflate stream zip uses. The level is 0 for stored entries
    // and 6 otherwise, and e.flags becomes the entry's general-purpose flag field.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                      e.method == 0 ? 0 : 6, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, 0, e.flags, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Every file below a folder with its contents ("/" after folder names).
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    // Folders get a trailing slash so an empty folder and an empty file are told apart; only
    // regular files are read.
    tree[entry.is_directory() ? relative + "/" : relative] =
        entry.is_regular_file() ? ReadFile(entry.path()) : "";
  }
  return tree;
}

class Zip : public testing::Test {
 protected:
  void SetUp() override {
    base_ = *win::ToHostPath(L"C:\\z");
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // The save folder of the examples: files of 4096 and 4097 bytes, an empty one, Chinese
  // names, a nested and an empty folder.
  void MakeSaveFolder() {
    const fs::path save = base_ / "存档";
    WriteFile(save / "a.sav", std::string(4096, 'a'));
    WriteFile(save / "存档一.sav", std::string(4097, 'b'));
    WriteFile(save / "empty.txt", "");
    WriteFile(save / "sub" / "嵌套" / "b.sav", "nested");
    // An empty folder, which must come back as an entry of its own.
    fs::create_directories(save / "空的");
  }
  bool Unzip(const std::string& zip_name, const std::wstring& target) {
    // Opens C:\z\<zip_name>, with the name decoded from UTF-8 into the wide path.
    return foundation::UnzipToFolder(L"C:\\z\\" + win::DecodeCodePage(win::kCodePageUtf8, zip_name), target);
  }

  fs::path base_;
};

TEST_F(Zip, PackingAFolderKeepsItAsTheTopEntryWithAnsiNames) {
  MakeSaveFolder();
  ASSERT_TRUE(foundation::ZipFolder(L"C:\\z\\存档", L"C:\\z\\save.zip"));
  std::vector<std::string> names;
  for (const auto& [name, flags] : RawEntries(base_ / "save.zip")) {
    names.push_back(name);
    EXPECT_EQ(flags & 0x800, 0u) << name;  // no UTF-8 flag
    EXPECT_EQ(flags & 0x2, 0x2u) << name;  // maximum compression
  }
  // Every folder appears as its own entry with a trailing slash, the empty folder included.
  const std::vector<std::string> expected = {
      Gbk(L"存档/"),          Gbk(L"存档/a.sav"),           Gbk(L"存档/empty.txt"),
      Gbk(L"存档/sub/"),      Gbk(L"存档/sub/嵌套/"),       Gbk(L"存档/sub/嵌套/b.sav"),
      Gbk(L"存档/存档一.sav"), Gbk(L"存档/空的/")};
  // The order of entries is not fixed, so the names are compared sorted; only the first entry is
  // checked by position.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected_sorted = expected;
  std::sort(expected_sorted.begin(), expected_sorted.end());
  EXPECT_EQ(sorted, expected_sorted);
  EXPECT_EQ(names.front(), Gbk(L"存档/"));
}

TEST_F(Zip, PackingAPatternAddsTheContentsOnly) {
  WriteFile(base_ / "save" / "a.sav", "a");
  WriteFile(base_ / "save" / "sub" / "b.sav", "b");
  // The trailing '*' packs what is inside save, without save itself as a prefix.
  ASSERT_TRUE(foundation::ZipFolder(L"C:\\z\\save\\*", L"C:\\z\\contents.zip"));
  std::vector<std::string> names;
  for (const auto& entry : RawEntries(base_ / "contents.zip")) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"a.sav", "sub/", "sub/b.sav"}));
}

TEST_F(Zip, RoundTripRestoresNamesContentsAndEvenSecondTimes) {
  MakeSaveFolder();
  const fs::path odd = base_ / "存档" / "a.sav";
  // An odd second on a.sav: zip entry times step in two seconds, so the extracted file shows
  // 1600000000.
  const timespec times[2] = {{1600000001, 0}, {1600000001, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, odd.c_str(), times, 0), 0);

  ASSERT_TRUE(foundation::ZipFolder(L"C:\\z\\存档", L"C:\\z\\save.zip"));
  // Neither the target nor its parent folders exist yet; extraction creates them.
  ASSERT_TRUE(foundation::UnzipToFolder(L"C:\\z\\save.zip", L"C:\\z\\new\\deep\\target"));
  const fs::path target = base_ / "new" / "deep" / "target";
  EXPECT_EQ(Tree(target / "存档"), Tree(base_ / "存档"));
  struct stat st {};
  ASSERT_EQ(stat((target / "存档" / "a.sav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
}

TEST_F(Zip, ExtractingReplacesExistingFilesAndKeepsOthers) {
  WriteZip(base_ / "in.zip", {{"save/a.sav", "new"}});
  WriteFile(base_ / "out" / "save" / "a.sav", "old contents");
  WriteFile(base_ / "out" / "save" / "other.sav", "kept");
  ASSERT_TRUE(foundation::UnzipToFolder(L"C:\\z\\in.zip", L"C:\\z\\out\\"));
  EXPECT_EQ(ReadFile(base_ / "out" / "save" / "a.sav"), "new");
  EXPECT_EQ(ReadFile(base_ / "out" / "save" / "other.sav"), "kept");
}

TEST_F(Zip, NamesAreReadAsUtf8OnlyWhenFlagged) {
  // The first name is UTF-8 with flag 0x800, the second GBK bytes with no flag; both must come out
  // as the intended wide names.
  WriteZip(base_ / "names.zip", {{Utf8(L"中文.txt"), "utf8", 0x800}, {Gbk(L"游戏.txt"), "ansi", 0}});
  ASSERT_TRUE(Unzip("names.zip", L"C:\\z\\out"));
  EXPECT_EQ(ReadFile(base_ / "out" / "中文.txt"), "utf8");
  EXPECT_EQ(ReadFile(base_ / "out" / "游戏.txt"), "ansi");
}

TEST_F(Zip, ArchiveWithoutEntriesOnlyCreatesTheTarget) {
  // An archive of zero entries; the target path a\b is still created.
  WriteZip(base_ / "empty.zip", {});
  ASSERT_TRUE(Unzip("empty.zip", L"C:\\z\\a\\b"));
  EXPECT_TRUE(fs::is_directory(base_ / "a" / "b"));
  EXPECT_TRUE(fs::is_empty(base_ / "a" / "b"));

  fs::create_directory(base_ / "nothing");
  // Packing an empty folder's contents gives a valid zip with no entries.
  ASSERT_TRUE(foundation::ZipFolder(L"C:\\z\\nothing\\*", L"C:\\z\\packed-empty.zip"));
  ASSERT_TRUE(Unzip("packed-empty.zip", L"C:\\z\\c"));
  EXPECT_TRUE(fs::is_empty(base_ / "c"));
}

TEST_F(Zip, HostileNamesWriteNothingOutsideTheTarget) {
  // Names that climb out with "..", are absolute, carry a drive letter, or hold a colon that would
  // name a stream.
  const std::string names[] = {"../x",      "/abs",           "\\abs2",        "C:\\x",
                               "C:x",       "a/../../y",      "..\\z",         "ok/..",
                               "a/b/../..", "sub\\..\\..\\w", "\xe2\x80\xa6/..", "stream:evil"};
  for (const auto& name : names) {
    fs::remove_all(base_ / "out");
    fs::create_directories(base_ / "out");
    const auto before = Tree(base_);
    // A harmless entry comes first, so the check also covers what was written before the refused
    // one.
    WriteZip(base_ / "evil.zip", {{"first.txt", "harmless"}, {name, "evil"}});
    EXPECT_FALSE(Unzip("evil.zip", L"C:\\z\\out")) << name;
    fs::remove(base_ / "evil.zip");
    auto after = Tree(base_);
    // Only the harmless entry before the hostile one may have appeared, inside the target.
    after.erase("out/first.txt");
    EXPECT_EQ(after, before) << name;
  }
  // Absolute names must not have reached the host's root.
  EXPECT_FALSE(fs::exists("/abs"));
  EXPECT_FALSE(fs::exists("/abs2"));
  // Nothing appears beside the base folder, where "../x" would point.
  EXPECT_FALSE(fs::exists(base_.parent_path() / "x"));
}

TEST_F(Zip, DamagedArchivesFailCleanly) {
  MakeSaveFolder();
  ASSERT_TRUE(foundation::ZipFolder(L"C:\\z\\存档", L"C:\\z\\good.zip"));
  const std::string good = ReadFile(base_ / "good.zip");
  // Cuts at 0, 1 and 22 bytes, at the middle, and 30 and 22 bytes before the end; an
  // end-of-central-directory record without a comment is 22 bytes, so the last cut drops exactly
  // that record.
  const size_t cuts[] = {0, 1, 22, good.size() / 2, good.size() - 30, good.size() - 22};
  for (const size_t cut : cuts) {
    fs::remove_all(base_ / "out");
    WriteFile(base_ / "cut.zip", good.substr(0, cut));
    EXPECT_FALSE(Unzip("cut.zip", L"C:\\z\\out")) << "cut at " << cut;
  }
  // A file made of one byte repeated 5000 times is not an archive at all.
  WriteFile(base_ / "garbage.zip", std::string(5000, '\x50'));
  EXPECT_FALSE(Unzip("garbage.zip", L"C:\\z\\out"));
  // An archive that does not exist fails too.
  EXPECT_FALSE(Unzip("missing.zip", L"C:\\z\\out"));
}

TEST_F(Zip, CorruptedDataFailsWithoutLeavingTheBadFile) {
  const std::string payload = "PAYLOAD-0123456789-PAYLOAD";
  // Method 0 stores the payload uncompressed, so it can be found and altered in the file's bytes.
  WriteZip(base_ / "crc.zip", {{"f.txt", payload, 0, 0}});  // stored, so the bytes are visible
  std::string bytes = ReadFile(base_ / "crc.zip");
  const size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  // Changes one byte inside the payload, so its CRC no longer matches.
  bytes[at + 8] = 'X';
  WriteFile(base_ / "crc.zip", bytes);
  WriteFile(base_ / "out" / "f.txt", "previous");
  EXPECT_FALSE(Unzip("crc.zip", L"C:\\z\\out"));
  // The existing f.txt keeps its old contents, and no partial file is left beside it.
  EXPECT_EQ(ReadFile(base_ / "out" / "f.txt"), "previous");
  EXPECT_EQ(Tree(base_ / "out").size(), 1u);
}

TEST_F(Zip, CorruptedDataLeavesNoNewFileAndKeepsTheEntriesBefore) {
  const std::string payload = "PAYLOAD-0123456789-PAYLOAD";
  WriteZip(base_ / "crc.zip", {{"good.txt", "fine", 0, 0}, {"d/f.txt", payload, 0, 0}});
  std::string bytes = ReadFile(base_ / "crc.zip");
  const size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 8] = 'X';
  WriteFile(base_ / "crc.zip", bytes);
  EXPECT_FALSE(Unzip("crc.zip", L"C:\\z\\out"));
  // good.txt, written before the damaged entry, stays; the folder d/ made for the damaged entry
  // stays too, but d/f.txt does not.
  EXPECT_EQ(Tree(base_ / "out"), (std::map<std::string, std::string>{{"good.txt", "fine"}, {"d/", ""}}));
}

TEST_F(Zip, AnEntryReplacesALinkRatherThanWritingThroughIt) {
  WriteZip(base_ / "in.zip", {{"f.txt", "new"}});
  WriteFile(base_ / "elsewhere.txt", "untouched");
  fs::create_directories(base_ / "out");
  // out/f.txt starts as a symlink to a file outside the target.
  fs::create_symlink(base_ / "elsewhere.txt", base_ / "out" / "f.txt");
  ASSERT_TRUE(Unzip("in.zip", L"C:\\z\\out"));
  // The link itself is replaced by a regular file, and the file it pointed to is unchanged.
  EXPECT_FALSE(fs::is_symlink(base_ / "out" / "f.txt"));
  EXPECT_EQ(ReadFile(base_ / "out" / "f.txt"), "new");
  EXPECT_EQ(ReadFile(base_ / "elsewhere.txt"), "untouched");
}

// The files' times are the entries' local times read in the process's time zone, as mktime
// reads them, in zones with and without summer time and with a half-hour offset.
TEST_F(Zip, EntryTimesAreReadInTheLocalTimeZone) {
  // TZ is saved here and restored at the end, because changing it affects mktime for the rest of
  // the process.
  const char* saved = std::getenv("TZ");
  const std::string previous = saved == nullptr ? "" : saved;
  // tm_zip fields in order: second, minute, hour, day, month from 0, full year; several fall in
  // the early hours near the 2024 spring and autumn clock changes.
  const tm_zip times[] = {{0, 0, 12, 1, 0, 2020},   {30, 45, 23, 15, 6, 2021},
                          {58, 59, 1, 31, 2, 2024}, {0, 30, 2, 10, 2, 2024},
                          {0, 30, 1, 3, 10, 2024}};
  for (const char* zone : {"UTC0", "Asia/Shanghai", "Europe/Berlin", "America/St_Johns"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (const tm_zip& when : times) {
      fs::remove_all(base_ / "out");
      zipFile zip = zipOpen64((base_ / "t.zip").c_str(), APPEND_STATUS_CREATE);
      ASSERT_NE(zip, nullptr);
      zip_fileinfo info{};
      info.tmz_date = when;
      // An entry without data, so only its time matters.
      ASSERT_EQ(zipOpenNewFileInZip64(zip, "t.txt", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0), ZIP_OK);
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
      ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
      ASSERT_TRUE(Unzip("t.zip", L"C:\\z\\out"));
      std::tm local{};
      local.tm_sec = static_cast<int>(when.tm_sec);
      local.tm_min = static_cast<int>(when.tm_min);
      local.tm_hour = static_cast<int>(when.tm_hour);
      local.tm_mday = static_cast<int>(when.tm_mday);
      local.tm_mon = static_cast<int>(when.tm_mon);
      local.tm_year = static_cast<int>(when.tm_year) - 1900;
      // -1 leaves it to mktime whether summer time applies, including for an hour that occurs
      // twice or not at all.
      local.tm_isdst = -1;
      struct stat st {};
      ASSERT_EQ(stat((base_ / "out" / "t.txt").c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, std::mktime(&local))
          << zone << " " << when.tm_year << "-" << when.tm_mon + 1 << "-" << when.tm_mday << " "
          << when.tm_hour << ":" << when.tm_min;
    }
  }
  if (saved == nullptr) unsetenv("TZ");
  else setenv("TZ", previous.c_str(), 1);
  tzset();
}

TEST_F(Zip, FailedPackingKeepsThePreviousZip) {
  WriteFile(base_ / "old.zip", "previous zip");
  // A missing folder and a pattern that matches nothing both fail while the old zip is left alone.
  EXPECT_FALSE(foundation::ZipFolder(L"C:\\z\\no-such-folder", L"C:\\z\\old.zip"));
  EXPECT_FALSE(foundation::ZipFolder(L"C:\\z\\*.none", L"C:\\z\\old.zip"));
  EXPECT_EQ(ReadFile(base_ / "old.zip"), "previous zip");
  // Only old.zip remains, so no temporary file was left.
  EXPECT_EQ(Tree(base_).size(), 1u);  // no temporary file left
  // Packing into a folder that does not exist fails.
  EXPECT_FALSE(foundation::ZipFolder(L"C:\\z\\old.zip", L"C:\\z\\missing\\new.zip"));

  // A failure half-way: an entry that is neither a file nor a folder.
  WriteFile(base_ / "save" / "a.sav", std::string(10000, 'a'));
  // A FIFO in the folder makes packing fail; the old zip must still hold its previous contents.
  ASSERT_EQ(mkfifo((base_ / "save" / "z.pipe").c_str(), 0600), 0);
  EXPECT_FALSE(foundation::ZipFolder(L"C:\\z\\save", L"C:\\z\\old.zip"));
  EXPECT_EQ(ReadFile(base_ / "old.zip"), "previous zip");
  EXPECT_EQ(Tree(base_).size(), 4u);  // old.zip, save/, save/a.sav, save/z.pipe
}

TEST_F(Zip, ArchivePathsOutsideTheAnsiCodePageFail) {
  WriteFile(base_ / "save" / "a.sav", "a");
  // A zip path with a character outside the ANSI code page is refused for packing and for
  // unpacking, and no file appears.
  EXPECT_FALSE(foundation::ZipFolder(L"C:\\z\\save", L"C:\\z\\\U0001F600.zip"));
  EXPECT_FALSE(fs::exists(base_ / "\U0001F600.zip"));
  EXPECT_FALSE(foundation::UnzipToFolder(L"C:\\z\\\U0001F600.zip", L"C:\\z\\out"));
}

TEST_F(Zip, EveryEntryNameIsCheckedBeforeTheFirstByteIsWritten) {
  // The valid entries come first in each archive, so the refusal must happen before any of them is
  // written.
  const std::string hostile[] = {"save/../../evil.txt", "save\\..\\..\\evil.txt", "save/a/../../../x",
                                 "/abs",                "\\abs",                   "C:\\x",
                                 "save/C:evil",         "save/ok.txt:stream"};
  for (const std::string& name : hostile) {
    fs::remove_all(base_ / "out");
    WriteFile(base_ / "out" / "save" / "ok.txt", "old");
    WriteZip(base_ / "evil.zip", {{"save/ok.txt", "new"}, {"save/new.txt", "new"}, {name, "evil"}});
    const auto before = Tree(base_);
    EXPECT_FALSE(Unzip("evil.zip", L"C:\\z\\out")) << name;
    // The whole base tree, including the old ok.txt, is unchanged.
    EXPECT_EQ(Tree(base_), before) << name;
  }
}

// The end record's entry count disagrees with the central directory: nothing is extracted.
TEST_F(Zip, AnEntryCountThatDisagreesWithTheDirectoryFails) {
  WriteZip(base_ / "five.zip",
           {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}, {"d.txt", "4"}, {"e.txt", "5"}});
  const std::string good = ReadFile(base_ / "five.zip");
  // rfind locates the last end-of-central-directory signature.
  const size_t end = good.rfind("PK\x05\x06");
  ASSERT_NE(end, std::string::npos);
  for (const char count : {'\x00', '\x03', '\x04', '\x06', '\x07'}) {
    std::string bytes = good;
    // Offsets 8 and 10 of that record hold this disk's entry count and the total as little-endian
    // 16-bit values; low bytes of 0, 3, 4, 6 or 7 all disagree with the five real entries.
    bytes[end + 8] = bytes[end + 10] = count;
    WriteFile(base_ / "count.zip", bytes);
    EXPECT_FALSE(Unzip("count.zip", L"C:\\z\\out")) << int{count};
    // Not even the target folder is created.
    EXPECT_FALSE(fs::exists(base_ / "out")) << int{count};
  }
  // The unaltered archive still extracts all five entries.
  ASSERT_TRUE(Unzip("five.zip", L"C:\\z\\out"));
  EXPECT_EQ(Tree(base_ / "out").size(), 5u);
}

// An entry whose recorded size is past the limit, written raw: refused with the limits every
// extraction takes, before a byte is written.
TEST_F(Zip, ArchivesBeyondTheDefaultLimitsWriteNothing) {
  zipFile zip = zipOpen64((base_ / "bomb.zip").c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  // raw=1 makes minizip store the given bytes as already compressed, so the declared uncompressed
  // size can be set freely.
  ASSERT_EQ(zipOpenNewFileInZip2_64(zip, "huge.bin", &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 6, 1, 1),
            ZIP_OK);
  const char deflated_nothing[] = {'\x03', '\x00'};
  ASSERT_EQ(zipWriteInFileInZip(zip, deflated_nothing, sizeof deflated_nothing), ZIP_OK);
  // One byte over the default total, declared as the entry's uncompressed size with a CRC of 0.
  const std::uint64_t declared = foundation::UnzipLimits{}.max_total_bytes + 1;
  ASSERT_EQ(zipCloseFileInZipRaw64(zip, declared, 0), ZIP_OK);
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  EXPECT_FALSE(Unzip("bomb.zip", L"C:\\z\\out"));
  // The refusal comes before the target folder is created.
  EXPECT_FALSE(fs::exists(base_ / "out"));
}

// A zip bomb and an archive of many entries stop at the limits they are given.
TEST_F(Zip, ExtractionStopsAtItsLimits) {
  // 64 MiB of zeros, which deflate shrinks below 1 MiB, as the next line checks.
  WriteZip(base_ / "zeros.zip", {{"zeros.bin", std::string(size_t{64} << 20, '\0')}});
  ASSERT_LT(fs::file_size(base_ / "zeros.zip"), 1u << 20);
  std::vector<Entry> many;
  // Twenty one-byte entries under many/.
  for (int i = 0; i < 20; ++i) many.push_back({"many/" + std::to_string(i), "x"});
  WriteZip(base_ / "many.zip", many);

  // Limits are {max_entries, max_total_bytes}, and both bounds are inclusive: 16 MiB is below the
  // 64 MiB of zeros while exactly 64 MiB extracts; 19 entries are too few for 20, 20 are enough,
  // and 19 bytes cannot hold twenty one-byte entries.
  const struct {
    const char* zip;
    foundation::UnzipLimits limits;
    bool extracts;
  } cases[] = {
      {"zeros.zip", {100, std::uint64_t{16} << 20}, false},
      {"zeros.zip", {100, std::uint64_t{64} << 20}, true},
      {"many.zip", {19, 1000}, false},
      {"many.zip", {20, 1000}, true},
      {"many.zip", {20, 19}, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(base_ / "out");
    foundation::UnzipOptions options;
    options.limits = c.limits;
    const std::wstring zip = L"C:\\z\\" + win::DecodeCodePage(win::kCodePageUtf8, c.zip);
    EXPECT_EQ(foundation::UnzipToFolder(zip, L"C:\\z\\out", options), c.extracts)
        << c.zip << " " << c.limits.max_entries << " " << c.limits.max_total_bytes;
    // A refused archive leaves no target folder at all.
    EXPECT_EQ(fs::exists(base_ / "out"), c.extracts) << c.zip;
  }
}

// Names of one folder that differ only in letter case (beyond ASCII too) land in one file.
TEST_F(Zip, NamesInAnotherLetterCaseMeetTheExistingFile) {
  // The existing folder and file have capitals outside ASCII.
  WriteFile(base_ / "out" / "Äpfel" / "Сохранение.sav", "old");
  WriteZip(base_ / "case.zip", {{Utf8(L"äpfel/сохранение.sav"), "new", 0x800},
                                {Utf8(L"ÄPFEL/NEU.sav"), "a", 0x800},
                                {Utf8(L"äpfel/neu.SAV"), "b", 0x800}});
  ASSERT_TRUE(Unzip("case.zip", L"C:\\z\\out"));
  // All three land in the existing Äpfel folder. The first overwrites Сохранение.sav and keeps
  // that name. The two NEU names become one file, named as the first entry wrote it and holding
  // the last entry's data.
  const std::map<std::string, std::string> expected = {
      {"Äpfel/", ""}, {"Äpfel/Сохранение.sav", "new"}, {"Äpfel/NEU.sav", "b"}};
  EXPECT_EQ(Tree(base_ / "out"), expected);
}

TEST(ZipText, CodePageConversions) {
  EXPECT_EQ(foundation::CStringWToA(L"存档", win::kCodePageGbk), "\xb4\xe6\xb5\xb5");
  // Decoding the GBK bytes through the ANSI code page gives the same word, so the ANSI code page
  // here reads them as GBK.
  EXPECT_EQ(foundation::CStringAToW("\xb4\xe6\xb5\xb5", win::kCodePageAnsi), L"存档");
  // An unmappable character becomes a single '?'.
  EXPECT_EQ(foundation::CStringWToA(L"\U0001F600", win::kCodePageAnsi), "?");
  // Empty input gives empty output in both directions.
  EXPECT_EQ(foundation::CStringAToW("", win::kCodePageUtf8), L"");
  EXPECT_EQ(foundation::CStringWToA(L"", win::kCodePageUtf8), "");
}

}  // namespace
