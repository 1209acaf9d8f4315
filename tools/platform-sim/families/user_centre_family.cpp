#include "tools/platform-sim/families/user_centre_family.h"

#include <algorithm>

#include "tools/platform-sim/families/form_body.h"
#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/site_pages.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

namespace ws = webservices;

Reply TextReply(std::string text) {
  Reply reply;
  reply.body = std::move(text);
  return reply;
}

Json::Value ResultCode(int code, Json::Value result) {
  Json::Value root(Json::objectValue);
  root["resultCode"] = code;
  root["result"] = std::move(result);
  return root;
}

Json::Value MessageJson(const UserCentreMessage& message) {
  Json::Value value(Json::objectValue);
  value["bm_id"] = message.bm_id;
  value["pform"] = message.pform;
  value["bm_dateTime"] = message.date_time;
  value["title"] = message.title;
  value["content"] = message.content;
  value["question"] = message.question;
  value["isDelete"] = 0;
  value["isRead"] = message.is_read ? 1 : 0;
  return value;
}

}  // namespace

UserCentreFamily::UserCentreFamily()
    : news_{{"欢迎来到游戏盒子", "http://127.0.0.1/news/1"},
            {"新游戏上线", "http://127.0.0.1/news/2"}} {}

void UserCentreFamily::Started(const Simulator& simulator) {
  const std::string sites = simulator.BaseUrl(kSitesService);
  std::lock_guard lock(lock_);
  for (CommunityNews& news : news_) {
    const std::string old_base = "http://127.0.0.1/news/";
    if (news.url.rfind(old_base, 0) == 0) news.url = sites + "/news/" + news.url.substr(old_base.size()) + ".html";
  }
}

void UserCentreFamily::Register(RouteTable& routes) {
  const auto bind = [this](Reply (UserCentreFamily::*member)(const RecordedRequest&)) {
    return [this, member](const RecordedRequest& request) { return (this->*member)(request); };
  };
  routes.AddForSetting(ws::kPointsServiceUrl, "POST", bind(&UserCentreFamily::Points));
  routes.AddForSetting(ws::kShopServiceUrl, "POST", bind(&UserCentreFamily::ShopGames));
  routes.AddClaimedForSetting(ws::kAccountServiceUrl, "POST", ClaimsRequestCode("001034"),
                              bind(&UserCentreFamily::Level));
  routes.AddClaimedForSetting(ws::kAccountServiceUrl, "POST", ClaimsRequestCode("001038"),
                              bind(&UserCentreFamily::Addresses));
  routes.AddClaimedForSetting(ws::kDataServiceUrl, "POST", ClaimsJsonDataCode("10008"),
                              bind(&UserCentreFamily::MyGames));
  routes.AddClaimedForSetting(ws::kEditServiceUrl, "POST", ClaimsJsonDataCode("20003"),
                              bind(&UserCentreFamily::AddMyGame));
  routes.AddClaimedForSetting(ws::kCustomerServiceDataUrl, "POST", ClaimsJsonDataCode("10001"),
                              bind(&UserCentreFamily::ServiceMessages));
  routes.AddClaimedForSetting(ws::kCustomerServiceEditUrl, "POST", ClaimsJsonDataCode("20002"),
                              bind(&UserCentreFamily::EditServiceMessage));
  routes.AddClaimedForSetting(ws::kCustomerServiceEditUrl, "POST", ClaimsJsonDataCode("20001"),
                              bind(&UserCentreFamily::EditServiceMessage));
  routes.AddForSetting(ws::kCommunityMessagesUrl, "POST", bind(&UserCentreFamily::Community));
}

void UserCentreFamily::AddUser(const UserCentreUser& user) {
  std::lock_guard lock(lock_);
  if (UserCentreUser* existing = FindUser(user.user_id))
    *existing = user;
  else
    users_.push_back(user);
}

std::optional<UserCentreUser> UserCentreFamily::User(const std::string& user_id) const {
  std::lock_guard lock(lock_);
  for (const UserCentreUser& user : users_)
    if (user.user_id == user_id) return user;
  return std::nullopt;
}

std::vector<UserCentreUser> UserCentreFamily::Users() const {
  std::lock_guard lock(lock_);
  return users_;
}

bool UserCentreFamily::SetMessages(const std::string& user_id, std::vector<UserCentreMessage> messages) {
  std::lock_guard lock(lock_);
  UserCentreUser* user = FindUser(user_id);
  if (user == nullptr) return false;
  user->messages = std::move(messages);
  return true;
}

void UserCentreFamily::SetCommunityNews(std::vector<CommunityNews> news) {
  std::lock_guard lock(lock_);
  news_ = std::move(news);
}

UserCentreUser* UserCentreFamily::FindUser(const std::string& user_id) {
  for (UserCentreUser& user : users_)
    if (user.user_id == user_id) return &user;
  return nullptr;
}

UserCentreUser* UserCentreFamily::FindUser(const std::string& user_id,
                                           const std::string& password) {
  UserCentreUser* user = FindUser(user_id);
  return user != nullptr && user->password == password ? user : nullptr;
}

// "type=001&param=<user id>" -> {"State":1,"Data":"<points>"}
Reply UserCentreFamily::Points(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  Json::Value root(Json::objectValue);
  const UserCentreUser* user = FormField(request.body, "type") == "001"
                                   ? FindUser(FormField(request.body, "param").value_or(""))
                                   : nullptr;
  root["State"] = user != nullptr ? 1 : 0;
  root["Data"] = user != nullptr ? std::to_string(user->points) : "0";
  return JsonReply(root);
}

// "type=002&param=<user id>" -> {"State":1,"Data":"10001,10005"}
Reply UserCentreFamily::ShopGames(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  Json::Value root(Json::objectValue);
  const UserCentreUser* user = FormField(request.body, "type") == "002"
                                   ? FindUser(FormField(request.body, "param").value_or(""))
                                   : nullptr;
  std::string ids;
  if (user != nullptr) {
    for (const int id : user->shop_games) {
      if (!ids.empty()) ids += ",";
      ids += std::to_string(id);
    }
  }
  root["State"] = user != nullptr ? 1 : 0;
  root["Data"] = ids;
  return JsonReply(root);
}

// 001034 -> {"responseCode":1,"data":{"user":{"Userid":..,"Userlevel":"3","VipType":"0"}}}
Reply UserCentreFamily::Level(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "data");
  Json::Value root(Json::objectValue);
  const UserCentreUser* user = FindUser(ws::ReadText(data, "userid"));
  if (user == nullptr) {
    root["responseCode"] = 0;
    root["data"] = Json::Value();
    return JsonReply(root);
  }
  Json::Value& record = root["data"]["user"];
  record["Userid"] = user->user_id;
  record["Userlevel"] = std::to_string(user->level);
  record["VipType"] = std::to_string(user->vip_type);
  root["responseCode"] = 1;
  return JsonReply(root);
}

// 001038 -> {"responseCode":1,"Daddress":[{"VD_Address":".."},..]}
Reply UserCentreFamily::Addresses(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "data");
  Json::Value root(Json::objectValue);
  const UserCentreUser* user =
      FindUser(ws::ReadText(data, "userid"), ws::ReadText(data, "password"));
  if (user == nullptr) {
    root["responseCode"] = 0;
    root["Daddress"] = Json::Value();
    return JsonReply(root);
  }
  Json::Value& list = root["Daddress"] = Json::Value(Json::arrayValue);
  for (const std::string& address : user->addresses) {
    Json::Value entry(Json::objectValue);
    entry["VD_Address"] = address;
    list.append(entry);
  }
  root["responseCode"] = 1;
  return JsonReply(root);
}

// 10008 -> {"resultCode":1,"result":[{"XMG_GameId":10001},..]}
Reply UserCentreFamily::MyGames(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "JsonData");
  const UserCentreUser* user =
      FindUser(ws::ReadText(data, "userid"), ws::ReadText(data, "UserPwd"));
  if (user == nullptr) return JsonReply(ResultCode(0, "用户验证失败"));
  Json::Value games(Json::arrayValue);
  for (const int id : user->my_games) {
    Json::Value entry(Json::objectValue);
    entry["XMG_GameId"] = id;
    games.append(entry);
  }
  return JsonReply(ResultCode(1, games));
}

// 20003 -> {"resultCode":1,"result":"ok"}; a game already in the list is not added again.
Reply UserCentreFamily::AddMyGame(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "JsonData");
  UserCentreUser* user = FindUser(ws::ReadText(data, "userid"), ws::ReadText(data, "UserPwd"));
  const int game_id = ws::ReadInt32(data, "GameId");
  if (user == nullptr) return JsonReply(ResultCode(0, "用户验证失败"));
  if (game_id <= 0) return JsonReply(ResultCode(0, "游戏不存在"));
  if (std::find(user->my_games.begin(), user->my_games.end(), game_id) == user->my_games.end())
    user->my_games.push_back(game_id);
  return JsonReply(ResultCode(1, "ok"));
}

// 10001 -> a bare array of the user's messages with that read flag, positions Sidx up to
// Eidx (the end excluded).
Reply UserCentreFamily::ServiceMessages(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "JsonData");
  Json::Value list(Json::arrayValue);
  if (const UserCentreUser* user = FindUser(ws::ReadText(data, "UserId"))) {
    const bool read = ws::ReadNumber(data, "IsRead") == 1;
    const std::int64_t first = ws::ReadNumber(data, "Sidx");
    const std::int64_t end = ws::ReadNumber(data, "Eidx");
    std::int64_t position = 0;
    for (const UserCentreMessage& message : user->messages) {
      if (message.is_read != read) continue;
      if (position >= first && position < end) list.append(MessageJson(message));
      ++position;
    }
  }
  return JsonReply(list);
}

// 20002 marks the message read, 20001 deletes it: "true", or "false" when there is no
// such message.
Reply UserCentreFamily::EditServiceMessage(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  const Json::Value data = JsonField(request.body, "JsonData");
  UserCentreUser* user = FindUser(ws::ReadText(data, "UserId"));
  if (user == nullptr) return TextReply("false");
  const int bm_id = ws::ReadInt32(data, "bm_id");
  const auto message =
      std::find_if(user->messages.begin(), user->messages.end(),
                   [bm_id](const UserCentreMessage& entry) { return entry.bm_id == bm_id; });
  if (message == user->messages.end()) return TextReply("false");
  if (ws::ReadText(data, "Code") == "20001")
    user->messages.erase(message);
  else
    message->is_read = true;
  return TextReply("true");
}

// {"data":{"":""},"requestCode":"330001"} -> {"responseCode":"1","List":[..]}
Reply UserCentreFamily::Community(const RecordedRequest& request) {
  std::lock_guard lock(lock_);
  Json::Value asked;
  Json::Value root(Json::objectValue);
  if (!ws::ParseReply(request.body, asked) || ws::ReadText(asked, "requestCode") != "330001") {
    root["responseCode"] = "0";
    return JsonReply(root);
  }
  Json::Value& list = root["List"] = Json::Value(Json::arrayValue);
  for (const CommunityNews& news : news_) {
    Json::Value entry(Json::objectValue);
    entry["MsgContent"] = news.text;
    entry["MsgUrl"] = news.url;
    list.append(entry);
  }
  root["responseCode"] = "1";
  return JsonReply(root);
}

}  // namespace platform_sim
