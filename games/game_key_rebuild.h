// After a damaged registry store was replaced by an empty one: the per-game keys of the games
// that Caskel or Tarrow installed are written again from what their folders show.
#pragma once

#include <string>
#include <vector>

namespace games {

class GameRegistry;

// For each catalogue game installed by Caskel or Tarrow whose key names no folder: when its
// folder under `games_folder` (the download folder's "Games\", named after the product, as
// the install made it) holds the game's program, "Path" is written again. Nothing else of
// the record comes back (what the install made and unpacked is not known any more), so an
// uninstall removes no folder whole. Returns the ids whose key was written.
std::vector<int> RebuildInstalledGameKeys(GameRegistry& registry, const std::wstring& games_folder);

}  // namespace games
