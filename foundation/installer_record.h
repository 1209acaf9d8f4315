// The installer's own record of what an install made, in a key of the installers' own
// (HKEY_CURRENT_USER\SOFTWARE\TesselClient\Installer\Games\<id>), which no package may write:
// packages write only their own game's key. It names the game folder and the files unpacked
// there, and, for a folder the install made, the token of the marker file it left inside: a
// random token that a package, which can plant a file of that name, cannot know. A folder
// counts as the installer's only when the file and the record agree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace foundation {

// The marker file's name inside the game folder.
inline constexpr char kInstallMarkerName[] = ".parvolo-install";

// 32 bytes of the system's random source as 64 hex digits; empty when it does not answer.
std::string NewInstallToken();

// Writes the token into the marker file of `folder` (a host path), replacing whatever of that
// name is there without following a link; false when it cannot.
bool WriteInstallMarker(const std::filesystem::path& folder, const std::string& token);
// Whether the marker file of `folder` is a plain file that holds exactly `token` (never
// empty); a link of that name is no marker.
bool FolderCarriesMarker(const std::filesystem::path& folder, const std::string& token);

struct InstallerRecord {
  std::wstring folder;              // Windows form, as the installer was given it; empty: none
  std::vector<std::wstring> files;  // relative to the folder
  std::string token;                // the marker's; empty when the install made no folder
};

std::string InstallerRecordKey(const std::string& game_id);
// Records what the install of game `game_id` made (an empty token: no marker); false when
// it cannot.
bool WriteInstallerRecord(const std::string& game_id, const std::string& windows_folder,
                          const std::vector<std::string>& files, const std::string& token);
// The record of game `id`; an empty folder when there is none.
InstallerRecord ReadInstallerRecord(int id);
void DeleteInstallerRecord(int id);

}  // namespace foundation
