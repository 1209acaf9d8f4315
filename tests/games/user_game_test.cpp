// The signed-in user's id held for the game side.
#include "games/user_game.h"

#include <gtest/gtest.h>

#include <string>

#include "games/game_management.h"
#include "games/game_registry.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

// The members are built in declaration order, so the scoped root comes first and the registry
// exists before management_ takes it. The ISP source always returns an empty string.
class UserGameTest : public testing::Test {
 protected:
  UserGameTest() : management_(registry_) {
    management_.SetIspSource([] { return std::string(); });
  }
  test_support::ScopedRoot root_;
  GameRegistry registry_;
  GameManagement management_;
};

TEST_F(UserGameTest, HoldsTheIdUntilCleared) {
  UserGame user(management_);
  EXPECT_EQ(user.UserId(), "");
  // The id is held as given, "%2B" and all.
  user.SetUserId("u%2B42");
  EXPECT_EQ(user.UserId(), "u%2B42");
  user.SetUserId("43");
  EXPECT_EQ(user.UserId(), "43");
  user.ClearUserId();
  EXPECT_EQ(user.UserId(), "");
}

// Game 10001 is registered with its id before AddRecentGame runs, and adding the recent game
// leaves the user id as set.
TEST_F(UserGameTest, EventsLeaveTheIdAlone) {
  registry_.games()[10001].id = 10001;
  UserGame user(management_);
  user.SetUserId("42");
  management_.AddRecentGame(10001);
  EXPECT_EQ(user.UserId(), "42");
}

}  // namespace
}  // namespace games
