// The per-game registry key HKEY_CURRENT_USER\SOFTWARE\TesselClient\Games\<id>.
#pragma once

#include <string>
#include <vector>

namespace installers {

std::string GameKeyName(const std::string& game_id);

// Writes "Path" = game folder (REG_SZ, ANSI) unless it already holds that text.
bool WriteGamePath(const std::string& game_folder, const std::string& game_id);

// Records what the install put there, so that an uninstall removes only that: "Created" =
// "1" when the installer made the game folder (else "0"), "Files" = the unpacked files
// relative to the folder, divided by "|".
bool WriteInstallRecord(const std::string& game_id, bool created_folder, const std::vector<std::string>& files);

// The installers' own record of the install (foundation/installer_record.h): the folder and the
// unpacked files, and for a folder it made (`created_folder`) the marker it leaves inside.
// False when the record or the marker cannot be written (the record then has no token).
bool WriteOwnInstallRecord(const std::string& game_folder, const std::string& game_id, bool created_folder,
                           const std::vector<std::string>& files);

}  // namespace installers
