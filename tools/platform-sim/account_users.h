// Users who can sign in: an account of the account service and the same user's record in
// the user centre (points, level, VIP state, messages), under one user id and password
// digest. `make run` publishes a few (`PublishDemoAccounts`).
#pragma once

#include <string>
#include <vector>

#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/simulator.h"

namespace platform_sim {

// Adds the account and its user-centre record; the centre record takes the account's user
// id and digest. Returns the user id ("" when the simulator lacks either family).
std::string AddSignInUser(Simulator& simulator, SimAccount account, UserCentreUser centre);

// `count` customer-service messages, the first `from_service` of them from customer service
// ("KF"), numbered from `first_id`.
std::vector<UserCentreMessage> NumberedMessages(int count, int from_service = 0, int first_id = 1);

// The demo users: 13800138000 (VIP, five unread messages, no nickname yet) and
// demo@parvolo.test (not VIP, nickname "小帕"), both with the password "parvolo123".
void PublishDemoAccounts(Simulator& simulator);

}  // namespace platform_sim
