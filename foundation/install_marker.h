// The installer's own mark on a game folder it made: a random token in a file inside the
// folder, and the same token with the folder in a key of the installers' own
// (HKEY_CURRENT_USER\SOFTWARE\TesselClient\Installer\Games\<id>), which no package may write:
// packages write only their own game's key. A folder counts as the installer's only when the
// file and the key agree; a package can plant a file of that name, never the key's token.
#pragma once

#include <filesystem>
#include <string>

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
  std::wstring folder;  // Windows form, as the installer was given it
  std::string token;
};

std::string InstallerRecordKey(const std::string& game_id);
// Records the folder and token for game `game_id`; false when it cannot.
bool WriteInstallerRecord(const std::string& game_id, const std::string& windows_folder, const std::string& token);
// The record of game `id`; empty texts when there is none.
InstallerRecord ReadInstallerRecord(int id);
void DeleteInstallerRecord(int id);

}  // namespace foundation
