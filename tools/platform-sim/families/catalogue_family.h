// The game catalogue of the data service: the catalogue version (10004), the whole game
// list (10003), one game (10002, by "GameId"), one patch (10011, by "PatchId") and a game's
// update (10007, by "GameId") and a game's prerequisites (10022, by "GameId": the entries of
// the environment products that its "NGD_RunEnvironments" names, ids joined by ","). Entries
// are kept as the JSON objects the service sends, with its own keys.
#pragma once

#include <json/value.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

class CatalogueFamily : public ServiceFamily {
 public:
  void Register(RouteTable& routes) override;

  void SetVersion(int version);
  // Replaces the list; entries keep their order (one with a duplicate id included).
  void SetGames(std::vector<Json::Value> entries);
  void AddGame(Json::Value entry);
  void SetPatch(int id, Json::Value entry);
  // An environment product (a prerequisite), an entry with the keys of a game's.
  void AddEnvironment(Json::Value entry);
  std::vector<Json::Value> Environments();
  // The update offered for a game; without one the reply offers none (no "XP_Version").
  void SetGameUpdate(int gameId, Json::Value result);
  // The entries of the list, in its order.
  std::vector<Json::Value> Games();

  // A complete catalogue entry for the id: every key the client reads, with UTF-8 names.
  static Json::Value SampleGame(int id);
  static Json::Value SamplePatch(int id);

 private:
  std::string VersionReply();
  std::string ListReply();
  std::string GameReply(const Json::Value& request);
  std::string PatchReply(const Json::Value& request);
  std::string UpdateReply(const Json::Value& request);
  std::string EnvironmentsReply(const Json::Value& request);

  std::mutex mutex_;
  int version_ = 1;
  std::vector<Json::Value> games_;
  std::map<int, Json::Value> patches_;
  std::map<int, Json::Value> updates_;
  std::map<int, Json::Value> environments_;
  std::string list_reply_;  // the serialised list, made once per change
};

}  // namespace platform_sim
