#include "games/game_tracker.h"

#include <algorithm>

#include "games/game_management.h"

namespace games {

GameTracker::GameTracker(GameManagement& management) : IGMObeserver(management) {}

GameTracker::~GameTracker() = default;

std::vector<int> GameTracker::Scan() {
  GameRegistry& registry = management_.Registry();
  std::vector<int> ids;
  {
    auto registryLock = registry.Lock();
    for (const auto& [id, game] : registry.games()) ids.push_back(id);
  }

  std::vector<int> installed;
  for (const int id : ids) {
    bool isInstalled = false;
    {
      auto registryLock = registry.Lock();
      GameInfo* game = registry.FindGame(id);
      if (game == nullptr) continue;
      game->RefreshInstallState();
      isInstalled = game->status == kStatusInstalled;
    }
    if (!isInstalled) continue;
    {
      // Management lock first, then (inside) the registry's.
      auto lock = management_.Lock();
      const std::vector<int> recent = management_.RecentGames();
      if (std::find(recent.begin(), recent.end(), id) == recent.end()) {
        management_.AddRecentGameLocked(id);
      }
    }
    installed.push_back(id);
  }
  return installed;
}

}  // namespace games
