#include "tools/platform-sim/families/statistics_family.h"

#include "tools/platform-sim/families/form_body.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

namespace ws = webservices;

Json::Value ResultCode(int code, const char* result) {
  Json::Value root(Json::objectValue);
  root["resultCode"] = code;
  root["result"] = result;
  return root;
}

}  // namespace

void StatisticsFamily::Register(RouteTable& routes) {
  routes.AddForSetting(ws::kStatisticsServiceUrl, "POST",
                       [this](const RecordedRequest& request) { return Statistics(request); });
  routes.AddClaimedForSetting(ws::kEditServiceUrl, "POST", ClaimsJsonDataCode("21002"),
                              [this](const RecordedRequest& request) { return PlayTime(request); });
  routes.AddForSetting(ws::kLoginCheckUrl, "POST",
                       [this](const RecordedRequest& request) { return LoginCheck(request); });
}

std::vector<StatisticsReport> StatisticsFamily::Reports() const {
  std::lock_guard lock(lock_);
  return reports_;
}

std::vector<PlayTimeReport> StatisticsFamily::PlayTimes() const {
  std::lock_guard lock(lock_);
  return play_times_;
}

void StatisticsFamily::SignIn(const std::string& user_id, const std::string& machine_code) {
  std::lock_guard lock(lock_);
  signed_in_on_[user_id] = machine_code;
}

void StatisticsFamily::SignOut(const std::string& user_id) {
  std::lock_guard lock(lock_);
  signed_in_on_.erase(user_id);
}

// "action=<name>&JsonData=<document>" -> {"resultCode":1,"result":"ok"}
Reply StatisticsFamily::Statistics(const RecordedRequest& request) {
  const std::string action = FormField(request.body, "action").value_or("");
  const std::optional<std::string> text = FormField(request.body, "JsonData");
  Json::Value data;
  const bool parsed = text && ws::ParseReply(*text, data) && data.isObject();
  if (action.empty() || !parsed) return JsonReply(ResultCode(0, "bad request"));
  std::lock_guard lock(lock_);
  reports_.push_back({action, data});
  return JsonReply(ResultCode(1, "ok"));
}

// 21002 -> {"resultCode":1,"result":"ok"}
Reply StatisticsFamily::PlayTime(const RecordedRequest& request) {
  const Json::Value data = JsonField(request.body, "JsonData");
  std::lock_guard lock(lock_);
  play_times_.push_back(
      {ws::ReadText(data, "userid"), ws::ReadInt32(data, "GameId"), ws::ReadText(data, "GameTime")});
  return JsonReply(ResultCode(1, "ok"));
}

// "param={"requestCode":"2001","uid":..,"mcode":..}" -> {"result":0,"requestCode":"2001"},
// result 1 when the account was last signed in on another machine.
Reply StatisticsFamily::LoginCheck(const RecordedRequest& request) {
  const Json::Value param = JsonField(request.body, "param");
  Json::Value root(Json::objectValue);
  if (ws::ReadText(param, "requestCode") != "2001") {
    root["result"] = -1;
    return JsonReply(root);
  }
  std::lock_guard lock(lock_);
  const auto session = signed_in_on_.find(ws::ReadText(param, "uid"));
  const bool elsewhere =
      session != signed_in_on_.end() && session->second != ws::ReadText(param, "mcode");
  root["result"] = elsewhere ? 1 : 0;
  root["requestCode"] = "2001";
  return JsonReply(root);
}

}  // namespace platform_sim
