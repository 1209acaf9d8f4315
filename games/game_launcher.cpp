/*
 * Turns recent-list events from the game management into posted window messages and applies them
 * to the game tiles on the main thread. Update keeps only the three recent-list kinds for a game
 * the registry knows. For the front kind, it caches the tile pictures on the task pool before
 * posting. ApplyRecentGamesChange then rebuilds, appends or removes tiles and posts
 * WM_GAME_TILE_MASKS. The window handle has its own mutex because event threads and the main
 * thread both read it, while the tile list is touched only on the main thread.
 */
#include "games/game_launcher.h"

#include <algorithm>

#include "foundation/task_thread_pool.h"
#include "games/game_event.h"
#include "games/game_management.h"
#include "games/main_window_messages.h"
#include "platform/win/message_queue.h"

namespace games {
namespace {

// The icon, cover and shortcut-icon pictures of a game (no refresh). Records are never
// erased, so the pointer stays valid; the downloads run without the registry lock.
void CacheTilePictures(GameRegistry& registry, int id) {
  GameInfo* game = registry.FindGame(id);
  if (game == nullptr) return;
  registry.CacheRecordPicture<ProductInfo>(*game, &ProductInfo::icon, false);
  registry.CacheRecordPicture<GameInfo>(*game, &GameInfo::cover, false);
  registry.CacheRecordPicture<ProductInfo>(*game, &ProductInfo::shortcutIcon, false);
}

}  // namespace

GameLauncher::GameLauncher(GameManagement& management, win::HWND mainWindow)
    : IGMObeserver(management), mainWindow_(mainWindow) {
  AttachToManagement();
}

GameLauncher::~GameLauncher() { DetachFromManagement(); }

void GameLauncher::Update() {
  const GameEvent event = management_.GetEvent();
  if (event.kind != kEventRecentFront && event.kind != kEventRecentAppended &&
      event.kind != kEventRecentRemoved) {
    return;
  }
  {
    GameRegistry& registry = management_.Registry();
    // The registry lock is held only for the existence check and is released before any fetching
    // or posting.
    auto registryLock = registry.Lock();
    if (registry.FindGame(event.gameId) == nullptr) return;
  }
  switch (event.kind) {
    case kEventRecentFront:
      // The pictures are fetched on the task pool, not under the management lock the event
      // holds (inline when there is no pool).
      if (!foundation::PostTask([&registry = management_.Registry(), id = event.gameId, window = MainWindow()] {
            // The lambda holds the registry by reference and the window handle by value, so it
            // posts to the window set when the event arrived.
            CacheTilePictures(registry, id);
            if (window != nullptr)
              win::PostMessageW(window, WM_RECENT_GAMES_CHANGED, static_cast<win::WPARAM>(kEventRecentFront),
                                static_cast<win::LPARAM>(id));
          }))
        OnGameFront(event.gameId);
      break;
    case kEventRecentAppended:
      OnGameAppended(event.gameId);
      break;
    case kEventRecentRemoved:
      OnGameRemoved(event.gameId);
      break;
  }
}

void GameLauncher::OnGameFront(int id) {
  CacheTilePictures(management_.Registry(), id);
  PostChange(kEventRecentFront, id);
}

void GameLauncher::OnGameAppended(int id) { PostChange(kEventRecentAppended, id); }

void GameLauncher::OnGameRemoved(int id) { PostChange(kEventRecentRemoved, id); }

void GameLauncher::PostChange(int kind, int id) {
  // The handle is read once under windowMutex_, so a concurrent SetMainWindow cannot change it
  // between the null check and the post.
  const win::HWND window = MainWindow();
  if (window == nullptr) return;
  win::PostMessageW(window, WM_RECENT_GAMES_CHANGED, static_cast<win::WPARAM>(kind),
                    static_cast<win::LPARAM>(id));
}

void GameLauncher::ApplyRecentGamesChange(int kind, int id) {
  if (gameList_ == nullptr) return;
  switch (kind) {
    case kEventRecentFront:
      gameList_->ResetTiles(management_.RecentGames());
      break;
    case kEventRecentAppended:
      gameList_->AppendTile(id);
      // Appending returns here: only kinds 0 and 2 post WM_GAME_TILE_MASKS.
      return;
    case kEventRecentRemoved:
      gameList_->RemoveTile(id);
      gameList_->ResetTiles(management_.RecentGames());
      break;
    default:
      return;
  }
  const win::HWND window = MainWindow();
  if (window != nullptr) win::PostMessageW(window, WM_GAME_TILE_MASKS, 0, 0);
}

int GameLauncher::IndexOf(int id) const {
  const std::vector<int> recent = management_.RecentGames();
  const auto found = std::find(recent.begin(), recent.end(), id);
  // Example: with recent list [4, 9], id 9 gives 1 and id 7 gives INT_MAX.
  return found == recent.end() ? INT_MAX : static_cast<int>(found - recent.begin());
}

void GameLauncher::SetMainWindow(win::HWND mainWindow) {
  std::lock_guard lock(windowMutex_);
  mainWindow_ = mainWindow;
}

win::HWND GameLauncher::MainWindow() const {
  std::lock_guard lock(windowMutex_);
  return mainWindow_;
}

void GameLauncher::SetGameList(IGameTiles* gameList) { gameList_ = gameList; }

}  // namespace games
