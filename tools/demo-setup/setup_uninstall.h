// The demo setup's uninstaller: the setup program copied into the game folder as "uninst.exe",
// with its record "uninst.ini" beside it (the setup.ini it installed from, and whether the
// setup made the folder). Started from there, it removes what the setup installed.
#pragma once

#include <filesystem>
#include <string>

#include "tools/demo-setup/setup_install.h"

namespace demo_setup {

inline constexpr char kUninstallerName[] = "uninst.exe";
inline constexpr char kUninstallRecordName[] = "uninst.ini";

// Whether `program` is the uninstaller (by its file name).
bool IsUninstaller(const std::filesystem::path& program);

// Writes the uninstaller (a copy of `setup_program`) and its record into the plan's target;
// `made_target`: the target folder did not exist before the install. False with a message.
bool WriteUninstaller(const InstallPlan& plan, const SetupIni& ini, bool made_target,
                      const std::filesystem::path& setup_program, std::string& error);

// Whether the record in `folder` says that an earlier install made that folder.
bool RecordSaysFolderWasMade(const std::filesystem::path& folder);

// Removes what the record in `folder` (the uninstaller's own folder, which the record must
// name as its target) lists: the registry value (or Uninstall key), then the whole folder when
// the setup made it, else the copied files, the uninstaller and the folders left empty. False
// with a message when the record is missing or something stays.
bool Uninstall(const std::filesystem::path& folder, std::string& error);

}  // namespace demo_setup
