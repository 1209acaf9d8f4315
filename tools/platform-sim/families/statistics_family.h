// The usage statistics the client sends: the actions of the statistics service (downlog,
// client_run_duration, installed, hardware_config, installsuccess) and the play time
// (edit service code 21002), kept in order for tests to read; and the single-login check
// (2001), answered from the machine each user last signed in on.
#pragma once

#include <json/value.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

struct StatisticsReport {
  std::string action;
  Json::Value data;  // the JsonData document; null when it was no JSON
};

struct PlayTimeReport {
  std::string user_id;
  int game_id = 0;
  std::string game_time;  // as sent: the enciphered minutes
};

class StatisticsFamily : public ServiceFamily {
 public:
  void Register(RouteTable& routes) override;

  std::vector<StatisticsReport> Reports() const;
  std::vector<PlayTimeReport> PlayTimes() const;

  // The account was last signed in on that machine: a check from any other machine gets
  // result 1.
  void SignIn(const std::string& user_id, const std::string& machine_code);
  void SignOut(const std::string& user_id);

 private:
  Reply Statistics(const RecordedRequest& request);
  Reply PlayTime(const RecordedRequest& request);
  Reply LoginCheck(const RecordedRequest& request);

  mutable std::mutex lock_;
  std::vector<StatisticsReport> reports_;
  std::vector<PlayTimeReport> play_times_;
  std::map<std::string, std::string> signed_in_on_;
};

}  // namespace platform_sim
