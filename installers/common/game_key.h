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

// Leaves the installer's marker in the game folder it made (Windows form) and records its
// token in the installers' own key (foundation/install_marker.h); false when it cannot.
bool MarkGameFolder(const std::string& game_folder, const std::string& game_id);

}  // namespace installers
