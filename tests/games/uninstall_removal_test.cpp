// Uninstalling a package game removes what its install made and recorded, never a folder
// the user picked, a home folder, a drive root or a folder that holds another game.
#include "games/uninstall_removal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/product_info.h"
#include "platform/win/paths.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::SetRegistryString;
using test_support::WriteFile;

constexpr int kGameId = 10003;
constexpr const wchar_t* kKey = L"SOFTWARE\\TesselClient\\Games\\10003";
constexpr const wchar_t* kOtherKey = L"SOFTWARE\\TesselClient\\Games\\10004";

fs::path Host(const std::wstring& windows) { return *win::ToHostPath(windows); }

class UninstallRemoval : public testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    saved_home_ = home != nullptr ? home : "";
    fs::create_directories(Host(kHome));
    ::setenv("HOME", Host(kHome).c_str(), 1);
    // The games folder is C:\Games\.
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = L"C:\\";
    foundation::SettingStore::Instance().SaveDownload(download);
  }
  void TearDown() override {
    ::setenv("HOME", saved_home_.c_str(), 1);
    win::RegDeleteTreeW(win::HKEY_CURRENT_USER, kKey);
    win::RegDeleteTreeW(win::HKEY_CURRENT_USER, kOtherKey);
  }
  static constexpr const wchar_t* kHome = L"C:\\Users\\me";
  std::string saved_home_;
};

TEST_F(UninstallRemoval, RemovesTheWholeFolderOnlyWhenTheInstallMadeIt) {
  const struct Case {
    const char* what;
    std::wstring recorded;     // "Path" as the installer wrote it
    const wchar_t* created;    // "Created", or null when the install did not record it
    std::wstring installpath;  // where the game points now
    bool folder_gone;          // the folder with a save file the install did not write
    bool other_game_folder;    // another game is recorded inside the folder
  } cases[] = {
      {"a folder the install made", L"C:\\Games\\Zork\\", L"1", L"C:\\Games\\Zork\\", true, false},
      {"the home folder", std::wstring(kHome) + L"\\", L"1", std::wstring(kHome) + L"\\", false, false},
      {"a drive root", L"C:\\", L"1", L"C:\\", false, false},
      {"a folder above the home folder", L"C:\\Users\\", L"1", L"C:\\Users\\", false, false},
      {"a folder holding another game", L"C:\\Games\\", L"1", L"C:\\Games\\", false, true},
      {"a folder that was there before", L"C:\\Games\\Zork\\", L"0", L"C:\\Games\\Zork\\", false, false},
      {"an install that recorded nothing", L"C:\\Games\\Zork\\", nullptr, L"C:\\Games\\Zork\\", false, false},
      {"a folder of the user's that a record names", std::wstring(kHome) + L"\\Pictures\\", L"1",
       std::wstring(kHome) + L"\\Pictures\\", false, false},
      {"a folder outside the games folder", L"C:\\Tools\\Zork\\", L"1", L"C:\\Tools\\Zork\\", false, false},
      {"the games folder itself", L"C:\\Games\\", L"1", L"C:\\Games\\", false, false},
      {"the user picked another folder", L"C:\\Games\\Zork\\", L"1", std::wstring(kHome) + L"\\Picked\\", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Host(c.recorded);
    fs::create_directories(folder / "data");
    WriteFile(folder / "zork.exe", "exe");
    WriteFile(folder / "data" / "level.pak", "pak");
    WriteFile(folder / "save.dat", "the player's");  // not from the install
    const fs::path picked = Host(c.installpath);
    fs::create_directories(picked);
    WriteFile(picked / "mine.txt", "the user's");
    const fs::path other = Host(L"C:\\Games\\Other");
    fs::create_directories(other);
    WriteFile(other / "other.exe", "other");
    SetRegistryString(win::HKEY_CURRENT_USER, kOtherKey, L"Path",
                      c.other_game_folder ? L"C:\\Games\\Other\\" : L"D:\\Elsewhere\\");

    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", c.recorded);
    if (c.created != nullptr) {
      SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Created", c.created);
      SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Files", L"zork.exe|data\\level.pak");
    }
    GameInfo game;
    game.id = kGameId;
    game.installType = kInstallRar;
    game.gameName = L"Zork";
    game.installpath = c.installpath;
    game.status = kStatusInstalled;
    game.UninstallRarPackage();

    EXPECT_EQ(game.status, kStatusNotInstalled);
    EXPECT_EQ(game.installpath, L"");
    EXPECT_EQ(fs::exists(folder / "save.dat"), !c.folder_gone);
    // The install's own files go whenever it recorded them.
    EXPECT_EQ(fs::exists(folder / "zork.exe"), c.created == nullptr);
    EXPECT_EQ(fs::exists(folder / "data" / "level.pak"), c.created == nullptr);
    if (c.created != nullptr && !c.folder_gone) EXPECT_FALSE(fs::exists(folder / "data"));  // left empty
    EXPECT_TRUE(fs::exists(picked / "mine.txt") || c.folder_gone);
    EXPECT_TRUE(fs::exists(other / "other.exe"));
    EXPECT_TRUE(fs::exists(Host(kHome)));
    EXPECT_TRUE(fs::exists(Host(L"C:\\")));
    fs::remove_all(Host(L"C:\\Games"));
    fs::remove_all(Host(L"C:\\Tools"));
    fs::remove_all(Host(std::wstring(kHome) + L"\\Pictures"));
    fs::remove_all(Host(std::wstring(kHome) + L"\\Picked"));
    fs::remove(Host(kHome) / "save.dat");
  }
}

TEST_F(UninstallRemoval, RecordedFilesNeverReachOutsideTheFolder) {
  const fs::path folder = Host(L"C:\\Games\\Zork");
  fs::create_directories(folder);
  WriteFile(Host(kHome) / "keep.txt", "keep");
  RecordedInstall recorded;
  recorded.folder = L"C:\\Games\\Zork\\";
  recorded.files = {L"..\\..\\Users\\me\\keep.txt", L"C:\\Users\\me\\keep.txt", L"\\Users\\me\\keep.txt"};
  const RemovalPlan plan = PlanRemoval(L"C:\\Users\\me\\", recorded, {}, L"C:\\Games\\");
  EXPECT_EQ(plan.kind, RemovalKind::kRecordedFiles);
  CarryOutRemoval(plan, recorded);
  EXPECT_TRUE(fs::exists(Host(kHome) / "keep.txt"));
}

TEST_F(UninstallRemoval, AFolderReachedThroughALinkInTheGamesFolderStays) {
  // C:\Games\Linked leads to the home folder: C:\Games\Linked\Pictures is the user's.
  fs::create_directories(Host(L"C:\\Games"));
  fs::create_directories(Host(kHome) / "Pictures");
  WriteFile(Host(kHome) / "Pictures" / "photo.jpg", "the user's");
  fs::create_directory_symlink(Host(kHome), Host(L"C:\\Games\\Linked"));
  RecordedInstall recorded;
  recorded.folder = L"C:\\Games\\Linked\\Pictures\\";
  recorded.created = true;
  const RemovalPlan plan = PlanRemoval(recorded.folder, recorded, {}, L"C:\\Games\\");
  EXPECT_NE(plan.kind, RemovalKind::kWholeFolder);
  CarryOutRemoval(plan, recorded);
  EXPECT_TRUE(fs::exists(Host(kHome) / "Pictures" / "photo.jpg"));
  fs::remove_all(Host(L"C:\\Games"));
  fs::remove_all(Host(kHome) / "Pictures");
}

TEST_F(UninstallRemoval, ProtectedFolders) {
  EXPECT_TRUE(IsProtectedFolder("/"));
  EXPECT_TRUE(IsProtectedFolder(Host(kHome)));
  EXPECT_TRUE(IsProtectedFolder(Host(L"C:\\")));
  EXPECT_TRUE(IsProtectedFolder(Host(L"C:\\Users")));
  EXPECT_FALSE(IsProtectedFolder(Host(L"C:\\Games\\Zork")));
  EXPECT_FALSE(IsProtectedFolder(Host(std::wstring(kHome) + L"\\Games")));
}

}  // namespace
}  // namespace games
