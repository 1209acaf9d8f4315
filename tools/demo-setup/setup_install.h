// What the demo setup program does with its setup.ini: check everything first, then copy the
// listed files from the package folder into the target folder and record the target folder
// in the registry where the catalogue's location search finds it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/registry.h"
#include "tools/demo-setup/setup_ini.h"

namespace demo_setup {

struct InstallPlan {
  std::wstring target;                // Windows folder, ending in "\"
  std::filesystem::path target_host;  // the same on the host
  // (source in the package folder, destination below target_host)
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> copies;
  win::HKEY root = nullptr;
  std::wstring key;
  std::wstring value_name;
  std::wstring display_name;  // written beside an Uninstall key's InstallLocation
};

// The plan for the ini of the package in `package_folder` (a host folder); nullopt with a
// message in `error` when the ini names a target, a file or a location that cannot be used:
// the target must be an absolute Windows path on a mapped drive, every file a relative path
// that stays in the package folder and names an existing file, the location three parts
// (root, key, value name) with a writable root, or one Uninstall key name.
std::optional<InstallPlan> PlanInstall(const std::filesystem::path& package_folder,
                                       const SetupIni& ini, std::string& error);

// Where the ini's install is recorded (plan.root, key, value_name, display_name); false with
// a message when the location cannot be used.
bool PlanLocation(const SetupIni& ini, InstallPlan& plan, std::string& error);

// Copies the files (".exe" files executable) and writes the registry value; false with a
// message in `error` on the first failure. Never writes outside the target folder: a
// destination that resolves outside it (through a link) is refused.
bool CarryOut(const InstallPlan& plan, std::string& error);

}  // namespace demo_setup
