/*
 * Table test for the relative-path checks and for the join that relies on them. Each row gives the
 * expected answers of IsSafeRelativePath, which accepts paths of several components, and of
 * IsSafeFolderName, which accepts only a single component. JoinUnderFolder returns an empty string
 * for a relative part that the check refuses.
 */
#include "foundation/relative_path_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::IsSafeFolderName;
using foundation::IsSafeRelativePath;
using foundation::JoinUnderFolder;

// Expected results of the two checks for one path.
struct PathCase {
  std::wstring path;
  bool safe_relative;
  bool safe_name;
};

TEST(RelativePathCheck, TableOfPaths) {
  using namespace std::string_literals;
  // Refused: the empty path, any . or .. component, components made only of dots and spaces,
  // rooted, UNC and drive paths, ':' streams and embedded NULs. A '..' inside a longer name, as in
  // a..b or ..foo, is accepted.
  const PathCase cases[] = {
      {L"setup.exe", true, true},
      {L"bin\\game.exe", true, false},
      {L"bin/game.exe", true, false},
      {L"游戏\\存档", true, false},
      {L"a..b\\c.d", true, false},
      {L"..foo", true, true},
      {L"", false, false},
      {L"..", false, false},
      {L"..\\..\\Windows\\system32", false, false},
      {L"bin\\..\\..\\x", false, false},
      {L"bin/../x", false, false},
      {L"bin\\..", false, false},
      {L".", false, false},
      {L"...", false, false},  // Windows drops trailing dots: the parent folder
      {L".. ", false, false},
      {L"bin\\. .\\x", false, false},
      {L"\\Windows\\win.ini", false, false},
      {L"/etc/passwd", false, false},
      {L"\\\\server\\share", false, false},
      {L"C:\\Windows", false, false},
      {L"C:setup.exe", false, false},
      {L"setup.exe:stream", false, false},
      {L"a\0b"s, false, false},
  };
  for (const PathCase& c : cases) {
    // c_str() stops at an embedded NUL, so the a\0b row prints as just a.
    EXPECT_EQ(IsSafeRelativePath(c.path), c.safe_relative) << c.path.c_str();
    EXPECT_EQ(IsSafeFolderName(c.path), c.safe_name) << c.path.c_str();
  }
}

// A backslash is added only when the folder lacks a trailing separator, and a trailing '/' counts
// as one. A relative part the check refuses, or an empty one, gives an empty result.
TEST(RelativePathCheck, JoinsOnlySafePathsAndPutsOneSeparator) {
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games\\", L"Foo\\setup.exe"), L"D:\\Games\\Foo\\setup.exe");
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games", L"setup.exe"), L"D:\\Games\\setup.exe");
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games/", L"setup.exe"), L"D:\\Games/setup.exe");
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games\\", L"..\\evil.exe"), L"");
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games\\", L"C:\\evil.exe"), L"");
  EXPECT_EQ(JoinUnderFolder(L"D:\\Games\\", L""), L"");
}

}  // namespace
