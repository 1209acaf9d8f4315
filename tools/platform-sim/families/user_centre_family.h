// The user-centre services: points, shop purchases, level/VIP and addresses (account
// service codes 001034 and 001038), "my games" (data 10008, edit 20003), customer-service
// messages (10001 list, 20002 read, 20001 delete) and the community news.
//
// A minimal user table of its own: a test adds a user (its URL-encoded id and password
// digest, as the client sends them) and the requests answer for that user; a wrong password
// is refused where the request carries one.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

struct UserCentreMessage {
  int bm_id = 0;
  std::string pform = "box";
  std::string date_time;
  std::string title;  // UTF-8
  std::string content;
  std::string question;
  bool is_read = false;
};

struct UserCentreUser {
  std::string user_id;   // as sent: URL-encoded
  std::string password;  // the password digest
  int points = 0;
  int level = 1;
  int vip_type = 1;  // 0 is a VIP account
  std::vector<std::string> addresses;  // UTF-8
  std::vector<int> my_games;
  std::vector<int> shop_games;
  std::vector<UserCentreMessage> messages;  // in list order
};

struct CommunityNews {
  std::string text;  // UTF-8
  std::string url;
};

class UserCentreFamily : public ServiceFamily {
 public:
  UserCentreFamily();
  void Register(RouteTable& routes) override;
  // Points the default news at their pages on the sites listener.
  void Started(const Simulator& simulator) override;

  // Adds the user, or replaces the one with the same id.
  void AddUser(const UserCentreUser& user);
  std::optional<UserCentreUser> User(const std::string& user_id) const;
  std::vector<UserCentreUser> Users() const;
  // Replaces the messages of the user of that id; false when there is no such user.
  bool SetMessages(const std::string& user_id, std::vector<UserCentreMessage> messages);
  void SetCommunityNews(std::vector<CommunityNews> news);

 private:
  Reply Points(const RecordedRequest& request);
  Reply ShopGames(const RecordedRequest& request);
  Reply Level(const RecordedRequest& request);
  Reply Addresses(const RecordedRequest& request);
  Reply MyGames(const RecordedRequest& request);
  Reply AddMyGame(const RecordedRequest& request);
  Reply ServiceMessages(const RecordedRequest& request);
  Reply EditServiceMessage(const RecordedRequest& request);
  Reply Community(const RecordedRequest& request);

  // Under lock_: the user of that id (and password, when one is given); nullptr when none.
  UserCentreUser* FindUser(const std::string& user_id);
  UserCentreUser* FindUser(const std::string& user_id, const std::string& password);

  mutable std::mutex lock_;
  std::vector<UserCentreUser> users_;
  std::vector<CommunityNews> news_;
};

}  // namespace platform_sim
