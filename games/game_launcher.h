// Mirrors the recent-games list into the main window's game tiles. Events arrive on the
// thread that raised them; the launcher never touches a tile there but posts
// WM_RECENT_GAMES_CHANGED (kind, id) to the main window, whose handler calls
// ApplyRecentGamesChange on the main thread.
#pragma once

#include <climits>
#include <mutex>

#include "games/game_tiles.h"
#include "games/observer.h"
#include "platform/win/window_types.h"

namespace games {

class GameLauncher final : public IGMObeserver {
 public:
  explicit GameLauncher(GameManagement& management, win::HWND mainWindow = nullptr);
  ~GameLauncher() override;

  // Called with the management lock held: kinds 0, 1 and 2 of a game the registry knows.
  void Update() override;

  // Kind 0: caches the game's icon, cover and shortcut-icon pictures (no refresh), then
  // posts the change. Kinds 1 and 2 only post.
  void OnGameFront(int id);
  void OnGameAppended(int id);
  void OnGameRemoved(int id);

  // Main thread: the handler of WM_RECENT_GAMES_CHANGED. With a game list set, kind 0
  // rebuilds the tiles from the recent list, kind 1 appends a tile, kind 2 removes the tile
  // and rebuilds; kinds 0 and 2 then post WM_GAME_TILE_MASKS to the main window.
  void ApplyRecentGamesChange(int kind, int id);

  // Position of the id in the recent list, INT_MAX when absent.
  int IndexOf(int id) const;

  void SetMainWindow(win::HWND mainWindow);
  win::HWND MainWindow() const;
  // Main thread; null detaches.
  void SetGameList(IGameTiles* gameList);
  IGameTiles* GameList() const { return gameList_; }

 private:
  void PostChange(int kind, int id);

  mutable std::mutex windowMutex_;
  win::HWND mainWindow_ = nullptr;
  IGameTiles* gameList_ = nullptr;  // main thread only
};

}  // namespace games
