// The per-game registry key HKEY_CURRENT_USER\SOFTWARE\TesselClient\Games\<id>.
#pragma once

#include <string>

namespace installers {

std::string GameKeyName(const std::string& game_id);

// Writes "Path" = game folder (REG_SZ, ANSI) unless it already holds that text.
bool WriteGamePath(const std::string& game_folder, const std::string& game_id);

}  // namespace installers
