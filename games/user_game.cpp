/*
 * Holds the signed-in user's id under a mutex so any thread may set, clear or read it; the
 * constructor calls AttachToManagement and the destructor DetachFromManagement.
 */
#include "games/user_game.h"

namespace games {

UserGame::UserGame(GameManagement& management) : IGMObeserver(management) { AttachToManagement(); }

UserGame::~UserGame() { DetachFromManagement(); }

void UserGame::SetUserId(const std::string& userId) {
  std::lock_guard lock(mutex_);
  userId_ = userId;
}

void UserGame::ClearUserId() {
  std::lock_guard lock(mutex_);
  userId_.clear();
}

std::string UserGame::UserId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

}  // namespace games
