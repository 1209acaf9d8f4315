/*
 * Checks the INI profile functions shaped like their Win32 namesakes: reading strings, name lists
 * and integers, and rewriting the file on each write. Every test uses one file,
 * C:\profile\test.ini, reached through the drive mapping; SetUp empties its folder, and tests seed
 * it with raw bytes so edge cases reach the reader unchanged. Get fills a buffer with '#' and
 * checks that the returned count lands on a NUL, while List returns the whole buffer so NUL
 * separators can be compared. Later tests cover damaged and oversized files, other encodings and
 * concurrent writers.
 */
#include "platform/win/private_profile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

constexpr const wchar_t* kFile = L"C:\\profile\\test.ini";

class PrivateProfile : public testing::Test {
 protected:
  void SetUp() override {
    host_ = *win::ToHostPath(kFile);
    // remove_all also clears anything an earlier test left in the folder, so each test starts
    // without a profile.
    fs::remove_all(host_.parent_path());
    fs::create_directories(host_.parent_path());
  }
  void WriteRaw(const std::string& bytes) {
    std::ofstream(host_, std::ios::binary) << bytes;
  }
  std::string ReadRaw() const {
    std::ifstream in(host_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"dflt",
                   uint32_t size = 260) {
    // One spare slot past size lets buffer[copied] be checked even when copied equals size.
    std::vector<wchar_t> buffer(size + 1, L'#');
    const uint32_t copied =
        win::GetPrivateProfileString(section, key, fallback, buffer.data(), size, kFile);
    EXPECT_EQ(buffer[copied], L'\0');
    return std::wstring(buffer.data(), copied);
  }
  // A NUL-separated list as returned, with its result.
  std::wstring List(const wchar_t* section, uint32_t size, uint32_t* result) {
    std::vector<wchar_t> buffer(size, L'#');
    *result = win::GetPrivateProfileString(section, nullptr, nullptr, buffer.data(), size, kFile);
    return std::wstring(buffer.data(), size);
  }
  fs::path host_;
};

TEST_F(PrivateProfile, NamesMatchIgnoringCaseAndValuesAreTrimmedAndUnquoted) {
  WriteRaw(
      "; comment\n"
      "[Account]\n"
      "  UserName  =  张三  \n"
      "double=\"quoted value\"\n"
      "single=' spaced '\n"
      "mismatched=\"abc'\n"
      "lone=\"\n"
      "empty=\n"
      "noequals\n"
      "[ other ]\n"
      "x=1=2\n");
  // Blanks around names and values are trimmed and [ other ] names other; one matching pair of
  // double or single quotes is removed, keeping inner blanks, while unmatched quotes stay; a line
  // without = holds no key, a value keeps later = signs, and a comment line is no key.
  EXPECT_EQ(Get(L"account", L"username"), L"张三");
  EXPECT_EQ(Get(L"ACCOUNT", L"Double"), L"quoted value");
  EXPECT_EQ(Get(L"account", L"single"), L" spaced ");
  EXPECT_EQ(Get(L"account", L"mismatched"), L"\"abc'");
  EXPECT_EQ(Get(L"account", L"lone"), L"\"");
  EXPECT_EQ(Get(L"account", L"empty"), L"");
  EXPECT_EQ(Get(L"account", L"noequals"), L"dflt");
  EXPECT_EQ(Get(L"other", L"x"), L"1=2");
  EXPECT_EQ(Get(L"account", L"; comment"), L"dflt");
}

TEST_F(PrivateProfile, NamesFoldLetterCaseBeyondAscii) {
  WriteRaw("[Ä]\nÖl=1\n[Сохранения]\nКлюч=2\n[Σ]\nσ=3\n");
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {
      {L"ä", L"öl", L"1"},    {L"Ä", L"ÖL", L"1"},     {L"сохранения", L"ключ", L"2"},
      {L"СОХРАНЕНИЯ", L"КЛЮЧ", L"2"}, {L"σ", L"Σ", L"3"}, {L"a", L"öl", L"dflt"},
  };
  // Section and key names fold case for Latin, Cyrillic and Greek letters, lower and upper sigma
  // included; section a does not match Ä.
  for (const auto& c : cases)
    EXPECT_EQ(Get(c.section, c.key), c.value) << testing::PrintToString(std::wstring(c.section));
}

TEST_F(PrivateProfile, DefaultsForMissingFileSectionOrKey) {
  // No file exists yet at this point, so the default is returned.
  EXPECT_EQ(Get(L"a", L"b", L"fallback  "), L"fallback");  // trailing blanks removed
  EXPECT_EQ(Get(L"a", L"b", nullptr), L"");
  WriteRaw("[a]\nb=1\n");
  EXPECT_EQ(Get(L"a", L"c", L"none"), L"none");
  EXPECT_EQ(Get(L"z", L"b", L"none"), L"none");
  EXPECT_EQ(Get(L"a", L"b", L"none"), L"1");
}

TEST_F(PrivateProfile, ValuesAreCutToTheBuffer) {
  WriteRaw("[s]\nk=abcdef\n");
  // The copy is cut to size - 1 characters plus a NUL: for abcdef, size 6 gives abcde, size 4
  // gives abc and size 1 only the NUL; a default is cut the same way.
  EXPECT_EQ(Get(L"s", L"k", nullptr, 7), L"abcdef");
  EXPECT_EQ(Get(L"s", L"k", nullptr, 6), L"abcde");
  EXPECT_EQ(Get(L"s", L"k", nullptr, 4), L"abc");
  EXPECT_EQ(Get(L"s", L"k", nullptr, 1), L"");
  EXPECT_EQ(Get(L"s", L"missing", L"default", 4), L"def");

  wchar_t untouched = L'#';
  // Size 0 writes nothing at all, not even a NUL, and a null buffer returns 0.
  EXPECT_EQ(win::GetPrivateProfileString(L"s", L"k", nullptr, &untouched, 0, kFile), 0u);
  EXPECT_EQ(untouched, L'#');
  EXPECT_EQ(win::GetPrivateProfileString(L"s", L"k", nullptr, nullptr, 10, kFile), 0u);
}

TEST_F(PrivateProfile, SectionAndKeyListsEndInTwoNulsAndAreCutToTheBuffer) {
  WriteRaw("[one]\na=1\nbb=2\n[Two]\n[ONE]\nc=3\n");
  uint32_t result = 0;
  // Section names come in file order, each ended by a NUL, with one more NUL at the end; [ONE]
  // does not add a second entry, and the result counts characters before the final NUL, 8 for one
  // and Two; the listing for one holds only a and bb, not the c under [ONE].
  EXPECT_EQ(List(nullptr, 12, &result).substr(0, 9), std::wstring(L"one\0Two\0\0", 9));
  EXPECT_EQ(result, 8u);
  EXPECT_EQ(List(L"one", 10, &result).substr(0, 6), std::wstring(L"a\0bb\0\0", 6));
  EXPECT_EQ(result, 5u);
  // Too small: the last name is cut, two NULs follow, the result is size - 2.
  EXPECT_EQ(List(nullptr, 6, &result), std::wstring(L"one\0\0\0", 6));
  EXPECT_EQ(result, 4u);
  EXPECT_EQ(List(nullptr, 7, &result), std::wstring(L"one\0T\0\0", 7));
  EXPECT_EQ(result, 5u);
  // A missing section lists nothing: a single NUL and a result of 0.
  EXPECT_EQ(List(L"missing", 4, &result).substr(0, 1), std::wstring(L"\0", 1));
  EXPECT_EQ(result, 0u);

  wchar_t names[32];
  // The count matches the null-section listing above.
  EXPECT_EQ(win::GetPrivateProfileSectionNames(names, 32, kFile), 8u);
}

TEST_F(PrivateProfile, IntegersAsWin32ReadsThem) {
  WriteRaw("[n]\nplain=42\nspaced=  17 \nsigned=+5\nnegative=-3\ntail=12abc\ntext=abc\n"
           "empty=\nhuge=99999999999\n");
  struct Case {
    const wchar_t* key;
    uint32_t expected;
  };
  // Leading blanks and a plus sign are accepted and digits stop at the first non-digit; a minus
  // sign or text gives 0, an empty value gives the default like a missing key, and a value beyond
  // 32 bits gives 0xFFFFFFFF.
  for (const Case& c : {Case{L"plain", 42}, Case{L"spaced", 17}, Case{L"signed", 5},
                        Case{L"negative", 0}, Case{L"tail", 12}, Case{L"text", 0},
                        Case{L"empty", 7}, Case{L"missing", 7}, Case{L"huge", 0xFFFFFFFFu}}) {
    EXPECT_EQ(win::GetPrivateProfileInt(L"n", c.key, 7, kFile), c.expected) << c.key;
  }
}

TEST_F(PrivateProfile, WriteCreatesTheFileAsUtf8) {
  // A new file is written as UTF-8 with bare \n line ends and no byte-order mark.
  ASSERT_TRUE(win::WritePrivateProfileString(L"账户", L"name", L"张三", kFile));
  EXPECT_EQ(ReadRaw(), "[账户]\nname=张三\n");
  EXPECT_EQ(Get(L"账户", L"NAME"), L"张三");
}

TEST_F(PrivateProfile, WriteKeepsOtherLinesAndTheStoredNames) {
  WriteRaw("; keep me\r\n[Basic]\r\nRunGame = 0\r\nother=1\r\n\r\n[next]\r\nz=9\r\n");
  // The stored spellings Basic and RunGame are kept and the blanks around = dropped; the file's
  // \r\n line ends are reused, a new key goes after the section's last entry and before its blank
  // line, and a new section is added at the end.
  ASSERT_TRUE(win::WritePrivateProfileString(L"basic", L"rungame", L"2", kFile));
  ASSERT_TRUE(win::WritePrivateProfileString(L"BASIC", L"added", L"x", kFile));
  ASSERT_TRUE(win::WritePrivateProfileString(L"third", L"k", L"v", kFile));
  EXPECT_EQ(ReadRaw(),
            "; keep me\r\n[Basic]\r\nRunGame=2\r\nother=1\r\nadded=x\r\n\r\n[next]\r\nz=9\r\n"
            "[third]\r\nk=v\r\n");
}

TEST_F(PrivateProfile, NullValueDeletesAKeyAndNullKeyASection) {
  WriteRaw("[a]\nx=1\ny=2\n[b]\nz=3\n");
  // Names match without case for deletion too; a null key removes the section header with its
  // entries, and deleting from a missing section succeeds and leaves the file as it was.
  ASSERT_TRUE(win::WritePrivateProfileString(L"A", L"X", nullptr, kFile));
  EXPECT_EQ(ReadRaw(), "[a]\ny=2\n[b]\nz=3\n");
  ASSERT_TRUE(win::WritePrivateProfileString(L"a", nullptr, nullptr, kFile));
  EXPECT_EQ(ReadRaw(), "[b]\nz=3\n");
  EXPECT_TRUE(win::WritePrivateProfileString(L"gone", L"k", nullptr, kFile));
  EXPECT_EQ(ReadRaw(), "[b]\nz=3\n");
}

TEST_F(PrivateProfile, WritesThatWouldChangeOtherEntriesAreRefused) {
  WriteRaw("[a]\nx=1\n");
  // A value with a line break, a key with =, a section name with ] or \r, and a null section are
  // each refused, and the file bytes stay the same.
  EXPECT_FALSE(win::WritePrivateProfileString(L"a", L"x", L"v\n[b]\ny=2", kFile));
  EXPECT_FALSE(win::WritePrivateProfileString(L"a", L"k=v", L"1", kFile));
  EXPECT_FALSE(win::WritePrivateProfileString(L"a]", L"k", L"1", kFile));
  EXPECT_FALSE(win::WritePrivateProfileString(L"a\r", L"k", L"1", kFile));
  EXPECT_FALSE(win::WritePrivateProfileString(nullptr, L"k", L"1", kFile));
  EXPECT_EQ(ReadRaw(), "[a]\nx=1\n");
}

TEST_F(PrivateProfile, WriteFailsWhenTheFolderIsMissing) {
  // Writing does not create missing folders, and a file on an unmapped drive cannot be written.
  EXPECT_FALSE(win::WritePrivateProfileString(L"a", L"b", L"c", L"C:\\no\\such\\f.ini"));
  EXPECT_FALSE(fs::exists(*win::ToHostPath(L"C:\\no")));
  EXPECT_FALSE(win::WritePrivateProfileString(L"a", L"b", L"c", L"Q:\\unmapped.ini"));
}

TEST_F(PrivateProfile, NameWithoutFolderLiesInTheWindowsFolder) {
  fs::create_directories(*win::ToHostPath(L"C:\\Windows"));
  // A bare file name is placed in C:\Windows, created first here; the read through a differently
  // cased full path finds it and copies the one character v.
  ASSERT_TRUE(win::WritePrivateProfileString(L"s", L"k", L"v", L"bare.ini"));
  wchar_t buffer[8];
  EXPECT_EQ(win::GetPrivateProfileString(L"s", L"k", nullptr, buffer, 8,
                                         L"c:\\windows\\BARE.INI"), 1u);
}

TEST_F(PrivateProfile, DamagedFilesGiveDefaults) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  // Each damaged file must give the defaults to both string and integer reads, including when a
  // NUL sits between the [account] header and user=x.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"binary", binary},
      {"no sections", "k=v\nuser=x\n"},
      {"cut inside a header", "[acc"},
      {"cut inside a key", "[account]\nus"},
      {"giant line", std::string(1024 * 1024, 'x')},
      {"nul bytes", std::string("[account]\0user=x\n", 17)},
  };
  for (const Case& c : cases) {
    WriteRaw(c.bytes);
    EXPECT_EQ(Get(L"account", L"user", L"dflt"), L"dflt") << c.name;
    EXPECT_EQ(win::GetPrivateProfileInt(L"account", L"n", 5, kFile), 5u) << c.name;
  }
}

TEST_F(PrivateProfile, GiantValueIsCutToTheBuffer) {
  WriteRaw("[s]\nk=" + std::string(2 * 1024 * 1024, 'v') + "\n");
  // Even from a 2 MiB value only size - 1, here 258, characters are copied.
  EXPECT_EQ(Get(L"s", L"k", nullptr, 259), std::wstring(258, L'v'));
}

TEST_F(PrivateProfile, OversizedFileReadsAsEmptyAndIsNotReplaced) {
  // A file of over 17 MiB reads as empty, and a write fails without touching it, so its size stays
  // the same.
  const std::string big = "[s]\nk=v\n" + std::string(17 * 1024 * 1024, ';');
  WriteRaw(big);
  EXPECT_EQ(Get(L"s", L"k"), L"dflt");
  EXPECT_FALSE(win::WritePrivateProfileString(L"s", L"k", L"w", kFile));
  EXPECT_EQ(fs::file_size(host_), big.size());
}

TEST_F(PrivateProfile, OtherEncodingsAreRead) {
  // A UTF-8 byte-order mark is skipped, UTF-16LE with its mark is decoded, and bytes that are not
  // UTF-8 are read in the ANSI code page; all three must give 中.
  WriteRaw("\xEF\xBB\xBF[s]\nk=\xE4\xB8\xAD\n");  // UTF-8 with a byte-order mark
  EXPECT_EQ(Get(L"s", L"k"), L"中");
  // The explicit length 18 keeps every byte, the zero bytes of the two-byte units included.
  WriteRaw(std::string("\xFF\xFE[\0s\0]\0\n\0k\0=\0\x2D\x4E\n\0", 18));  // UTF-16LE
  EXPECT_EQ(Get(L"s", L"k"), L"中");
  WriteRaw("[s]\nk=\xD6\xD0\n");  // not UTF-8: the ANSI code page
  EXPECT_EQ(Get(L"s", L"k"), L"中");
  // The write stores the whole file as UTF-8, converting the value that was read in the ANSI code
  // page.
  ASSERT_TRUE(win::WritePrivateProfileString(L"s", L"j", L"1", kFile));
  EXPECT_EQ(ReadRaw(), "[s]\nk=\xE4\xB8\xAD\nj=1\n");
}

TEST_F(PrivateProfile, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
  ASSERT_TRUE(win::WritePrivateProfileString(L"fixed", L"marker", L"present", kFile));
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  std::atomic<bool> done{false};
  std::atomic<int> torn_reads{0};
  // The reader counts every read that does not give the marker, which a partly written file would
  // cause.
  std::thread reader([&] {
    while (!done) {
      wchar_t buffer[16];
      win::GetPrivateProfileString(L"fixed", L"marker", L"", buffer, 16, kFile);
      if (std::wstring(buffer) != L"present") ++torn_reads;
    }
  });
  std::vector<std::thread> writers;
  // Four writers each add 25 keys of their own to one section at the same time; afterwards all 100
  // must be present with their values.
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w] {
      for (int k = 0; k < kKeys; ++k) {
        const std::wstring key = L"w" + std::to_wstring(w) + L"k" + std::to_wstring(k);
        win::WritePrivateProfileString(L"data", key.c_str(), std::to_wstring(k).c_str(), kFile);
      }
    });
  }
  for (auto& writer : writers) writer.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn_reads, 0);
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      const std::wstring key = L"w" + std::to_wstring(w) + L"k" + std::to_wstring(k);
      // A missing key would return the default -1, which equals none of the k values from 0 to 24.
      EXPECT_EQ(win::GetPrivateProfileInt(L"data", key.c_str(), -1, kFile),
                static_cast<uint32_t>(k));
    }
  }
  // No temporary files are left beside the file.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(host_.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
