/*
 * Keeps a tile layout in step with lists of game ids. Each tile is built from the tile skin,
 * filled from its id's registry record and tagged with the id as its user data, which RemoveTile
 * and RefreshMasks read back through TileGameId. Registry reads run under the registry's lock and
 * only copies leave it. selectedIndex is pulled back into range whenever a tile goes.
 */
#include "ui/game_layout.h"

#include <glog/logging.h>

#include <cstdlib>
#include <string>

#include "platform/ui/button.h"
#include "ui/dialog_builder_callback_ex.h"

namespace client_ui {
namespace {

// Ids below this never get a filled tile.
constexpr int kFirstGameId = 10000;
constexpr int kOptionChild = 5;

}  // namespace

CGameLayout::CGameLayout(games::GameRegistry* gameRegistry) : registry(gameRegistry) { SetItemSize({105, 90}); }

std::unique_ptr<CHotContainer> CGameLayout::BuildTile() {
  CDialogBuilderCallbackEx callback;
  ui::DialogBuilder builder;
  std::unique_ptr<ui::Control> built = builder.Create(kGameTileSkin, &callback, GetManager());
  // Ownership moves to the typed pointer only after the cast succeeds; a root of any other type is
  // destroyed along with `built`.
  auto* tile = dynamic_cast<CHotContainer*>(built.get());
  if (tile == nullptr) {
    LOG(ERROR) << "game tiles: the tile skin did not build a HotContainer (" << builder.GetLastError() << ")";
    return nullptr;
  }
  built.release();
  return std::unique_ptr<CHotContainer>(tile);
}

bool CGameLayout::FillFromRegistry(CHotContainer& tile, int index, int gameId) {
  if (gameId < kFirstGameId || registry == nullptr) return false;
  TileInfo info;
  TileMask mask = TileMask::kNone;
  {
    auto lock = registry->Lock();
    games::GameInfo* game = registry->FindGame(gameId);
    if (game == nullptr) return false;
    info.name = game->gameName;
    info.picture = game->icon.filePath;
    mask = TileMaskOf(*game);
  }
  // The picture file is checked only after the lock is released.
  info.picture = TilePicture(info.picture);
  tile.FillTile(index, info);
  tile.SetUserData(std::to_wstring(gameId));
  tile.ShowMask(mask);
  return true;
}

void CGameLayout::AppendTile(int gameId) {
  std::unique_ptr<CHotContainer> tile = BuildTile();
  if (!tile) return;
  // The index is the count before the add, so the children are named after the tile's final
  // position.
  if (!FillFromRegistry(*tile, GetCount(), gameId)) {
    LOG(WARNING) << "game tiles: no record of game " << gameId << ", no tile appended";
    return;
  }
  Add(std::move(tile));
  if (GetCount() == 1) SendNotify(ui::notify::kValueChanged, 0);
}

void CGameLayout::RemoveTile(int gameId) {
  const std::wstring id = std::to_wstring(gameId);
  for (int index = 0; index < GetCount(); ++index) {
    if (GetItemAt(index)->GetUserData() == id) {
      RemoveAt(index);
      // With 3 tiles and tile 2 selected, removing one leaves 1; removing the only tile leaves -1.
      if (selectedIndex >= GetCount()) selectedIndex = GetCount() - 1;
      return;
    }
  }
}

void CGameLayout::Fill(const std::vector<int>& gameIds, bool keepUnfilled) {
  // An empty list keeps the tiles on show and only sends "valuechanged" 1.
  if (gameIds.empty()) {
    SendNotify(ui::notify::kValueChanged, 1);
    return;
  }
  RemoveAll();
  selectedIndex = -1;
  SendNotify(ui::notify::kValueChanged, 2);
  // A copy: a handler of the notifications above may change the list it came from.
  const std::vector<int> ids = gameIds;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::unique_ptr<CHotContainer> tile = BuildTile();
    // Stops at the first tile the skin cannot build, keeping the tiles added before it.
    if (!tile) return;
    const bool filled = FillFromRegistry(*tile, static_cast<int>(i), ids[i]);
    if (filled || keepUnfilled) Add(std::move(tile));
  }
}

void CGameLayout::SetList(const std::vector<int>& gameIds) { Fill(gameIds, false); }

void CGameLayout::ResetTiles(const std::vector<int>& gameIds) { Fill(gameIds, true); }

void CGameLayout::SelectTile(int index) {
  // An index outside the tiles clears every option and is still stored.
  selectedIndex = index;
  for (int position = 0; position < GetCount(); ++position) {
    auto* tile = dynamic_cast<ui::Container*>(GetItemAt(position));
    auto* option = tile != nullptr ? dynamic_cast<ui::Option*>(tile->GetItemAt(kOptionChild)) : nullptr;
    if (option != nullptr) option->Selected(position == index);
  }
}

void CGameLayout::RefreshMasks() {
  if (registry == nullptr) return;
  for (int position = 0; position < GetCount(); ++position) {
    CHotContainer* tile = TileAt(position);
    const int id = TileGameId(tile);
    // Unfilled tiles and ids the registry no longer knows keep their mask.
    if (tile == nullptr || id == 0) continue;
    TileMask mask = TileMask::kNone;
    {
      auto lock = registry->Lock();
      games::GameInfo* game = registry->FindGame(id);
      if (game == nullptr) continue;
      mask = TileMaskOf(*game);
    }
    if (mask != tile->Mask()) tile->ShowMask(mask);
  }
}

CHotContainer* CGameLayout::TileAt(int index) const { return dynamic_cast<CHotContainer*>(GetItemAt(index)); }

int CGameLayout::TileGameId(const ui::Control* tile) {
  if (tile == nullptr || tile->GetUserData().empty()) return 0;
  // Only filled tiles carry user data; text that wcstol cannot read also gives 0.
  return static_cast<int>(std::wcstol(tile->GetUserData().c_str(), nullptr, 10));
}

}  // namespace client_ui
