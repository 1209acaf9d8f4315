/*
 * Exercises the two-way mapping between Windows paths and host paths below a root folder read from
 * an environment variable. Drive C defaults to drive_c inside that root and Z to the host's /, and
 * sections of drives.ini in the root add or change drives with a folder, a type and byte counts.
 * The fixture deletes that table before and after each test, so every test starts from the
 * defaults, and each query reflects the table as last written or set through SetDrive. Drive
 * types, free space, case-insensitive lookup of existing names, special folders and the running
 * program's path are covered as well.
 */
#include "platform/win/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// Every test starts and ends with the default drive table.
class Paths : public testing::Test {
 protected:
  // fs::remove returns false rather than throwing when the file is absent, so a run without a
  // table is fine.
  void SetUp() override { fs::remove(TableFile()); }
  void TearDown() override { fs::remove(TableFile()); }

  // The variable must be set when the tests run, since every expected host path is built from it.
  static fs::path Root() { return std::getenv("PARVOLO_ROOT"); }
  static fs::path TableFile() { return Root() / "drives.ini"; }
  // Binary mode writes the text byte for byte, NULs included, so malformed tables reach the reader
  // unchanged.
  static void WriteTable(const std::string& text) { std::ofstream(TableFile(), std::ios::binary) << text; }
  static fs::path MakeFolder(const std::string& name) {
    const fs::path folder = Root() / name;
    fs::create_directories(folder);
    return folder;
  }
};

TEST_F(Paths, DriveCMapsIntoTheRootBothWays) {
  auto host = win::ToHostPath(L"C:\\Users\\a\\file.txt");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, Root() / "drive_c" / "Users" / "a" / "file.txt");
  EXPECT_EQ(win::ToWindowsPath(*host), L"C:\\Users\\a\\file.txt");
  EXPECT_EQ(*win::ToHostPath(L"c:/Users/a"), Root() / "drive_c" / "Users" / "a");
  EXPECT_EQ(*win::ToHostPath(L"\\\\?\\C:\\x"), Root() / "drive_c" / "x");
  EXPECT_EQ(win::ToWindowsPath(Root() / "drive_c"), L"C:\\");
}

TEST_F(Paths, DotDotStaysInsideTheDrive) {
  // Each .. stops at the drive root instead of climbing into the root folder: C:\a then three ups
  // leaves C:\, so b lands directly in drive_c.
  EXPECT_EQ(*win::ToHostPath(L"C:\\a\\..\\..\\..\\b"), Root() / "drive_c" / "b");
  EXPECT_EQ(*win::ToHostPath(L"C:\\a\\.\\b\\..\\c"), Root() / "drive_c" / "a" / "c");
  EXPECT_EQ(win::ToWindowsPath(Root() / "drive_c" / "a" / ".." / "b"), L"C:\\b");
}

TEST_F(Paths, EmbeddedNulCannotSmuggleAComponent) {
  // The length 8 takes the seven characters C, colon, backslash, two dots, a NUL and x, plus the
  // literal's closing NUL; any NUL inside the path must make the whole conversion fail.
  EXPECT_FALSE(win::ToHostPath(std::wstring(L"C:\\..\0x", 8)));
}

TEST_F(Paths, HostPathOutsideEveryDriveIsOnZ) {
  // With the default table, Z is the host's /, so a host path outside drive_c becomes a Z path and
  // that Z path maps back to the same host path.
  EXPECT_EQ(win::ToWindowsPath("/usr/bin"), L"Z:\\usr\\bin");
  EXPECT_EQ(*win::ToHostPath(L"Z:\\usr\\bin"), fs::path("/usr/bin"));
}

TEST_F(Paths, HostPathOutsideEveryMappedFolderHasNoWindowsPath) {
  // Mapping Z to a folder removes the catch-all: a host path under no drive folder then has no
  // Windows form, given as an empty string.
  win::Drive z;
  z.folder = MakeFolder("zfolder");
  ASSERT_TRUE(win::SetDrive(L'Z', z));
  EXPECT_EQ(win::ToWindowsPath("/usr/bin"), L"");
  EXPECT_EQ(win::ToWindowsPath(z.folder / "x"), L"Z:\\x");
}

TEST_F(Paths, UnmappedDriveAndRelativePathsHaveNoHostPath) {
  // Only an absolute path on a mapped letter resolves; relative paths, server shares and the empty
  // string fail, and an unmapped letter has no folder, no root and no free space.
  EXPECT_FALSE(win::ToHostPath(L"Q:\\x"));
  EXPECT_FALSE(win::ToHostPath(L"relative\\x"));
  EXPECT_FALSE(win::ToHostPath(L"\\\\server\\share\\x"));
  EXPECT_FALSE(win::ToHostPath(L""));
  EXPECT_FALSE(win::DriveFolder(L'Q'));
  EXPECT_EQ(win::GetDriveType(L"Q:\\"), win::DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(win::GetDriveType(L"nothing"), win::DRIVE_NO_ROOT_DIR);
  EXPECT_FALSE(win::GetDiskFreeSpaceEx(L"Q:\\", nullptr, nullptr, nullptr));
}

TEST_F(Paths, DriveAddedInTheTableMapsBothWaysAndWinsOverZ) {
  const fs::path games = MakeFolder("games");
  // Section names accept a lower-case letter, and a relative path is taken under the root folder,
  // as the games folder shows.
  WriteTable("[d:]\npath = games\ntype = removable\n");
  EXPECT_EQ(*win::ToHostPath(L"D:\\Game One\\run.exe"), games / "Game One" / "run.exe");
  // The games folder also lies under Z's /, yet the path maps back through D.
  EXPECT_EQ(win::ToWindowsPath(games / "Game One"), L"D:\\Game One");
  EXPECT_EQ(win::GetDriveType(L"d:\\"), win::DRIVE_REMOVABLE);
  // The list comes back in letter order, each entry a letter, a colon and a backslash.
  EXPECT_EQ(win::GetLogicalDriveStrings(), (std::vector<std::wstring>{L"C:\\", L"D:\\", L"Z:\\"}));
}

TEST_F(Paths, DriveTypesFromTheTable) {
  const struct {
    const char* text;
    unsigned type;
  } cases[] = {{"fixed", win::DRIVE_FIXED},     {"removable", win::DRIVE_REMOVABLE},
               {"REMOTE", win::DRIVE_REMOTE},   {"cdrom", win::DRIVE_CDROM},
               {"ramdisk", win::DRIVE_RAMDISK}, {"floppy?", win::DRIVE_FIXED}};
  MakeFolder("e");
  for (const auto& c : cases) {
    // Each pass rewrites the table and GetDriveType must see the new type; E: without a backslash
    // is accepted, the type word ignores case, and an unknown word such as floppy? gives
    // DRIVE_FIXED, the same as C and Z without entries.
    WriteTable(std::string("[E:]\npath=e\ntype=") + c.text + "\n");
    EXPECT_EQ(win::GetDriveType(L"E:"), c.type) << c.text;
  }
  EXPECT_EQ(win::GetDriveType(L"C:\\"), win::DRIVE_FIXED);
  EXPECT_EQ(win::GetDriveType(L"Z:\\"), win::DRIVE_FIXED);
}

TEST_F(Paths, MissingOrGarbageTableFallsBackToTheDefaults) {
  // Each table must leave the defaults in place: no table, binary bytes, an empty type for C, a Q
  // section without a path, a header that is not a letter with a colon, an unclosed header, a key
  // before any section and a non-numeric free value.
  const std::string tables[] = {
      "",
      std::string("\0\xff\xfe garbage\n[[[\n=\n", 19),
      "[C:]\ntype=\n[Q:]\ntype=cdrom\n[ZZ]\npath=/x\n[\npath=/y\n",
      "path=/etc\n[C:]\nfree=lots\n",
  };
  for (const auto& table : tables) {
    WriteTable(table);
    EXPECT_EQ(win::DriveFolder(L'C'), Root() / "drive_c");
    EXPECT_EQ(win::DriveFolder(L'Z'), fs::path("/"));
    EXPECT_FALSE(win::DriveFolder(L'Q'));
    EXPECT_EQ(win::GetLogicalDriveStrings(), (std::vector<std::wstring>{L"C:\\", L"Z:\\"}));
    EXPECT_EQ(win::GetDriveType(L"C:\\"), win::DRIVE_FIXED);
  }
}

TEST_F(Paths, TableWrittenAndReadBackKeepsEveryField) {
  win::Drive drive;
  drive.folder = MakeFolder("remote share");
  drive.type = win::DRIVE_REMOTE;
  drive.free_bytes = 5;
  drive.total_bytes = 50;
  // The lower-case m is stored as M and the folder name with a blank survives the round trip; the
  // default C entry still appears in the table read back.
  ASSERT_TRUE(win::SetDrive(L'm', drive));
  const win::DriveTable table = win::ReadDriveTable();
  ASSERT_EQ(table.count(L'M'), 1u);
  EXPECT_EQ(table.at(L'M').folder, drive.folder);
  EXPECT_EQ(table.at(L'M').type, win::DRIVE_REMOTE);
  EXPECT_EQ(table.at(L'M').free_bytes, 5u);
  EXPECT_EQ(table.at(L'M').total_bytes, 50u);
  EXPECT_EQ(table.at(L'C').folder, Root() / "drive_c");
  // A letter is required, so 1 is refused.
  EXPECT_FALSE(win::SetDrive(L'1', drive));
}

TEST_F(Paths, FreeSpaceOverrideFromTheTable) {
  // A free override alone sets all three outputs to that number, total included; with total given
  // as well, total takes that value and free stays 100.
  WriteTable("[C:]\nfree = 1048576\n");
  std::uint64_t caller = 0, total = 0, total_free = 0;
  ASSERT_TRUE(win::GetDiskFreeSpaceEx(L"C:", &caller, &total, &total_free));
  EXPECT_EQ(caller, 1048576u);
  EXPECT_EQ(total_free, 1048576u);
  EXPECT_EQ(total, 1048576u);

  WriteTable("[C:]\nfree = 100\ntotal = 4000\n");
  // Outputs passed as null are skipped.
  ASSERT_TRUE(win::GetDiskFreeSpaceEx(L"C:\\", &caller, &total, nullptr));
  EXPECT_EQ(caller, 100u);
  EXPECT_EQ(total, 4000u);
}

TEST_F(Paths, FreeSpaceOfTheHostWithoutOverride) {
  std::uint64_t caller = 0, total = 0, total_free = 0;
  // Without overrides the numbers come from the host file system, so only their order can be
  // checked.
  ASSERT_TRUE(win::GetDiskFreeSpaceEx(L"C:\\", &caller, &total, &total_free));
  EXPECT_GT(total, 0u);
  EXPECT_LE(caller, total_free);
  EXPECT_LE(total_free, total);
  std::uint64_t untouched = 7;
  // A folder that does not exist fails and leaves the outputs as they were.
  EXPECT_FALSE(win::GetDiskFreeSpaceEx(L"C:\\no\\such\\folder", &untouched, nullptr, nullptr));
  EXPECT_EQ(untouched, 7u);
}

TEST_F(Paths, ComponentsMatchIgnoringCase) {
  auto folder = win::ToHostPath(L"C:\\Games\\MyGame");
  fs::create_directories(*folder);
  std::ofstream(*folder / "Setup.EXE") << "x";
  std::ofstream(*folder / "Ärger.txt") << "x";
  // Existing names are found whatever their case, non-ASCII letters included, and come back in
  // their stored spelling.
  EXPECT_EQ(*win::ToHostPath(L"c:\\GAMES\\mygame\\setup.exe"), *folder / "Setup.EXE");
  EXPECT_EQ(*win::ToHostPath(L"C:\\games\\MYGAME\\äRGER.TXT"), *folder / "Ärger.txt");
  // An absent name keeps the spelling it was given.
  EXPECT_EQ(*win::ToHostPath(L"C:\\GAMES\\New"), Root() / "drive_c" / "Games" / "New");
}

TEST_F(Paths, SpecialFoldersLieOnDriveC) {
  // The path is built on C from UserName, and the test expects the matching host folder to exist;
  // an unknown folder number gives an empty string.
  const std::wstring local = win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA);
  EXPECT_EQ(local, L"C:\\Users\\" + win::UserName() + L"\\AppData\\Local");
  EXPECT_TRUE(fs::is_directory(*win::ToHostPath(local)));
  EXPECT_EQ(win::SHGetFolderPath(12345), L"");
}

TEST_F(Paths, ProgramFolderHoldsTheRunningProgram) {
  const std::wstring path = win::GetModuleFileName();
  const std::wstring folder = win::GetModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'\\');
  // rfind at position 0 tests that the folder is a prefix of the file name, and the file name maps
  // back to the file /proc/self/exe points to.
  EXPECT_EQ(path.rfind(folder, 0), 0u);
  EXPECT_EQ(*win::ToHostPath(path), fs::read_symlink("/proc/self/exe"));
}

}  // namespace
