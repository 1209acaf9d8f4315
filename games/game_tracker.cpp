/*
 * Registers with the management as an observer when built and detaches when destroyed. Scan copies
 * the game ids under the registry lock, then for each refreshes its install state and adds
 * installed games to the recent list under the management lock.
 */
#include "games/game_tracker.h"

#include <algorithm>

#include "games/game_management.h"

namespace games {

GameTracker::GameTracker(GameManagement& management) : IGMObeserver(management) {
  AttachToManagement();
}

GameTracker::~GameTracker() { DetachFromManagement(); }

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
      GameInfo* game = registry.FindGame(id);
      if (game == nullptr) continue;
      game->UpdateInstallState();
      auto registryLock = registry.Lock();
      isInstalled = game->status == kStatusInstalled;
    }
    if (!isInstalled) continue;
    {
      // Management lock first, then (inside) the registry's.
      auto lock = management_.Lock();
      // The membership check and the add happen under one hold of the management lock, so two
      // concurrent scans cannot add the same id twice.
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
