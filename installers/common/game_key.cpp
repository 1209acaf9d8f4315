#include "installers/common/game_key.h"

#include "foundation/registry_helpers.h"

namespace installers {

std::string GameKeyName(const std::string& game_id) {
  return "SOFTWARE\\TesselClient\\Games\\" + game_id;
}

bool WriteGamePath(const std::string& game_folder, const std::string& game_id) {
  return foundation::WriteRegStringIfChanged(win::HKEY_CURRENT_USER, GameKeyName(game_id), "Path",
                                             game_folder);
}

}  // namespace installers
