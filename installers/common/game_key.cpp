#include "installers/common/game_key.h"

#include "foundation/install_marker.h"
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
  std::string list;
  for (const std::string& file : files) {
    if (!list.empty()) list += '|';
    list += file;
  }
  const std::string key = GameKeyName(game_id);
  const bool created = foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Created",
                                                           created_folder ? "1" : "0");
  return foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Files", list) && created;
}

bool MarkGameFolder(const std::string& game_folder, const std::string& game_id) {
  const auto host = win::ToHostPath(foundation::AnsiToWide(game_folder));
  const std::string token = foundation::NewInstallToken();
  return host && !token.empty() && foundation::WriteInstallMarker(*host, token) &&
         foundation::WriteInstallerRecord(game_id, game_folder, token);
}

}  // namespace installers
