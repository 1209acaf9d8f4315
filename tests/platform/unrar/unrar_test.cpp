// The RAR layer against real RAR 4 and RAR 5 archives, and against hostile ones written for
// the test: what is unpacked, what is refused, and that nothing lands outside the folder.
#include "platform/unrar/unrar.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/unrar/volume_names.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TestFolder;

std::string Ansi(const std::wstring& text) { return win::EncodeCodePage(win::GetACP(), text); }

std::string TestData(const std::string& name) {
  return Ansi(win::ToWindowsPath(fs::path(PARVOLO_RAR_TESTDATA) / name));
}

struct Outcome {
  int open_result = 0;
  int result = 0;  // first failure of a header read or an unpacking, else 0
  std::string error;
  std::uint64_t scanned_bytes = 0;
  std::uint64_t reported_bytes = 0;  // sum of the callback's blocks
  std::vector<std::string> headers;
};

int CountBlocks(unsigned message, std::intptr_t user, std::intptr_t, std::intptr_t size) {
  if (message == unrar::UCM_PROCESSDATA) *reinterpret_cast<std::uint64_t*>(user) += static_cast<std::uint64_t>(size);
  return 0;
}

Outcome RunArchive(const std::string& archive_path, int operation, const std::string& dest,
                   unsigned open_mode = unrar::RAR_OM_EXTRACT) {
  Outcome outcome;
  unrar::OpenArchiveData data;
  data.archive_name = archive_path;
  data.open_mode = open_mode;
  data.callback = CountBlocks;
  data.user_data = reinterpret_cast<std::intptr_t>(&outcome.reported_bytes);
  unrar::Archive* archive = unrar::RAROpenArchiveEx(data);
  outcome.open_result = data.open_result;
  if (archive == nullptr) return outcome;
  unrar::HeaderData header;
  int result;
  while ((result = unrar::RARReadHeader(archive, &header)) == unrar::ERAR_SUCCESS) {
    outcome.headers.push_back(header.file_name);
    outcome.scanned_bytes += header.unpacked_size;
    const int processed = unrar::RARProcessFile(archive, operation, dest, "");
    if (processed != 0) {
      result = processed;
      break;
    }
  }
  outcome.result = result == unrar::ERAR_END_ARCHIVE ? 0 : result;
  outcome.error = unrar::RARGetErrorText(archive);
  if (outcome.result != 0) unrar::RARRemoveCreated(archive);
  unrar::RARCloseArchive(archive);
  return outcome;
}

// Every file below `folder` with its size ("a/b" -> size, links as "-> target").
std::map<std::string, std::string> UnpackedListing(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().lexically_relative(folder).generic_string();
    if (it->is_symlink())
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      files[name] = "dir";
    else
      files[name] = std::to_string(fs::file_size(it->path()));
  }
  return files;
}

struct GoodCase {
  const char* archive;
  std::map<std::string, std::string> expected;  // a selection of what must be there
  std::uint64_t total;
};

class GoodArchives : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodArchives, UnpackWholeWithTheScannedTotal) {
  const GoodCase& c = GetParam();
  TestFolder target(L"good");
  const Outcome outcome = RunArchive(TestData(c.archive), unrar::RAR_EXTRACT, Ansi(target.windows) + "\\");
  ASSERT_EQ(outcome.open_result, 0);
  ASSERT_EQ(outcome.result, 0) << outcome.error;
  EXPECT_EQ(outcome.scanned_bytes, c.total);
  EXPECT_EQ(outcome.reported_bytes, c.total);
  const auto listing = UnpackedListing(target.host);
  for (const auto& [name, what] : c.expected) {
    ASSERT_TRUE(listing.count(name)) << name;
    EXPECT_EQ(listing.at(name), what) << name;
  }
}

// Listing (small reads, the data seeked over) walks the same headers with the same sizes.
TEST_P(GoodArchives, ListingWalksTheSameHeaders) {
  const GoodCase& c = GetParam();
  TestFolder target(L"listed");
  const Outcome unpacked = RunArchive(TestData(c.archive), unrar::RAR_EXTRACT, Ansi(target.windows) + "\\");
  const Outcome listed = RunArchive(TestData(c.archive), unrar::RAR_SKIP, "", unrar::RAR_OM_LIST);
  ASSERT_EQ(listed.open_result, 0);
  ASSERT_EQ(listed.result, 0) << listed.error;
  EXPECT_EQ(listed.scanned_bytes, c.total);
  EXPECT_EQ(listed.headers, unpacked.headers);
}

INSTANTIATE_TEST_SUITE_P(
    Rar, GoodArchives,
    testing::Values(
        GoodCase{"rar.rar", {{"test.txt", "20"}, {"testlink", "-> test.txt"}, {"testdir/test.txt", "20"}, {"testemptydir", "dir"}}, 40},
        GoodCase{"rar_compress_normal.rar", {{"LibarchiveAddingTest.html", "20111"}, {"testdir/LibarchiveAddingTest.html", "20111"}}, 40242},
        GoodCase{"rar_compress_best.rar", {{"LibarchiveAddingTest.html", "20111"}, {"testdir/test.txt", "20"}}, 40242},
        GoodCase{"rar_unicode.rar", {{"表だよ/漢字長いファイル名long-filename-in-漢字.txt", "5"}, {"abcdefghijklmnopqrsテスト.txt", "16"}}, 21},
        GoodCase{"rar_filter.rar", {{"bsdcat.exe", "204288"}}, 204288},
        GoodCase{"rar5_stored.rar", {{"helloworld.txt", "29"}}, 29},
        GoodCase{"rar5_compressed.rar", {{"test.bin", "1200"}}, 1200},
        GoodCase{"rar5_solid.rar", {{"test.bin", "1200"}, {"test5.bin", "4096"}}, 1200 + 6 * 4096},
        GoodCase{"rar5_multiple_files_solid.rar", {{"test4.bin", "4096"}}, 4 * 4096},
        GoodCase{"rar5_multiarchive.rar", {{"home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test", "144608"}}, 510280},
        GoodCase{"rar5_unicode.rar", {{"👋🌎.txt", "13"}}, 13},
        GoodCase{"rar5_hardlink.rar", {{"file.txt", "5"}, {"hardlink.txt", "5"}}, 5},
        GoodCase{"rar5_symlink.rar", {{"file.txt", "5"}, {"symlink.txt", "-> file.txt"}, {"dirlink", "-> dir"}, {"dir", "dir"}}, 5}),
    [](const testing::TestParamInfo<GoodCase>& info) {
      std::string name = info.param.archive;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

struct BadCase {
  const char* archive;
  int open_result;  // expected from the open
  int result;       // expected from reading or unpacking, when the open succeeds
};

class BadArchives : public testing::TestWithParam<BadCase> {};

TEST_P(BadArchives, FailWithTheirResultAndLeaveNothing) {
  const BadCase& c = GetParam();
  TestFolder target(L"bad");
  const Outcome outcome = RunArchive(TestData(c.archive), unrar::RAR_EXTRACT, Ansi(target.windows) + "\\");
  EXPECT_EQ(outcome.open_result, c.open_result);
  EXPECT_EQ(outcome.result, c.result) << outcome.error;
  if (c.result != 0) {
    EXPECT_FALSE(outcome.error.empty());
  }
  EXPECT_TRUE(UnpackedListing(target.host).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rar, BadArchives,
    testing::Values(
        // libarchive 3.6 does not flag RAR 5 encryption: the data fails as damaged.
        BadCase{"rar5_encrypted.rar", 0, unrar::ERAR_BAD_DATA},
        BadCase{"rar_encryption_data.rar", 0, unrar::ERAR_MISSING_PASSWORD},
        BadCase{"rar_encryption_header.rar", unrar::ERAR_MISSING_PASSWORD, 0},
        BadCase{"rar5_bad_tables.rar", 0, unrar::ERAR_BAD_DATA},
        BadCase{"rar5_truncated_huff.rar", unrar::ERAR_BAD_DATA, 0},
        BadCase{"rar_invalid1.rar", 0, unrar::ERAR_BAD_DATA},
        BadCase{"LICENSE", unrar::ERAR_BAD_ARCHIVE, 0},
        // libarchive 3.6 fails the CRC of this RAR 4 volume set's first (PPMd) file.
        BadCase{"rar_multivolume.rar", 0, unrar::ERAR_BAD_DATA},
        BadCase{"missing.rar", unrar::ERAR_EOPEN, 0}),
    [](const testing::TestParamInfo<BadCase>& info) {
      std::string name = info.param.archive;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(RarDamaged, DirectoriesCarryingDataEndWithoutLooping) {
  TestFolder target(L"dirdata");
  const Outcome outcome = RunArchive(TestData("rar5_dirdata.rar"), unrar::RAR_EXTRACT, Ansi(target.windows) + "\\");
  EXPECT_NE(outcome.open_result == 0 ? outcome.result : outcome.open_result, 0);
}

TEST(RarVolumes, AMissingVolumeFailsTheEntryThatNeedsIt) {
  TestFolder copies(L"volumes");
  for (const char* part : {"rar_multivolume.rar", "rar_multivolume.r00"})
    fs::copy_file(fs::path(PARVOLO_RAR_TESTDATA) / part, copies.host / part);
  TestFolder target(L"partial");
  const Outcome outcome = RunArchive(Ansi(copies.Windows(L"rar_multivolume.rar")), unrar::RAR_EXTRACT,
                              Ansi(target.windows) + "\\");
  ASSERT_EQ(outcome.open_result, 0);
  EXPECT_NE(outcome.result, 0);
  EXPECT_TRUE(UnpackedListing(target.host).empty()) << "the partly written file is removed";
}

// The eight volumes of the RAR 5 set as "game.partN.rar", those numbered in `parts` only.
void CopyRar5Parts(const fs::path& folder, const std::vector<int>& parts) {
  const char* volumes[] = {"rar5_multiarchive.rar", "rar5_multiarchive.r00", "rar5_multiarchive.r01",
                           "rar5_multiarchive.r02", "rar5_multiarchive.r03", "rar5_multiarchive.r04",
                           "rar5_multiarchive.r05", "rar5_multiarchive.r06"};
  for (int part : parts)
    fs::copy_file(fs::path(PARVOLO_RAR_TESTDATA) / volumes[part - 1], folder / ("game.part" + std::to_string(part) + ".rar"));
}

// A set with a volume left out fails (a gap, or the end cut off) and leaves no file; the whole
// set unpacks.
TEST(RarVolumes, Rar5SetWithAVolumeMissingFails) {
  struct Case {
    const char* label;
    std::vector<int> parts;
    bool whole;
  } cases[] = {
      {"parts 1, 2 and 4", {1, 2, 4}, false},
      {"parts 1, 2 and 4 to 8", {1, 2, 4, 5, 6, 7, 8}, false},
      {"parts 1 and 2", {1, 2}, false},
      {"parts 1 to 7", {1, 2, 3, 4, 5, 6, 7}, false},
      {"all eight", {1, 2, 3, 4, 5, 6, 7, 8}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestFolder copies(L"rar5_parts");
    CopyRar5Parts(copies.host, c.parts);
    TestFolder target(L"rar5_parts_out");
    const Outcome outcome = RunArchive(Ansi(copies.Windows(L"game.part1.rar")), unrar::RAR_EXTRACT,
                                       Ansi(target.windows) + "\\");
    ASSERT_EQ(outcome.open_result, 0);
    if (c.whole) {
      EXPECT_EQ(outcome.result, 0) << outcome.error;
      EXPECT_EQ(fs::file_size(target.host / "home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test"), 144608u);
    } else {
      EXPECT_NE(outcome.result, 0);
      EXPECT_FALSE(fs::exists(target.host / "home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test"))
          << "the partly written file is removed";
    }
  }
}

TEST(RarVolumes, NamesFollowTheFirstVolumesPattern) {
  TestFolder folder(L"names");
  for (const char* name : {"a.part08.rar", "a.part09.rar", "a.part10.rar", "b.rar", "b.r00", "b.r01", "c.rar"})
    test_support::WriteFile(folder.host / name, "x");
  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    return out;
  };
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "a.part08.rar")),
            (std::vector<std::string>{"a.part08.rar", "a.part09.rar", "a.part10.rar"}));
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "b.rar")),
            (std::vector<std::string>{"b.rar", "b.r00", "b.r01"}));
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "c.rar")), (std::vector<std::string>{"c.rar"}));
}

// A gap in the numbers names the missing volume, so that reading fails there.
TEST(RarVolumes, AGapNamesTheMissingVolume) {
  TestFolder folder(L"gaps");
  for (const char* name : {"a.part1.rar", "a.part2.rar", "a.part4.rar", "a.part1.txt", "b.rar", "b.r00", "b.r02",
                           "c.part01.rar", "c.part03.rar", "c.partx.rar"})
    test_support::WriteFile(folder.host / name, "x");
  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    return out;
  };
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "a.part1.rar")),
            (std::vector<std::string>{"a.part1.rar", "a.part2.rar", "a.part3.rar", "a.part4.rar"}));
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "b.rar")),
            (std::vector<std::string>{"b.rar", "b.r00", "b.r01", "b.r02"}));
  EXPECT_EQ(names(unrar::VolumeNames(folder.host / "c.part01.rar")),
            (std::vector<std::string>{"c.part01.rar", "c.part02.rar", "c.part03.rar"}));
}

// Hostile archives: each has a harmless first file, then the entry to refuse.
struct HostileCase {
  const char* label;
  store_rar::Entry entry;
};

class HostileEntries : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileEntries, AreRefusedAndNothingIsWrittenOutside) {
  TestFolder outer(L"outer");
  const fs::path target = outer.host / "game";
  const fs::path archive = outer.host / "hostile.rar";
  ASSERT_TRUE(store_rar::WriteArchive(
      archive, {{"readme.txt", store_rar::EntryKind::kFile, "fine", "", 0}, GetParam().entry,
                {"after/escape.txt", store_rar::EntryKind::kFile, "escaped", "", 0}}));
  const Outcome outcome = RunArchive(Ansi(win::ToWindowsPath(archive)), unrar::RAR_EXTRACT,
                              Ansi(win::ToWindowsPath(target)) + "\\");
  ASSERT_EQ(outcome.open_result, 0);
  EXPECT_EQ(outcome.result, unrar::ERAR_ECREATE);
  EXPECT_NE(outcome.error.find("refused"), std::string::npos) << outcome.error;
  // Only the archive and the (emptied) target stay in the outer folder.
  const auto listing = UnpackedListing(outer.host);
  EXPECT_EQ(listing.size(), 2u) << testing::PrintToString(listing);
  EXPECT_TRUE(listing.count("hostile.rar"));
  EXPECT_TRUE(UnpackedListing(target).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rar, HostileEntries,
    testing::Values(
        HostileCase{"DotDot", {"../escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"DotDotInside", {"sub/../../escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"BackslashDotDot", {"sub\\..\\..\\escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"Absolute", {"/tmp/parvolo-escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"DriveLetter", {"C:\\escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"DriveRelative", {"C:escape.txt", store_rar::EntryKind::kFile, "x", "", 0}},
        HostileCase{"LinkUp", {"up", store_rar::EntryKind::kSymlink, "", "..", 0}},
        HostileCase{"LinkAbsolute", {"etc", store_rar::EntryKind::kSymlink, "", "/etc", 0}},
        HostileCase{"LinkClimbAfterName", {"sub/l", store_rar::EntryKind::kSymlink, "", "x/../../..", 0}},
        HostileCase{"HardlinkOut", {"h", store_rar::EntryKind::kHardlink, "", "../hostile.rar", 0}}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

TEST(RarLinks, NothingIsWrittenThroughALinkInsideTheFolder) {
  TestFolder outer(L"through");
  const fs::path target = outer.host / "game";
  fs::create_directories(target);
  fs::create_directories(outer.host / "elsewhere");
  // A link planted before the unpacking (an older install) must not be followed.
  fs::create_directory_symlink(outer.host / "elsewhere", target / "data");
  const fs::path archive = outer.host / "a.rar";
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"data/file.txt", store_rar::EntryKind::kFile, "x", "", 0}}));
  const Outcome outcome = RunArchive(Ansi(win::ToWindowsPath(archive)), unrar::RAR_EXTRACT,
                              Ansi(win::ToWindowsPath(target)) + "\\");
  EXPECT_EQ(outcome.result, unrar::ERAR_ECREATE);
  EXPECT_TRUE(fs::is_empty(outer.host / "elsewhere"));
}

TEST(RarWrites, AFullDiskFailsTheEntryAndRemovesWhatWasWritten) {
  TestFolder outer(L"full");
  const fs::path archive = outer.host / "big.rar";
  ASSERT_TRUE(store_rar::WriteArchive(
      archive, {{"small.txt", store_rar::EntryKind::kFile, "small", "", 0},
                {"data/big.bin", store_rar::EntryKind::kFile, std::string(3 << 20, 'b'), "", 0}}));
  const std::string target = Ansi(win::ToWindowsPath(outer.host / "game")) + "\\";
  const std::string archive_path = Ansi(win::ToWindowsPath(archive));
  // A file size limit in a child stands for a disk that fills up.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Outcome outcome = RunArchive(archive_path, unrar::RAR_EXTRACT, target);
    _exit(outcome.result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), unrar::ERAR_EWRITE);
  EXPECT_TRUE(UnpackedListing(outer.host / "game").empty());
}

TEST(RarWrites, AnUnwritableFolderFailsToCreate) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TestFolder outer(L"locked");
  fs::create_directories(outer.host / "game");
  chmod((outer.host / "game").c_str(), 0555);
  const Outcome outcome = RunArchive(TestData("rar5_stored.rar"), unrar::RAR_EXTRACT,
                              Ansi(win::ToWindowsPath(outer.host / "game")) + "\\");
  chmod((outer.host / "game").c_str(), 0755);
  EXPECT_EQ(outcome.result, unrar::ERAR_ECREATE);
}

TEST(RarCallback, StoppingFromTheCallbackEndsTheEntry) {
  TestFolder target(L"stop");
  unrar::OpenArchiveData data;
  data.archive_name = TestData("rar5_stored.rar");
  data.open_mode = unrar::RAR_OM_EXTRACT;
  unrar::Archive* archive = unrar::RAROpenArchiveEx(data);
  ASSERT_NE(archive, nullptr);
  unrar::RARSetCallback(archive, [](unsigned, std::intptr_t, std::intptr_t, std::intptr_t) { return -1; }, 0);
  unrar::HeaderData header;
  ASSERT_EQ(unrar::RARReadHeader(archive, &header), 0);
  EXPECT_EQ(header.file_name, "helloworld.txt");
  EXPECT_NE(unrar::RARProcessFile(archive, unrar::RAR_EXTRACT, Ansi(target.windows) + "\\", ""), 0);
  EXPECT_FALSE(fs::exists(target.host / "helloworld.txt"));
  unrar::RARCloseArchive(archive);
}

TEST(RarHeaders, NamesComeInTheAnsiCodePageWithBackslashes) {
  TestFolder target(L"names");
  const Outcome outcome = RunArchive(TestData("rar_unicode.rar"), unrar::RAR_SKIP, "");
  ASSERT_EQ(outcome.result, 0);
  ASSERT_FALSE(outcome.headers.empty());
  const std::wstring first = win::DecodeCodePage(win::GetACP(), outcome.headers[0]);
  EXPECT_NE(first.find(L"表だよ\\"), std::wstring::npos);
  EXPECT_TRUE(UnpackedListing(target.host).empty()) << "skipping writes nothing";
}

}  // namespace
