// What the platform keeps for the signed-in user beyond the login record: points, level and
// VIP state, addresses, customer-service messages, community news, "my games" and the games
// bought in the shop. Every request blocks its caller's thread.
//
// user_id is the record's URL-encoded user id, password its password digest.
#pragma once

#include <string>
#include <vector>

#include "webservices/service_message.h"

namespace webservices {

// The user's points; 0 when the reply gives none.
int GetUserPoints(const std::string& user_id);

// Fills level and vip (1 when VipType reads as 0) from request 001034; both are left as
// they were when the request fails. Returns the request result (1, 0, -1).
int GetUserLevel(const std::string& user_id, int& level, int& vip);

// The user's postal addresses; empty when the request fails.
std::vector<std::string> GetUserAddresses(const std::string& user_id,
                                          const std::string& password);

// Replaces messages with the customer-service messages from start_index to end_index with
// the read flag (0 unread, 1 read). Returns the number received.
int GetServiceMessages(const std::string& user_id, int start_index, int end_index,
                       int read_flag, std::vector<ServiceMessage>& messages);

// The number of unread messages in the first two positions.
int CountServiceMessages(const std::string& user_id);

// Tells the service that each message was opened; the replies are not examined. Returns 1.
int MarkServiceMessagesRead(const std::string& user_id,
                            const std::vector<ServiceMessage>& messages);

// 1 deleted (reply "true"), 0 refused (reply "false"), -1 anything else.
int DeleteServiceMessage(const std::string& user_id, const ServiceMessage& message);

// Refills CommunityMessageList; returns its length.
int GetCommunityMessages();
// The same into `list` (emptied first), for a worker thread.
int GetCommunityMessages(std::vector<CommunityMessage>& list);

// On success, games holds the ids of the user's games in the reply's order (ids of 0
// skipped); on failure it is left as it was. Returns the request result.
int GetMyGames(const std::string& user_id, const std::string& password,
               std::vector<int>& games);

// Adds a game to the user's games. Returns the request result.
int AddMyGame(const std::string& user_id, const std::string& password, int game_id);

// On success, game_ids holds the bought games' ids (10000 and above) in the reply's order.
// 0 without a request when user_id is empty; else the request result.
int GetShopGameIds(const std::string& user_id, std::vector<int>& game_ids);

}  // namespace webservices
