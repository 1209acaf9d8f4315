#include "platform/win/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {
namespace fs = std::filesystem;

TEST(Paths, DriveCMapsIntoTheRootBothWays) {
  const fs::path root = std::getenv("PARVOLO_ROOT");
  auto host = win::ToHostPath(L"C:\\Users\\a\\file.txt");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root / "drive_c" / "Users" / "a" / "file.txt");
  EXPECT_EQ(win::ToWindowsPath(*host), L"C:\\Users\\a\\file.txt");
}

TEST(Paths, DotDotStaysInsideTheDrive) {
  const fs::path root = std::getenv("PARVOLO_ROOT");
  EXPECT_EQ(*win::ToHostPath(L"C:\\a\\..\\..\\..\\b"), root / "drive_c" / "b");
}

TEST(Paths, HostPathOutsideEveryDriveIsOnZ) {
  EXPECT_EQ(win::ToWindowsPath("/usr/bin"), L"Z:\\usr\\bin");
  EXPECT_EQ(*win::ToHostPath(L"Z:\\usr\\bin"), fs::path("/usr/bin"));
}

TEST(Paths, UnmappedDriveAndRelativePathsHaveNoHostPath) {
  EXPECT_FALSE(win::ToHostPath(L"Q:\\x"));
  EXPECT_FALSE(win::ToHostPath(L"relative\\x"));
  EXPECT_FALSE(win::ToHostPath(L""));
}

TEST(Paths, ComponentsMatchIgnoringCase) {
  auto folder = win::ToHostPath(L"C:\\Games\\MyGame");
  fs::create_directories(*folder);
  std::ofstream(*folder / "Setup.EXE") << "x";
  EXPECT_EQ(*win::ToHostPath(L"c:\\GAMES\\mygame\\setup.exe"), *folder / "Setup.EXE");
}

TEST(Paths, SpecialFoldersLieOnDriveC) {
  const std::wstring local = win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA);
  EXPECT_EQ(local, L"C:\\Users\\" + win::UserName() + L"\\AppData\\Local");
  EXPECT_TRUE(fs::is_directory(*win::ToHostPath(local)));
  EXPECT_EQ(win::SHGetFolderPath(12345), L"");
}

}  // namespace
