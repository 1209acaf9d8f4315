/*
 * Checks the case-insensitive name comparison and the wildcard matching used for Windows-style
 * file names.
 */
#include "platform/win/path_case.h"

#include <gtest/gtest.h>

namespace {

TEST(PathCase, EqualIgnoresLetterCaseBeyondAscii) {
  EXPECT_TRUE(win::path_case::Equal(L"Setup.EXE", L"setup.exe"));
  // Case folding reaches beyond ASCII, so Ä matches ä, while text without letter case such as 游戏
  // matches only itself; a and ab differ in length and so are unequal.
  EXPECT_TRUE(win::path_case::Equal(L"ÄRGER", L"ärger"));
  EXPECT_TRUE(win::path_case::Equal(L"游戏", L"游戏"));
  EXPECT_FALSE(win::path_case::Equal(L"a", L"ab"));
  EXPECT_FALSE(win::path_case::Equal(L"a.txt", L"b.txt"));
}

TEST(PathCase, PatternsMatchLikeAFileSearch) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  } cases[] = {
      {L"*", L"anything", true},     {L"*", L"", true},          {L"*.sav", L"A.SAV", true},
      {L"*.sav", L"a.sav.bak", false}, {L"a*b*c", L"aXbYbZc", true}, {L"a*b*c", L"aXbYc d", false},
      {L"?.txt", L"a.txt", true},    {L"?.txt", L"ab.txt", false}, {L"exact", L"EXACT", true},
      {L"**x", L"yyx", true},        {L"", L"a", false},         {L"游*", L"游戏.sav", true},
  };
  // A star matches any run of characters, including none, and **x still matches yyx; a question
  // mark matches exactly one character; the pattern must cover the whole name, so *.sav rejects
  // a.sav.bak; letters compare without case, and an empty pattern fails against a nonempty name.
  for (const auto& c : cases) {
    EXPECT_EQ(win::path_case::MatchesPattern(c.pattern, c.name), c.matches)
        << "pattern '" << testing::PrintToString(std::wstring(c.pattern)) << "' name '"
        << testing::PrintToString(std::wstring(c.name)) << "'";
  }
}

}  // namespace
