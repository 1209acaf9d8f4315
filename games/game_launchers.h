// The launchers of an installed game that the Linux desktop shows (desktop entries, see
// platform/win/game_desktop_entry.h), besides the shortcuts in the Windows view's desktop
// folder. They start the game with the client program beside this program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace games {

// Makes the game's launchers; false (with a log line) when none could be made.
bool PutGameLaunchers(int game_id, const std::wstring& game_name, const std::wstring& icon_file);

// Removes them (when there are any).
void RemoveGameLaunchers(int game_id);

// An installed game whose launchers may be missing.
struct InstalledGame {
  int id = 0;
  std::wstring name;
  std::wstring icon_file;
};

// The launchers an install makes, for each of the games that has none (games installed by
// a version that made none). Done once: `marker_file` (a host path) records it, so that a
// launcher the person removed later stays removed; it is written only when every game
// missing one got it. The number of games whose launchers were made.
int PutMissingGameLaunchers(const std::vector<InstalledGame>& games, const std::filesystem::path& marker_file);

}  // namespace games
