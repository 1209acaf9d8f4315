// setup.ini of a demo package: what its setup program installs and where it records the
// install. UTF-8 private-profile text:
//
//   [Setup]
//   Name=<display name>
//   Target=C:\Games\<folder>\            ; the install folder, a Windows path
//   LocationType=0                        ; 0 a registry triple, 1 an Uninstall key
//   Location=HKEY_CURRENT_USER,SOFTWARE\Maker\Game,InstallPath
//   [Files]
//   File1=Game.exe                        ; relative to the package folder
//   File2=data\payload.bin
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace demo_setup {

inline constexpr int kLocationRegistryValue = 0;
inline constexpr int kLocationUninstallKey = 1;

struct SetupIni {
  std::wstring name;
  std::wstring target;
  int location_type = kLocationRegistryValue;
  std::wstring location;
  std::vector<std::wstring> files;
};

// Reads the file (a Windows path); nullopt when it does not exist.
std::optional<SetupIni> ReadSetupIni(const std::wstring& ini_file);

// Writes the file (a host path); false on failure.
bool WriteSetupIni(const std::filesystem::path& ini_file, const SetupIni& ini);

}  // namespace demo_setup
