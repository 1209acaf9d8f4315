// The tile layout of the "my games" tab: one tile per game of the list on show.
#pragma once

#include <vector>

#include "games/game_registry.h"
#include "games/game_tiles.h"
#include "platform/ui/container.h"
#include "ui/hot_container.h"

namespace client_ui {

inline constexpr wchar_t kGameTileSkin[] = L"GameContainer.xml";

class CGameLayout : public ui::TileLayout, public games::IGameTiles {
 public:
  // The registry (not owned) gives the records of the ids; null: no tile is ever filled.
  explicit CGameLayout(games::GameRegistry* registry);
  std::wstring_view GetClass() const override { return L"GameLayout"; }

  // A filled tile for the game at the end; "valuechanged" 0 when it is the only tile.
  void AppendTile(int gameId) override;
  // The first tile of the game goes; nothing when there is none.
  void RemoveTile(int gameId) override;
  // The recent list: a tile for every id, unfilled for an id the registry does not know.
  void ResetTiles(const std::vector<int>& gameIds) override;
  // A list kind: tiles only for the ids the registry knows.
  void SetList(const std::vector<int>& gameIds);
  // Selects the option of the tile at `index` and clears every other.
  void SelectTile(int index);
  int SelectedIndex() const { return selectedIndex; }

  // Each tile's mask from its game's state.
  void RefreshMasks();

  CHotContainer* TileAt(int index) const;
  // The game id of the tile (0 for an unfilled one).
  static int TileGameId(const ui::Control* tile);

 private:
  std::unique_ptr<CHotContainer> BuildTile();
  // Fills the tile from the registry; false when the id is not a known game.
  bool FillFromRegistry(CHotContainer& tile, int index, int gameId);
  void Fill(const std::vector<int>& gameIds, bool keepUnfilled);

  games::GameRegistry* registry;
  int selectedIndex = -1;
};

}  // namespace client_ui
