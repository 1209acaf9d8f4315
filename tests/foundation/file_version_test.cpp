/*
 * Tests reading version information from files: the FileVersion string in a version resource, the
 * fixed numeric version, the resolving of bare module names, and the comparing of two fixed
 * versions. Test files are written at mapped Windows paths, either with a synthetic resource built
 * by Resource or as a plain ELF file with none. The test program itself carries a resource whose
 * FileVersion is the PARVOLO_FILE_VERSION macro.
 */
#include "foundation/file_version.h"

#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "platform/win/system_information.h"
#include "tests/support/elf_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path Host(const std::wstring& windows_path) { return *win::ToHostPath(windows_path); }

// Builds a resource from the given translation pairs, with one string table per block name; each
// table holds only a FileVersion entry.
win::VersionResource Resource(std::vector<std::pair<std::uint16_t, std::uint16_t>> translations,
                              std::map<std::string, std::string> file_versions) {
  win::VersionResource resource;
  resource.translations = std::move(translations);
  for (const auto& [block, version] : file_versions)
    resource.string_tables[block]["FileVersion"] = version;
  return resource;
}

// This test program is built with its own version resource.
TEST(GetFileVersion, OwnProgramReportsTheBuiltInVersion) {
  const std::wstring self = win::GetModuleFileName();
  // PARVOLO_FILE_VERSION is a narrow string literal. The sizeof minus one drops its terminating
  // null, and the char range fills the wide string one character at a time.
  const std::wstring expected(PARVOLO_FILE_VERSION, PARVOLO_FILE_VERSION + sizeof PARVOLO_FILE_VERSION - 1);
  EXPECT_EQ(foundation::GetFileVersion(self), expected);

  // A bare name with ".exe" is found in the program's folder.
  const std::wstring name = self.substr(self.find_last_of(L'\\') + 1);
  EXPECT_EQ(foundation::GetFileVersion(name + L".exe"), expected);
  EXPECT_EQ(foundation::GetFileVersion(name), expected);

  const auto resource = win::ReadVersionResource(*foundation::ResolveModuleFile(self));
  ASSERT_TRUE(resource);
  // The block name 080404b0 is the hex digits of the pair {0x0804, 0x04b0} joined, the same way
  // Resource's translation list is keyed.
  EXPECT_EQ(resource->QueryString("080404b0", "FileDescription"), "帕沃洛 \"版本\" 测试");
  EXPECT_EQ(resource->QueryString("080404b0", "ProductName"), "Parvolo");

  std::uint32_t ms = 0, ls = 0;
  ASSERT_TRUE(foundation::GetFixedFileVersion(self, ms, ls));
  std::uint32_t expected_ms = 0, expected_ls = 0;
  ASSERT_TRUE(win::ParseFixedVersion(PARVOLO_FILE_VERSION, expected_ms, expected_ls));
  EXPECT_EQ(ms, expected_ms);
  EXPECT_EQ(ls, expected_ls);
}

// The translations are read in order, and a later pair that has the value replaces an earlier one,
// so 2.0 from the second pair wins over 1.0.
TEST(GetFileVersion, LastTranslationWithTheValueWins) {
  test_support::WriteVersionedFile(
      Host(L"C:\\app\\two.dll"),
      Resource({{0x0804, 0x04b0}, {0x0409, 0x04e4}}, {{"080404b0", "1.0"}, {"040904e4", "2.0"}}));
  EXPECT_EQ(foundation::GetFileVersion(L"C:\\app\\two.dll"), L"2.0");

  // The second pair has no string table: the first one's value stays.
  test_support::WriteVersionedFile(
      Host(L"C:\\app\\skip.dll"),
      Resource({{0x0804, 0x04b0}, {0x0409, 0x04e4}}, {{"080404b0", "版本 3"}}));
  // The path is given in a different case from the one written, and it still resolves.
  EXPECT_EQ(foundation::GetFileVersion(L"c:\\APP\\skip.dll"), L"版本 3");
}

TEST(GetFileVersion, NoResourceNoTranslationOrNoFileGiveEmptyText) {
  // With no translations no string table is consulted, so even a present FileVersion gives empty
  // text.
  test_support::WriteVersionedFile(Host(L"C:\\app\\none.dll"),
                                   Resource({}, {{"080404b0", "1.0"}}));
  test_support::WriteElf64WithSection(Host(L"C:\\app\\plain.dll"), ".text", "code");
  EXPECT_EQ(foundation::GetFileVersion(L"C:\\app\\none.dll"), L"");
  EXPECT_EQ(foundation::GetFileVersion(L"C:\\app\\plain.dll"), L"");
  EXPECT_EQ(foundation::GetFileVersion(L"C:\\app\\missing.dll"), L"");
  EXPECT_EQ(foundation::GetFileVersion(L""), L"");
  std::uint32_t ms = 7, ls = 7;
  EXPECT_FALSE(foundation::GetFixedFileVersion(L"C:\\app\\plain.dll", ms, ls));
}

TEST(GetFileVersion, BareNamesAreFoundInTheSystemFolder) {
  const std::wstring path = win::GetSystemDirectory() + L"\\versioned_sys.dll";
  test_support::WriteVersionedFile(Host(path), Resource({{0x0409, 0x04b0}}, {{"040904b0", "6.1.7601.17514"}}));
  // A bare name that is not in the program's folder is looked up in the system directory;
  // ResolveModuleFile gives that host path, or nothing when the file is in neither place.
  EXPECT_EQ(foundation::GetFileVersion(L"versioned_sys.dll"), L"6.1.7601.17514");
  EXPECT_EQ(foundation::ResolveModuleFile(L"versioned_sys.dll"), Host(path));
  EXPECT_FALSE(foundation::ResolveModuleFile(L"no_such_module.dll"));
}

// The ms words are compared first and the ls words only on a tie, both unsigned: ms 0x80000000
// beats 0x7FFFFFFF, and ls 0x80000000 beats 1, and both results would flip under signed
// comparison.
TEST(CompareFileVersions, HighWordFirstUnsigned) {
  struct Case {
    std::uint32_t ms_a, ls_a, ms_b, ls_b;
    int result;
  };
  const Case cases[] = {
      {0x00040008, 0x00000190, 0x00040008, 0x00000190, 0},
      {0x00040008, 0x00000191, 0x00040008, 0x00000190, 1},
      {0x00040007, 0xFFFFFFFF, 0x00040008, 0x00000000, -1},
      {0x80000000, 0x00000000, 0x7FFFFFFF, 0xFFFFFFFF, 1},
      {0x00000000, 0x80000000, 0x00000000, 0x00000001, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(foundation::CompareFileVersions(c.ms_a, c.ls_a, c.ms_b, c.ls_b), c.result);
}

}  // namespace
