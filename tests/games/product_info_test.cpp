// Product records: type names, the install folder from the registry and the install state.
#include "games/product_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "games/picture_cache.h"
#include "platform/win/paths.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

using test_support::SetRegistryString;

// Only these four exact lower-case names map to the types 0 to 3; a change of case, a singular or
// plural form, a leading space, the empty string or a trailing newline each give INT_MAX instead.
TEST(ProductTypeFromName, ExactLowerCaseNamesOnly) {
  EXPECT_EQ(ProductTypeFromName("game"), 0);
  EXPECT_EQ(ProductTypeFromName("patch"), 1);
  EXPECT_EQ(ProductTypeFromName("environment"), 2);
  EXPECT_EQ(ProductTypeFromName("tools"), 3);
  for (const char* other : {"Game", "GAME", "tool", "games", " game", "", "patch\n"})
    EXPECT_EQ(ProductTypeFromName(other), INT_MAX) << other;
}

// A fresh GameInfo carries INT_MAX as its id, the same value ProductTypeFromName returns for an
// unknown name, so an unset record is never taken for a real id; a PackageInfo differs from it by
// starting as a patch.
TEST(ProductRecords, NewRecordsHoldTheDefaults) {
  const GameInfo game;
  EXPECT_EQ(game.id, INT_MAX);
  EXPECT_EQ(game.productType, kProductGame);
  EXPECT_EQ(game.launchType, 1);
  EXPECT_EQ(game.status, 0);
  EXPECT_FALSE(game.needsSave);
  EXPECT_TRUE(game.gameName.empty());
  EXPECT_EQ(PackageInfo().productType, kProductPatch);
}

class InstallState : public testing::Test {
 protected:
  // The Windows path is mapped to a host path, and any missing parents are created too; the result
  // of ToHostPath is dereferenced, so this helper is only used with paths that map.
  static void MakeFolder(const std::wstring& windows_path) {
    std::filesystem::create_directories(*win::ToHostPath(windows_path));
  }
  test_support::ScopedRoot root_;
};

// For RAR and MSI installs the folder is the Path value under SOFTWARE\TesselClient\Games\<id> in
// HKEY_CURRENT_USER, with a backslash appended: C:\Games\Foo becomes C:\Games\Foo\.
TEST_F(InstallState, InstallerProductsReadTheirKeyUnderTheCurrentUser) {
  SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path",
                    L"C:\\Games\\Foo");
  ProductInfo product;
  product.id = 10001;
  product.installType = kInstallRar;
  EXPECT_EQ(product.InstallFolder(), L"C:\\Games\\Foo\\");
  product.installType = kInstallMsi;
  EXPECT_EQ(product.InstallFolder(), L"C:\\Games\\Foo\\");
  // No key exists for 10002, so the folder is empty rather than an error.
  product.id = 10002;
  EXPECT_EQ(product.InstallFolder(), L"");
  product.id = 10001;
  product.installType = kInstallOwnSetup;  // searched by the triple instead: none given
  EXPECT_EQ(product.InstallFolder(), L"");
}

TEST_F(InstallState, OwnSetupProductsSearchTheRegistry) {
  SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker\\Foo", L"InstallDir", L"D:\\Foo");
  SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker\\Slash", L"InstallDir", L"D:/Foo/");
  SetRegistryString(win::HKEY_LOCAL_MACHINE,
                    L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{FOO}",
                    L"InstallLocation", L"E:\\Foo\\");
  // Type 0 takes a comma-separated root, key and value name; exactly three non-empty parts with
  // the full HKEY_LOCAL_MACHINE spelling are needed, so two or four parts, an empty part, HKLM, or
  // the other hive give an empty folder. A backslash is appended only when none ends the value:
  // D:\Foo becomes D:\Foo\, while D:/Foo/ stays as it is. Type 1 reads InstallLocation under the
  // Uninstall key that the string names; type 2 finds nothing, even for {FOO}.
  struct Case {
    int location_type;
    std::wstring search;
    std::wstring expected;
  } cases[] = {
      {0, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Foo,InstallDir", L"D:\\Foo\\"},
      {0, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Slash,InstallDir", L"D:/Foo/"},
      {0, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Foo", L""},
      {0, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Foo,InstallDir,x", L""},
      {0, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Foo,InstallDir,", L""},
      {0, L"HKEY_LOCAL_MACHINE,,InstallDir", L""},
      {0, L",,", L""},
      {0, L"", L""},
      {0, L"HKLM,SOFTWARE\\Maker\\Foo,InstallDir", L""},
      {0, L"HKEY_CURRENT_USER,SOFTWARE\\Maker\\Foo,InstallDir", L""},
      {1, L"{FOO}", L"E:\\Foo\\"},
      {1, L"{BAR}", L""},
      {2, L"{FOO}", L""},
  };
  for (const Case& c : cases) {
    ProductInfo product;
    product.id = 10001;
    product.locationSearchType = c.location_type;
    product.searchString = c.search;
    EXPECT_EQ(product.InstallFolder(), c.expected) << c.location_type << " " << c.search.c_str();
  }
}

// IsInstalled rewrites status from the folder: an existing folder turns not-installed, running or
// downloading into installed. A missing folder or key turns installed into not-installed but
// leaves downloading, installing, running and installed-other as they are, and the last two still
// count as installed.
TEST_F(InstallState, StatusFollowsTheFolder) {
  SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path",
                    L"C:\\Games\\Present");
  SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10002", L"Path",
                    L"C:\\Games\\Missing");
  MakeFolder(L"C:\\Games\\Present");
  struct Case {
    int id;
    int status_before;
    int status_after;
    bool installed;
  } cases[] = {
      {10001, kStatusNotInstalled, kStatusInstalled, true},
      {10001, kStatusRunning, kStatusInstalled, true},
      {10001, kStatusDownloading, kStatusInstalled, true},
      {10002, kStatusInstalled, kStatusNotInstalled, false},
      {10002, kStatusDownloading, kStatusDownloading, false},
      {10002, kStatusInstalling, kStatusInstalling, false},
      {10002, kStatusRunning, kStatusRunning, true},
      {10002, kStatusInstalledOther, kStatusInstalledOther, true},
      {10003, kStatusInstalled, kStatusNotInstalled, false},  // no key at all
  };
  for (const Case& c : cases) {
    ProductInfo product;
    product.id = c.id;
    product.installType = kInstallRar;
    product.status = c.status_before;
    EXPECT_EQ(product.IsInstalled(), c.installed) << c.id << " " << c.status_before;
    EXPECT_EQ(product.status, c.status_after) << c.id << " " << c.status_before;
  }
  // RefreshInstallState also stores the folder it found, with the trailing backslash, in
  // installpath.
  ProductInfo present;
  present.id = 10001;
  present.installType = kInstallRar;
  present.RefreshInstallState();
  EXPECT_EQ(present.installpath, L"C:\\Games\\Present\\");
}

// Existence alone is not enough: a plain file at the registry path moves the status from installed
// to not-installed, just as a missing folder would.
TEST_F(InstallState, AFileIsNoInstallFolder) {
  SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path",
                    L"C:\\Games\\file");
  MakeFolder(L"C:\\Games");
  std::filesystem::path host = *win::ToHostPath(L"C:\\Games");
  std::ofstream(host / "file") << "x";
  ProductInfo product;
  product.id = 10001;
  product.installType = kInstallRar;
  product.status = kStatusInstalled;
  product.RefreshInstallState();
  EXPECT_EQ(product.status, kStatusNotInstalled);
}

// Each field is joined to a base folder only while the result stays inside it. InstalledFile needs
// installpath to be set and refuses .. climbs, drive paths and root-relative paths. setupFile may
// contain subfolders but not climb out, and productName must be a single non-empty name with no
// separator, .. or drive.
TEST(ProductPaths, FieldsBecomePathsOnlyWhenTheyStayInTheirFolder) {
  GameInfo game;
  game.productName = "Foo";
  game.setupFile = L"Foo\\setup.exe";
  EXPECT_EQ(game.InstalledFile(L"bin\\game.exe"), L"");  // not installed
  game.installpath = L"D:\\Games\\Foo\\";
  EXPECT_EQ(game.InstalledFile(L"bin\\game.exe"), L"D:\\Games\\Foo\\bin\\game.exe");
  EXPECT_EQ(game.InstalledFile(L"..\\..\\evil.exe"), L"");
  EXPECT_EQ(game.InstalledFile(L"C:\\Windows\\evil.exe"), L"");
  EXPECT_EQ(game.InstalledFile(L"\\evil.exe"), L"");
  EXPECT_EQ(game.SetupFileIn(L"D:\\Downloads\\"), L"D:\\Downloads\\Foo\\setup.exe");
  EXPECT_EQ(game.ProductFolderIn(L"D:\\Downloads\\Games\\"), L"D:\\Downloads\\Games\\Foo");
  game.setupFile = L"..\\setup.exe";
  EXPECT_EQ(game.SetupFileIn(L"D:\\Downloads\\"), L"");
  game.setupFile = L"";
  EXPECT_EQ(game.SetupFileIn(L"D:\\Downloads\\"), L"");
  for (const char* name : {"..", "Foo\\Bar", "Foo/..", "C:", ""}) {
    game.productName = name;
    EXPECT_EQ(game.ProductFolderIn(L"D:\\Games\\"), L"") << name;
  }
}

// Every URL, including the empty one, gets a name of at least 64 characters, distinct from all the
// others, with no slash, backslash, colon or .., so a name cannot leave the cache folder.
TEST(PictureCacheName, DistinctUrlsDistinctNamesThatStayInTheFolder) {
  const std::string urls[] = {
      "http://a/img/icon.png",
      "http://b/img/icon.png",
      "http://a/other/icon.png",
      "http://a/img/icon.png?v=2",
      "http://a/img/..\\..\\..\\evil.png",
      "http://a/img/",
      "http://a/img/x.exe:stream",
      "",
  };
  std::set<std::wstring> names;
  for (const std::string& url : urls) {
    const std::wstring name = PictureCacheName(url);
    EXPECT_TRUE(names.insert(name).second) << url;
    EXPECT_GE(name.size(), 64u) << url;
    EXPECT_EQ(name.find_first_of(L"\\/:"), std::wstring::npos) << url;
    EXPECT_EQ(name.find(L".."), std::wstring::npos) << url;
  }
  // The 64-character head differs even when URLs differ only in their query. The path's extension
  // follows it, with its case kept and any query or fragment dropped; a URL with no extension, or
  // one such as .p-g, gets no suffix.
  EXPECT_EQ(PictureCacheName("http://a/img/icon.png?v=2").substr(64), L".png");
  EXPECT_EQ(PictureCacheName("http://a/img/icon.PNG#x").substr(64), L".PNG");
  EXPECT_EQ(PictureCacheName("http://a/img/icon").size(), 64u);
  EXPECT_EQ(PictureCacheName("http://a/img/icon.p-g").size(), 64u);
  EXPECT_EQ(PictureCacheName("http://a/img/icon.png"), PictureCacheName("http://a/img/icon.png"));
}

}  // namespace
}  // namespace games
