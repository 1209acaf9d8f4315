// Windows Installer packages for the tests, built with wixl from small .wxs sources.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/text_conversions.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"

extern char** environ;

namespace test_support {

// Runs a program with an argument vector; its exit status, -1 when it could not start.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// More parts of a package: inside the product, inside GAMEPATH, inside TARGETDIR, in the
// feature.
struct WxsExtra {
  std::string product;
  std::string in_game_folder;
  std::string in_root;
  std::string refs;
};

// A game package: game.exe and data/levels/level1.dat in nested folders, registry values
// naming the game folder and product code, a desktop shortcut; `media` is the Media element.
inline std::string GameWxs(const std::string& game_id, const std::string& media, const WxsExtra& extra = {}) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{6A0B2C1D-0000-4000-8000-)" + std::string(12 - game_id.size(), '0') + game_id + R"(}" Name="Test Game" Language="2052" Codepage="936"
           Version="1.0.0" Manufacturer="Tests" UpgradeCode="{6A0B2C1D-1111-4000-8000-000000000001}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perUser"/>
    )" + media + R"(
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="GAMEPATH" Name="Game">
        <Component Id="Main" Guid="{6A0B2C1D-2222-4000-8000-000000000001}">
          <File Id="GameExe" Name="game.exe" Source="src/game.exe" KeyPath="yes">
            <Shortcut Id="DesktopShortcut" Directory="DesktopFolder" Name="Test Game )" + game_id + R"(" WorkingDirectory="GAMEPATH"/>
          </File>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\)" + game_id + R"(" Name="Path" Type="string" Value="[GAMEPATH]"/>
          <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\)" + game_id + R"(" Name="GUID" Type="string" Value="[ProductCode]"/>
        </Component>
        <Directory Id="DataDir" Name="data">
          <Directory Id="LevelsDir" Name="levels">
            <Component Id="Levels" Guid="{6A0B2C1D-3333-4000-8000-000000000001}">
              <File Id="Level1" Name="level1.dat" Source="src/data/levels/level1.dat"/>
            </Component>
          </Directory>
        </Directory>
        )" + extra.in_game_folder + R"(
      </Directory>
      <Directory Id="DesktopFolder"/>
      )" + extra.in_root + R"(
    </Directory>
    <Feature Id="All" Level="1">
      <ComponentRef Id="Main"/>
      <ComponentRef Id="Levels"/>
      )" + extra.refs + R"(
    </Feature>
    )" + extra.product + R"(
  </Product>
</Wix>
)";
}

inline constexpr const char* kEmbeddedMedia = R"(<Media Id="1" Cabinet="game.cab" EmbedCab="yes"/>)";
inline constexpr const char* kExternalMedia = R"(<Media Id="1" Cabinet="game.cab" EmbedCab="no"/>)";

// wixl does not write cabinets that are not embedded: this one is made with gcab from the
// two files of GameWxs, named by their File keys as the installer looks them up.
inline bool BuildExternalCabinet(const std::filesystem::path& folder) {
  const std::filesystem::path staging = folder / "cab";
  std::filesystem::create_directories(staging);
  std::filesystem::copy_file(folder / "src" / "game.exe", staging / "GameExe");
  std::filesystem::copy_file(folder / "src" / "data" / "levels" / "level1.dat", staging / "Level1");
  return RunProgram({"gcab", "-c", "-z", "../game.cab", "GameExe", "Level1"}, staging) == 0;
}

// Builds `name`.msi in `folder` from the wxs text (with the game's source files); true when
// wixl made it.
inline bool BuildMsi(const std::filesystem::path& folder, const std::string& name, const std::string& wxs) {
  std::filesystem::create_directories(folder / "src" / "data" / "levels");
  WriteFile(folder / "src" / "game.exe", "#!/bin/sh\necho game\n", 0755);
  WriteFile(folder / "src" / "data" / "levels" / "level1.dat", std::string(40000, 'L'));
  WriteFile(folder / (name + ".wxs"), wxs);
  return RunProgram({"wixl", "-o", name + ".msi", name + ".wxs"}, folder) == 0 &&
         std::filesystem::exists(folder / (name + ".msi"));
}

// What an earlier version left of an installed game: the files, its own key's "Path" and
// "GUID", and a product record naming no game (and nothing under the game).
inline void WriteEarlierMsiInstall(const std::filesystem::path& host, const std::wstring& target, const std::string& id,
                                   const std::wstring& code, const std::filesystem::path& desktop) {
  WriteFile(host / "game.exe", "#!/bin/sh\necho game\n", 0755);
  WriteFile(host / "data" / "levels" / "level1.dat", std::string(40000, 'L'));
  const std::filesystem::path shortcut = desktop / ("Test Game " + id + ".desktop");
  WriteFile(shortcut, "[Desktop Entry]\n", 0755);
  const std::wstring game_key = L"SOFTWARE\\TesselClient\\Games\\" + foundation::Utf8ToWide(id);
  SetRegistryString(win::HKEY_CURRENT_USER, game_key, L"Path", target);
  SetRegistryString(win::HKEY_CURRENT_USER, game_key, L"GUID", code);
  const std::wstring record = L"SOFTWARE\\TesselClient\\Installer\\Products\\" + code;
  SetRegistryString(win::HKEY_CURRENT_USER, record, L"Root", target);
  SetRegistryString(win::HKEY_CURRENT_USER, record, L"Files", target + L"game.exe\n" + target + L"data\\levels\\level1.dat\n");
  SetRegistryString(win::HKEY_CURRENT_USER, record, L"Shortcuts", foundation::Utf8ToWide(shortcut.string()) + L"\n");
  SetRegistryString(win::HKEY_CURRENT_USER, record, L"Values", L"1\t" + game_key + L"\tPath\n1\t" + game_key + L"\tGUID\n");
}

}  // namespace test_support
