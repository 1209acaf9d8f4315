/*
 * Tests the version resource text. SerializeVersionResource writes the fixed version, translations
 * and one string table per translation, and ParseVersionResource reads them back.
 * ReadVersionResource finds that text in a named section of a 32- or 64-bit ELF file.
 * TwoTranslations builds the shared sample, and test files go in the folder named by PARVOLO_ROOT.
 */
#include "platform/win/version_resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/elf_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path TestFile(const char* name) { return fs::path(std::getenv("PARVOLO_ROOT")) / name; }

win::VersionResource TwoTranslations() {
  win::VersionResource resource;
  win::ParseFixedVersion("2.1.0.5", resource.file_version_ms, resource.file_version_ls);
  resource.translations = {{0x0804, 0x04b0}, {0x0409, 0x04b0}};
  // Table keys are the language then the code page as eight hex digits: 0x0804 and 0x04b0 give
  // 080404b0.
  resource.string_tables["080404b0"] = {{"FileVersion", "2.1.0.5"},
                                        {"FileDescription", "帕沃洛游戏盒子更新程序"}};
  resource.string_tables["040904b0"] = {{"FileVersion", "2, 1, 0, 5"}};
  return resource;
}

TEST(VersionResource, SerializedTextParsesBackUnchanged) {
  const win::VersionResource resource = TwoTranslations();
  const auto parsed = win::ParseVersionResource(win::SerializeVersionResource(resource));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->file_version_ms, 0x00020001u);
  EXPECT_EQ(parsed->file_version_ls, 0x00000005u);
  EXPECT_EQ(parsed->translations, resource.translations);
  EXPECT_EQ(parsed->string_tables, resource.string_tables);
  // Matching ignores case in both the table key and the string name.
  EXPECT_EQ(parsed->QueryString("080404B0", "filedescription"), "帕沃洛游戏盒子更新程序");
  EXPECT_FALSE(parsed->QueryString("080404b0", "ProductName"));
  // A missing name or a missing table each gives no value.
  EXPECT_FALSE(parsed->QueryString("04070000", "FileVersion"));
}

TEST(VersionResource, TextWithoutHeaderIsNoResource) {
  EXPECT_FALSE(win::ParseVersionResource(""));
  // Text must begin with the resource header line; without it, even a valid FIXED line is refused.
  EXPECT_FALSE(win::ParseVersionResource("FIXED 1.0.0.0\n"));
}

TEST(VersionResource, FixedVersionTexts) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t ms, ls;
  };
  const Case cases[] = {
      {"1.2.3.4", true, 0x00010002, 0x00030004}, {"4.09.0000.0134", true, 0x00040009, 0x00000086},
      {"1.0.0", true, 0x00010000, 0}, {"65535.0.0.65535", true, 0xFFFF0000, 0x0000FFFF},
      {"65536.0.0.0", false, 0, 0}, {"1.2.3.4.5", false, 0, 0}, {"1..2", false, 0, 0},
      {"", false, 0, 0}, {"1.x", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t ms = 0, ls = 0;
    EXPECT_EQ(win::ParseFixedVersion(c.text, ms, ls), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
      EXPECT_EQ(ls, c.ls) << c.text;
    }
  }
}

TEST(VersionResource, ReadFromElfSectionsOfBothClasses) {
  const std::string text = win::SerializeVersionResource(TwoTranslations());
  test_support::WriteElf64WithSection(TestFile("a64"), win::kVersionSectionName, text);
  test_support::WriteElf32WithSection(TestFile("a32"), win::kVersionSectionName, text);
  // The same text must be found through both ELF classes.
  for (const char* name : {"a64", "a32"}) {
    const auto resource = win::ReadVersionResource(TestFile(name));
    ASSERT_TRUE(resource) << name;
    EXPECT_EQ(resource->QueryString("040904b0", "FileVersion"), "2, 1, 0, 5");
  }
}

TEST(VersionResource, FilesWithoutTheSectionHaveNone) {
  test_support::WriteElf64WithSection(TestFile("other"), ".data.other", "PARVOLO VERSION RESOURCE 1\n");
  std::ofstream(TestFile("text")) << "PARVOLO VERSION RESOURCE 1\nFIXED 1.0.0.0\n";
  std::ofstream(TestFile("mz.exe")) << "MZ\x90";
  EXPECT_FALSE(win::ReadVersionResource(TestFile("other")));
  EXPECT_FALSE(win::ReadVersionResource(TestFile("text")));
  // A section with another name, a plain text file holding valid resource text, a file starting
  // with MZ and a missing file all give no resource.
  EXPECT_FALSE(win::ReadVersionResource(TestFile("mz.exe")));
  EXPECT_FALSE(win::ReadVersionResource(TestFile("missing")));
}

TEST(VersionResource, TruncatedElfIsNoResource) {
  const std::string text = win::SerializeVersionResource(TwoTranslations());
  test_support::WriteElf64WithSection(TestFile("whole"), win::kVersionSectionName, text);
  std::ifstream in(TestFile("whole"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Dropping the last 20 bytes makes the file unreadable as a whole ELF, so no resource is
  // returned.
  std::ofstream(TestFile("cut"), std::ios::binary) << bytes.substr(0, bytes.size() - 20);
  EXPECT_FALSE(win::ReadVersionResource(TestFile("cut")));
}

}  // namespace
