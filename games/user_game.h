// Holds the id of the signed-in user for the game side; empty when nobody is signed in.
#pragma once

#include <mutex>
#include <string>

#include "games/observer.h"

namespace games {

class UserGame final : public IGMObeserver {
 public:
  explicit UserGame(GameManagement& management);
  ~UserGame() override;

  void Update() override {}

  void SetUserId(const std::string& userId);
  void ClearUserId();
  std::string UserId() const;

 private:
  mutable std::mutex mutex_;
  std::string userId_;
};

}  // namespace games
