/*
 * Writes an installed game's data under the per-user registry key named from the game id: the
 * folder path, what the install created, and the installers' own record with its marker token.
 * Each writer returns whether its writes succeeded.
 */
#include "installers/common/game_key.h"

#include <cstdlib>

#include "foundation/installer_record.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace installers {

std::string GameKeyName(const std::string& game_id) {
  return "SOFTWARE\\TesselClient\\Games\\" + game_id;
}

bool WriteGamePath(const std::string& game_folder, const std::string& game_id) {
  return foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, GameKeyName(game_id), "Path",
                                             game_folder);
}

bool WriteInstallRecord(const std::string& game_id, bool created_folder, const std::vector<std::string>& files) {
  // The files are joined with "|" between them, so {"game.exe", "data\\a.pak"} becomes
  // "game.exe|data\\a.pak". An empty list writes an empty "Files" value.
  std::string list;
  for (const std::string& file : files) {
    if (!list.empty()) list += '|';
    list += file;
  }
  const std::string key = GameKeyName(game_id);
  const bool created = foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Created",
                                                           created_folder ? "1" : "0");
  // The "Files" write comes first in the &&, so it is tried even when "Created" failed. The result
  // is true only when both writes succeeded.
  return foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Files", list) && created;
}

bool WriteOwnInstallRecord(const std::string& game_folder, const std::string& game_id, bool created_folder,
                           const std::vector<std::string>& files) {
  const auto host = win::ToHostPath(foundation::AnsiToWide(game_folder));
  std::string token;
  if (created_folder) {
    token = foundation::NewInstallToken();
    if (!host || !foundation::WriteInstallMarker(*host, token)) token.clear();
  } else if (const foundation::InstallerRecord earlier = foundation::ReadInstallerRecord(std::atoi(game_id.c_str()));
             host && earlier.folder == foundation::AnsiToWide(game_folder) &&
             foundation::FolderCarriesMarker(*host, earlier.token)) {
    token = earlier.token;  // installed again into the folder an earlier install made
  }
  // A folder made by this install whose marker could not be written still has its record written,
  // but without a token, and the call returns false.
  return foundation::WriteInstallerRecord(game_id, game_folder, files, token) && (!created_folder || !token.empty());
}

}  // namespace installers
