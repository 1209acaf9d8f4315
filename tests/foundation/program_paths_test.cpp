/*
 * Checks the program-path helpers against the running process and against fixed sample paths. The
 * process test compares the Windows-style results with the host path behind /proc/self/exe through
 * win::ToHostPath, so it needs a Linux host. The other tests are plain string cases for file-name
 * splitting, appending a separator, parent folders and special folders.
 */
#include "foundation/program_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

// The folder ends in a backslash, so folder plus the full file name must rebuild the path exactly.
// Each A form must equal its wide form encoded in the ANSI code page.
TEST(ProgramPaths, ProgramPathFolderAndNameAgree) {
  const std::wstring path = foundation::GetProgramPathW();
  const std::wstring folder = foundation::GetProgramFolderW();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_EQ(folder + foundation::GetProgramFileName(true), path);
  // /proc/self/exe links to the running binary; its last component is what the file-name helpers
  // must report.
  const std::string exe = fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(foundation::GetProgramFileName(), std::wstring(exe.begin(), exe.end()));
  EXPECT_EQ(foundation::GetProgramBaseNameA(), exe);
  EXPECT_EQ(foundation::GetProgramPathA(), win::EncodeCodePage(win::kCodePageAnsi, path));
  EXPECT_EQ(foundation::GetProgramFolderA(), win::EncodeCodePage(win::kCodePageAnsi, folder));
  EXPECT_EQ(*win::ToHostPath(path), fs::read_symlink("/proc/self/exe"));
}

// The extension is cut at the first dot of the file name, so game.box.exe gives game. A dot in a
// folder name does not count (x.y\noext keeps noext), and a path ending in a separator gives two
// empty names.
TEST(ProgramPaths, FileNameWithAndWithoutExtension) {
  const struct {
    const wchar_t* path;
    const wchar_t* with;
    const wchar_t* without;
  } cases[] = {
      {L"C:\\Program Files\\Parvolo\\Parvolo.exe", L"Parvolo.exe", L"Parvolo"},
      {L"C:\\x\\game.box.exe", L"game.box.exe", L"game"},
      {L"C:\\x.y\\noext", L"noext", L"noext"},
      {L"bare.exe", L"bare.exe", L"bare"},
      {L"C:\\x\\", L"", L""},
  };
  for (const auto& c : cases) {
    // PrintToString labels a failing check with the path of its case.
    EXPECT_EQ(foundation::FileNameOfPath(c.path, true), c.with) << testing::PrintToString(std::wstring(c.path));
    EXPECT_EQ(foundation::FileNameOfPath(c.path, false), c.without) << testing::PrintToString(std::wstring(c.path));
  }
}

// A separator is added only to a non-empty path that does not already end in one, and a trailing
// forward slash counts as one.
TEST(ProgramPaths, AppendPathSeparator) {
  EXPECT_EQ(foundation::AppendPathSeparator(L""), L"");
  EXPECT_EQ(foundation::AppendPathSeparator(L"C:\\dir"), L"C:\\dir\\");
  EXPECT_EQ(foundation::AppendPathSeparator(L"C:\\dir\\"), L"C:\\dir\\");
  EXPECT_EQ(foundation::AppendPathSeparator(L"C:/dir/"), L"C:/dir/");
}

// Everything up to and including the last backslash is kept, so a path already ending in one comes
// back whole. A path with no backslash, even one with forward slashes, gives an empty string.
TEST(ProgramPaths, ParentFolder) {
  EXPECT_EQ(foundation::GetParentFolder(L"C:\\a\\b.txt"), L"C:\\a\\");
  EXPECT_EQ(foundation::GetParentFolder(L"C:\\a\\b\\"), L"C:\\a\\b\\");
  EXPECT_EQ(foundation::GetParentFolder(L"b.txt"), L"");
  EXPECT_EQ(foundation::GetParentFolder(L"C:/a/b.txt"), L"");
}

TEST(ProgramPaths, SpecialFoldersEndWithASeparator) {
  const std::wstring profile = L"C:\\Users\\" + win::UserName();
  EXPECT_EQ(foundation::GetSpecialFolder(win::CSIDL_LOCAL_APPDATA), profile + L"\\AppData\\Local\\");
  EXPECT_EQ(foundation::GetDesktopFolder(), profile + L"\\Desktop\\");
  EXPECT_EQ(foundation::GetDocumentsFolder(), profile + L"\\Documents\\");
  EXPECT_EQ(foundation::GetSpecialFolder(0x7777), L"\\");
}

}  // namespace
