// Uninstalling a package game removes what its install made and recorded, never a folder
// the user picked, a home folder, a drive root or a folder that holds another game; a folder
// goes whole only where the installer's marker and its own record agree, or (for installs
// recorded before markers) inside the downloads' games folder.
#include "games/uninstall_removal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/installer_record.h"
#include "foundation/registry_helpers.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/product_info.h"
#include "platform/msi/msi.h"
#include "platform/win/paths.h"
#include "tests/installers/msi_packages.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::SetRegistryString;
using test_support::TestFolder;
using test_support::WriteFile;

// The id and the first key's last segment must agree. The second key belongs to another game and
// is used only to record a folder of its own.
constexpr int kGameId = 10003;
constexpr const wchar_t* kKey = L"SOFTWARE\\TesselClient\\Games\\10003";
constexpr const wchar_t* kOtherKey = L"SOFTWARE\\TesselClient\\Games\\10004";

// Dereferences the mapped path without checking it, so it is only for Windows paths the mapping
// accepts.
fs::path Host(const std::wstring& windows) { return *win::ToHostPath(windows); }

// Each test runs with HOME on the host folder of C:\Users\me and the downloads root at C:\, so the
// games folder is C:\Games\. TearDown restores HOME and deletes both games' keys and the installer
// record, so no case sees another's registry state.
class UninstallRemoval : public testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // A missing HOME is saved as an empty string, and that is what TearDown sets back.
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
    // The installer record is keyed by the game id, so it is deleted along with the registry keys.
    foundation::DeleteInstallerRecord(kGameId);
  }
  // A game folder as the install left it: its two files and a save file of the player's.
  static void MakeGameFolder(const fs::path& folder) {
    // The save file is one the install did not write, so whether it survives tells whether the
    // folder went whole.
    fs::create_directories(folder / "data");
    WriteFile(folder / "zork.exe", "exe");
    WriteFile(folder / "data" / "level.pak", "pak");
    WriteFile(folder / "save.dat", "the player's");
  }
  // Builds a RAR game pointing at installpath and uninstalls it. The status must read not
  // installed afterwards whether or not the folder went.
  static void Uninstall(const std::wstring& installpath) {
    GameInfo game;
    game.id = kGameId;
    game.installType = kInstallRar;
    game.gameName = L"Zork";
    game.installpath = installpath;
    game.status = kStatusInstalled;
    game.UninstallRarPackage();
    EXPECT_EQ(game.status, kStatusNotInstalled);
  }
  static constexpr const wchar_t* kHome = L"C:\\Users\\me";
  std::string saved_home_;
};

// Each row sets the registry as an install would and points the game somewhere, then checks what
// the uninstall leaves: the whole folder only in the first row, the install's recorded files
// whenever they were recorded.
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
  // Every case builds its folders afresh and removes them at the end of the loop, so no row starts
  // with files left by another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is where the record points and picked is where the game points; the two differ
    // only in the last row.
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
    // The other game's key is written in every case. It names C:\Games\Other\, which lies inside
    // the tested folder, only in the row about another game; otherwise it names D:\Elsewhere\,
    // outside every tested folder.
    SetRegistryString(win::HKEY_CURRENT_USER, kOtherKey, L"Path",
                      c.other_game_folder ? L"C:\\Games\\Other\\" : L"D:\\Elsewhere\\");

    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", c.recorded);
    // Created and Files are written together. When Created is null neither exists, and the
    // install's own files stay (checked below).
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
    // The game's path is cleared in every case, whatever was removed.
    EXPECT_EQ(game.installpath, L"");
    EXPECT_EQ(fs::exists(folder / "save.dat"), !c.folder_gone);
    // The install's own files go whenever it recorded them.
    EXPECT_EQ(fs::exists(folder / "zork.exe"), c.created == nullptr);
    EXPECT_EQ(fs::exists(folder / "data" / "level.pak"), c.created == nullptr);
    // When only the recorded files go, the data subfolder they emptied goes too.
    if (c.created != nullptr && !c.folder_gone) {
      EXPECT_FALSE(fs::exists(folder / "data"));  // left empty
    }
    // In the first row the picked folder is the removed folder, so mine.txt goes with it.
    EXPECT_TRUE(fs::exists(picked / "mine.txt") || c.folder_gone);
    EXPECT_TRUE(fs::exists(other / "other.exe"));
    EXPECT_TRUE(fs::exists(Host(kHome)));
    EXPECT_TRUE(fs::exists(Host(L"C:\\")));
    fs::remove_all(Host(L"C:\\Games"));
    fs::remove_all(Host(L"C:\\Tools"));
    fs::remove_all(Host(std::wstring(kHome) + L"\\Pictures"));
    fs::remove_all(Host(std::wstring(kHome) + L"\\Picked"));
    // The home-folder row writes save.dat straight into the home folder, which must survive, so it
    // is removed here.
    fs::remove(Host(kHome) / "save.dat");
  }
}

// Whole-folder removal needs the marker file in the recorded folder to hold the token that the
// installer's record holds, and the game's path to equal that record. Tokens are 64 characters,
// and two calls give different ones.
TEST_F(UninstallRemoval, TheWholeFolderGoesOnlyWhereTheMarkerAndTheInstallersRecordAgree) {
  const std::string token = foundation::NewInstallToken();
  ASSERT_EQ(token.size(), 64u);
  EXPECT_NE(foundation::NewInstallToken(), token);
  const std::wstring home_folder = std::wstring(kHome) + L"\\";
  const struct Case {
    const char* what;
    std::wstring path;    // "Path" of the game's key, where the game points
    std::wstring record;  // the installer's own record of the folder; empty: none (an older install)
    bool with_token;      // the record has the marker's token (the install made the folder)
    const char* marker;   // the marker file's text in the recorded folder ("" the token); null: none
    bool marker_is_link;  // the marker is a link to a file that holds the token
    bool folder_gone;
  } cases[] = {
      {"a marked folder outside the games folder", L"C:\\Tools\\Zork\\", L"C:\\Tools\\Zork\\", true, "", false, true},
      {"a marked folder inside the games folder", L"C:\\Games\\Zork\\", L"C:\\Games\\Zork\\", true, "", false, true},
      {"a forged marker", L"C:\\Tools\\Zork\\", L"C:\\Tools\\Zork\\", true, "0123456789abcdef", false, false},
      {"a forged marker inside the games folder", L"C:\\Games\\Zork\\", L"C:\\Games\\Zork\\", true, "forged", false, false},
      {"no marker file", L"C:\\Games\\Zork\\", L"C:\\Games\\Zork\\", true, nullptr, false, false},
      {"the marker is a link", L"C:\\Tools\\Zork\\", L"C:\\Tools\\Zork\\", true, nullptr, true, false},
      {"the game points elsewhere than the record", L"C:\\Tools\\Zork\\", L"C:\\Games\\Zork\\", true, "", false, false},
      {"a marked home folder", home_folder, home_folder, true, "", false, false},
      {"a folder the install did not make", L"C:\\Games\\Zork\\", L"C:\\Games\\Zork\\", false, "forged", false, false},
      {"an older install, a marker file, outside the games folder", L"C:\\Tools\\Zork\\", L"", false, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With no record (the older install) the folder is where the game points.
    const std::wstring recorded = c.record.empty() ? c.path : c.record;
    const fs::path folder = Host(recorded);
    const fs::path pointed = Host(c.path);
    MakeGameFolder(folder);
    MakeGameFolder(pointed);
    const fs::path marker = folder / foundation::kInstallMarkerName;
    // An empty marker text stands for the token itself. The forged rows write other text, such as
    // "0123456789abcdef\n", which cannot equal the token.
    if (c.marker != nullptr) WriteFile(marker, std::string(*c.marker != '\0' ? c.marker : token.c_str()) + "\n");
    // Here the link's target holds the real token, yet the folder stays, so the marker only counts
    // as a regular file.
    if (c.marker_is_link) {
      WriteFile(Host(L"C:\\Tools") / "token.txt", token + "\n");
      fs::create_symlink(Host(L"C:\\Tools") / "token.txt", marker);
    }
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", c.path);
    // Created and Files are the same in every row, so only the marker, the record and the game's
    // path decide the outcome.
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Created", L"1");
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Files", L"zork.exe|data\\level.pak");
    // The older install writes no record. A record written with with_token false carries an empty
    // token.
    if (!c.record.empty()) {
      ASSERT_TRUE(foundation::WriteInstallerRecord(std::to_string(kGameId), foundation::WideToAnsi(c.record),
                                                   {"zork.exe", "data\\level.pak"}, c.with_token ? token : ""));
    }
    test_support::LogCapture log;
    Uninstall(c.path);

    EXPECT_EQ(fs::exists(folder / "save.dat"), !c.folder_gone);
    // The install's recorded files and the data folder they leave empty go in every row.
    EXPECT_FALSE(fs::exists(folder / "zork.exe"));
    EXPECT_FALSE(fs::exists(folder / "data"));
    if (pointed != folder) {
      // What the game's key names instead is not the install's: nothing there goes.
      EXPECT_TRUE(fs::exists(pointed / "zork.exe"));
      EXPECT_TRUE(fs::exists(pointed / "save.dat"));
    }
    // One line says why the folder stays.
    EXPECT_EQ(log.Count("stays ("), c.folder_gone ? 0 : 1) << log.Text();
    // The record goes with the game.
    EXPECT_EQ(foundation::ReadInstallerRecord(kGameId).folder, L"");
    // The marked home folder row must leave the home folder itself standing.
    EXPECT_TRUE(fs::exists(Host(kHome)));
    fs::remove_all(Host(L"C:\\Games"));
    fs::remove_all(Host(L"C:\\Tools"));
    for (const char* name : {"save.dat", "zork.exe", "data", foundation::kInstallMarkerName})
      fs::remove_all(Host(kHome) / name);
  }
}

// A package that sets Path, Created and Files itself and ships a file under the marker's name
// still cannot make the uninstall remove a folder of the user's outside the games folder.
TEST_F(UninstallRemoval, ACraftedPackageThatPlantsAMarkerLeavesAFolderOutsideTheGamesFolderStanding) {
  // The package names a folder of the user's as its game folder, says the install made it,
  // carries a file named like the marker and finds one planted where "Path" points.
  const TestFolder build(L"crafted_build");
  // The source file src/marker holds "forged", and the package installs it under the marker's
  // name.
  fs::create_directories(build.Host("src"));
  WriteFile(build.Host("src") / "marker", "forged\n");
  // The extra text is spliced into the component, so the second package differs from the first
  // only by the one registry value it adds.
  const auto wxs = [](const std::string& extra) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{6A0B2C1D-0000-4000-8000-000000010003}" Name="Crafted" Language="2052" Codepage="936"
           Version="1.0.0" Manufacturer="Tests" UpgradeCode="{6A0B2C1D-1111-4000-8000-000000000003}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perUser"/>
    <Media Id="1" Cabinet="game.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="GAMEPATH" Name="Game">
        <Component Id="Main" Guid="{6A0B2C1D-2222-4000-8000-000000000003}">
          <File Id="GameExe" Name="game.exe" Source="src/game.exe" KeyPath="yes"/>
          <File Id="Marker" Name=".parvolo-install" Source="src/marker"/>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\10003" Name="Path" Type="string" Value="C:\Tools\Mine\"/>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\10003" Name="Created" Type="string" Value="1"/>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\10003" Name="Files" Type="string" Value="game.exe"/>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\10003" Name="GUID" Type="string" Value="[ProductCode]"/>
          )") + extra + R"(
        </Component>
      </Directory>
    </Directory>
    <Feature Id="All" Level="1"><ComponentRef Id="Main"/></Feature>
  </Product>
</Wix>
)";
  };
  // The first package sets registry values only under the game's own key.
  ASSERT_TRUE(test_support::BuildMsi(build.host, "crafted", wxs("")));
  // Writing the installers' own record is refused before anything is written.
  ASSERT_TRUE(test_support::BuildMsi(
      build.host, "forger",
      wxs(R"(<RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Installer\Games\10003" Name="Token" Type="string" Value="forged"/>)")));
  const std::wstring product = L"{6A0B2C1D-0000-4000-8000-000000010003}";
  const std::wstring game_path = L"GAMEPATH=\"C:\\Games\\Crafted\\\"";
  // The second package also writes a value under the installers' record key; its install fails,
  // and the checks after it find neither a record nor an installed game.exe.
  EXPECT_EQ(msi::MsiInstallGameProductW(win::ToWindowsPath(build.Host("forger.msi")).c_str(), game_path.c_str(), L"10003"),
            msi::ERROR_INSTALL_FAILURE);
  EXPECT_EQ(foundation::ReadInstallerRecord(kGameId).folder, L"");
  EXPECT_FALSE(fs::exists(Host(L"C:\\Games\\Crafted\\game.exe")));

  for (const bool earlier_genuine_install : {false, true}) {
    SCOPED_TRACE(earlier_genuine_install ? "over a marked install of the game" : "a first install");
    const fs::path mine = Host(L"C:\\Tools\\Mine");
    fs::create_directories(mine);
    WriteFile(mine / "photo.jpg", "the user's");
    // The planted marker in the user's folder carries forged text, not any token of a record.
    WriteFile(mine / foundation::kInstallMarkerName, "forged\n");
    if (earlier_genuine_install) {
      // Caskel made C:\Games\Crafted\ and marked it.
      const fs::path crafted = Host(L"C:\\Games\\Crafted");
      fs::create_directories(crafted);
      const std::string token = foundation::NewInstallToken();
      ASSERT_TRUE(foundation::WriteInstallMarker(crafted, token));
      ASSERT_TRUE(foundation::WriteInstallerRecord(std::to_string(kGameId), "C:\\Games\\Crafted\\", {"game.exe"}, token));
    }
    // GAMEPATH puts the package's folder at C:\Games\Crafted\, and the install succeeds.
    ASSERT_EQ(msi::MsiInstallGameProductW(win::ToWindowsPath(build.Host("crafted.msi")).c_str(), game_path.c_str(), L"10003"),
              msi::ERROR_SUCCESS);
    // The package's forged marker now stands in C:\Games\Crafted\; in the second pass it has
    // replaced the genuine one.
    EXPECT_EQ(test_support::ReadFile(Host(L"C:\\Games\\Crafted") / foundation::kInstallMarkerName), "forged\n");
    const std::wstring path = foundation::ReadRegStringW(win::HKEY_CURRENT_USER, kKey, L"Path");
    // The package made the game's Path a folder of the user's outside the games folder.
    ASSERT_EQ(path, L"C:\\Tools\\Mine\\");

    test_support::LogCapture log;
    Uninstall(path);
    EXPECT_EQ(test_support::ReadFile(mine / "photo.jpg"), "the user's");
    // The uninstall logs one line saying why the folder stays, and photo.jpg is untouched.
    EXPECT_EQ(log.Count("stays ("), 1) << log.Text();
    // The package's own removal takes its files, and nothing of the user's either.
    EXPECT_EQ(msi::MsiConfigureProductW(product.c_str(), msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
              msi::ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(Host(L"C:\\Games\\Crafted\\game.exe")));
    EXPECT_EQ(test_support::ReadFile(mine / "photo.jpg"), "the user's");
    fs::remove_all(Host(L"C:\\Games"));
    fs::remove_all(Host(L"C:\\Tools"));
  }
}

// All three recorded names lead to the same file in the home folder: by climbing with "..", by an
// absolute path, and by a rooted path. Removal of recorded files must touch none of them.
TEST_F(UninstallRemoval, RecordedFilesNeverReachOutsideTheFolder) {
  const fs::path folder = Host(L"C:\\Games\\Zork");
  fs::create_directories(folder);
  WriteFile(Host(kHome) / "keep.txt", "keep");
  RecordedInstall recorded;
  recorded.folder = L"C:\\Games\\Zork\\";
  recorded.files = {L"..\\..\\Users\\me\\keep.txt", L"C:\\Users\\me\\keep.txt", L"\\Users\\me\\keep.txt"};
  // Even with the game pointing at the home folder, the plan only removes recorded files.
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
  // Created alone does not make the plan a whole-folder removal here.
  EXPECT_NE(plan.kind, RemovalKind::kWholeFolder);
  CarryOutRemoval(plan, recorded);
  EXPECT_TRUE(fs::exists(Host(kHome) / "Pictures" / "photo.jpg"));
  fs::remove_all(Host(L"C:\\Games"));
  fs::remove_all(Host(kHome) / "Pictures");
}

// The root, the home folder, the drive root and the folder above home are protected. A game folder
// and a folder beneath home are not.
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
