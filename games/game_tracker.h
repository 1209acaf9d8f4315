// Finds the installed games of the catalogue and puts newly found ones at the front of the
// recent list.
#pragma once

#include <vector>

#include "games/observer.h"

namespace games {

class GameTracker final : public IGMObeserver {
 public:
  explicit GameTracker(GameManagement& management);
  ~GameTracker() override;

  void Update() override {}
  bool IsEnabled() const { return true; }

  // Refreshes the install state of every registry game in id order; each installed game
  // not yet in the recent list is put at its front (with the list's events). Returns the
  // installed ids in id order.
  std::vector<int> Scan();
};

}  // namespace games
