// What the game launcher needs of the main window's game tiles. Used on the main thread only.
#pragma once

#include <vector>

namespace games {

class IGameTiles {
 public:
  virtual ~IGameTiles() = default;
  // Rebuilds the tiles from the recent list, in its order.
  virtual void ResetTiles(const std::vector<int>& recentGames) = 0;
  virtual void AppendTile(int gameId) = 0;
  virtual void RemoveTile(int gameId) = 0;
};

}  // namespace games
