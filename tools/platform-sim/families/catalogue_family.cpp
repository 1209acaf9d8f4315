/*
 * Simulates the data service's game catalogue. Register claims POSTs to the data service URL by
 * their JsonData code and hands each one to a reply builder. The builder reads the request's
 * JsonData field, looks up the stored entries and returns compact JSON text wrapped in resultCode
 * and result. The setters and readers share one mutex with the builders, so entries can change
 * while requests are being served. The whole-list reply is cached in list_reply_, and every change
 * to games_ clears that cache so the next list request rebuilds it.
 */
#include "tools/platform-sim/families/catalogue_family.h"

#include <json/writer.h>

#include <sstream>

#include "tools/platform-sim/families/form_body.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Wraps a result in the success envelope. The failure envelope (resultCode 0) is built only in
// PatchReply.
std::string Success(const Json::Value& result) {
  Json::Value reply(Json::objectValue);
  reply["resultCode"] = 1;
  reply["result"] = result;
  return Write(reply);
}

// The list reply is kept as text, so replies are built as text too.
Reply JsonText(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

}  // namespace

void CatalogueFamily::Register(RouteTable& routes) {
  // A route takes a POST to the data service only when its JsonData code matches, so other
  // families can register on the same URL. Handlers that need a key parse the JsonData field, and
  // an absent or non-JSON field reaches them as a null value.
  const std::string_view data = webservices::kDataServiceUrl;
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10004"),
                              [this](const RecordedRequest&) { return JsonText(VersionReply()); });
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10003"),
                              [this](const RecordedRequest&) { return JsonText(ListReply()); });
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10002"),
                              [this](const RecordedRequest& request) {
                                return JsonText(GameReply(JsonField(request.body, "JsonData")));
                              });
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10011"),
                              [this](const RecordedRequest& request) {
                                return JsonText(PatchReply(JsonField(request.body, "JsonData")));
                              });
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10007"),
                              [this](const RecordedRequest& request) {
                                return JsonText(UpdateReply(JsonField(request.body, "JsonData")));
                              });
  routes.AddClaimedForSetting(data, "POST", ClaimsJsonDataCode("10022"),
                              [this](const RecordedRequest& request) {
                                return JsonText(EnvironmentsReply(JsonField(request.body, "JsonData")));
                              });
}

void CatalogueFamily::SetVersion(int version) {
  std::lock_guard lock(mutex_);
  version_ = version;
}

// Clearing the cached list text makes the next ListReply rebuild it from the new entries. Nothing
// removes duplicates, so when ids repeat, GameReply finds only the first entry.
void CatalogueFamily::SetGames(std::vector<Json::Value> entries) {
  std::lock_guard lock(mutex_);
  games_ = std::move(entries);
  list_reply_.clear();
}

void CatalogueFamily::AddGame(Json::Value entry) {
  std::lock_guard lock(mutex_);
  games_.push_back(std::move(entry));
  list_reply_.clear();
}

// Returns a copy, so changing it touches neither the catalogue nor the cached list.
std::vector<Json::Value> CatalogueFamily::Games() {
  std::lock_guard lock(mutex_);
  return games_;
}

void CatalogueFamily::SetPatch(int id, Json::Value entry) {
  std::lock_guard lock(mutex_);
  patches_[id] = std::move(entry);
}

void CatalogueFamily::AddEnvironment(Json::Value entry) {
  // Entries are keyed by their NGD_GameId, which is read before taking the lock. Adding an entry
  // with an existing id replaces the stored one.
  const int id = webservices::ReadInt32(entry, "NGD_GameId");
  std::lock_guard lock(mutex_);
  environments_[id] = std::move(entry);
}

std::vector<Json::Value> CatalogueFamily::Environments() {
  std::lock_guard lock(mutex_);
  // Entries come out in ascending id order, because environments_ is a std::map, not in the order
  // they were added.
  std::vector<Json::Value> entries;
  for (const auto& [id, entry] : environments_) entries.push_back(entry);
  return entries;
}

void CatalogueFamily::SetGameUpdate(int gameId, Json::Value result) {
  std::lock_guard lock(mutex_);
  updates_[gameId] = std::move(result);
}

std::string CatalogueFamily::VersionReply() {
  std::lock_guard lock(mutex_);
  Json::Value result(Json::objectValue);
  result["XNV_Version"] = version_;
  return Success(result);
}

std::string CatalogueFamily::ListReply() {
  std::lock_guard lock(mutex_);
  // The list is built under the lock on the first request after a change and reused afterwards.
  // The emptiness check works because Success never returns empty text.
  if (list_reply_.empty()) {
    Json::Value result(Json::arrayValue);
    for (const Json::Value& entry : games_) result.append(entry);
    list_reply_ = Success(result);
  }
  return list_reply_;
}

// Answers with an array holding at most one entry: the first game in list order whose NGD_GameId
// matches. An unknown id gives an empty array, still with resultCode 1.
std::string CatalogueFamily::GameReply(const Json::Value& request) {
  const int id = webservices::ReadInt32(request, "GameId");
  std::lock_guard lock(mutex_);
  Json::Value result(Json::arrayValue);
  for (const Json::Value& entry : games_) {
    if (webservices::ReadInt32(entry, "NGD_GameId") == id) {
      result.append(entry);
      break;
    }
  }
  return Success(result);
}

std::string CatalogueFamily::PatchReply(const Json::Value& request) {
  const int id = webservices::ReadInt32(request, "PatchId");
  std::lock_guard lock(mutex_);
  const auto found = patches_.find(id);
  // An unknown PatchId gets resultCode 0 and a null result instead of the success envelope.
  if (found == patches_.end()) {
    Json::Value reply(Json::objectValue);
    reply["resultCode"] = 0;
    reply["result"] = Json::Value();
    return Write(reply);
  }
  return Success(found->second);
}

std::string CatalogueFamily::UpdateReply(const Json::Value& request) {
  const int id = webservices::ReadInt32(request, "GameId");
  std::lock_guard lock(mutex_);
  const auto found = updates_.find(id);
  // An unknown GameId still gets resultCode 1, with an empty object as the result, so no update is
  // offered.
  return Success(found == updates_.end() ? Json::Value(Json::objectValue) : found->second);
}

// Uses the first game with the id, splits its NGD_RunEnvironments text at commas and looks up each
// piece's leading number in environments_. For "3,5,9" with environments 3 and 9 stored, the
// result holds entry 3 then entry 9. Order is kept, unknown ids are dropped and a repeated id
// appears twice.
std::string CatalogueFamily::EnvironmentsReply(const Json::Value& request) {
  const int id = webservices::ReadInt32(request, "GameId");
  std::lock_guard lock(mutex_);
  Json::Value result(Json::arrayValue);
  for (const Json::Value& entry : games_) {
    if (webservices::ReadInt32(entry, "NGD_GameId") != id) continue;
    std::stringstream named(webservices::ReadText(entry, "NGD_RunEnvironments"));
    for (std::string piece; std::getline(named, piece, ',');) {
      const auto found = environments_.find(static_cast<int>(webservices::LeadingNumber(piece)));
      if (found != environments_.end()) result.append(found->second);
    }
    break;
  }
  return Success(result);
}

// All values are fixed except where the id is spliced into names, paths and loopback URLs.
// NGD_MaskColor cycles from 1 to 7 for non-negative ids: id 12 gives 1 + 12 % 7 = 6.
Json::Value CatalogueFamily::SampleGame(int id) {
  const std::string n = std::to_string(id);
  Json::Value entry(Json::objectValue);
  entry["NGD_GameId"] = id;
  entry["GameSize"] = 1024;
  entry["GameSpace"] = 4096;
  entry["NGD_MaskColor"] = 1 + id % 7;
  entry["PlatFormId"] = 1;
  entry["NGD_ShortName"] = "游戏 " + n;
  entry["EnglishName"] = "Game" + n;
  entry["NGD_LuncherExePath"] = "bin\\launcher.exe";
  entry["NGD_GameRunExePath"] = "bin\\game.exe";
  entry["NGD_SetupExePath"] = "setup.rar";
  entry["NGD_UnInstallExePath"] = "uninstall.exe";
  entry["NGD_LocationType"] = 0;
  entry["NGD_Location"] = "HKEY_LOCAL_MACHINE,SOFTWARE\\Game" + n + ",Path";
  entry["XG_ImageUrl"] = "http://127.0.0.1/img/cover" + n + ".jpg";
  entry["NU_BgUrl"] = "http://127.0.0.1/img/bg" + n + ".jpg";
  entry["NU_IconUrl"] = "http://127.0.0.1/img/icon" + n + ".png";
  entry["XGP_BoxShortcoutIcon"] = "http://127.0.0.1/img/shortcut" + n + ".ico";
  entry["NGD_TorrentUrl"] = "http://127.0.0.1/torrent/" + n + ".torrent";
  entry["NGD_ConfigExePath"] = "config.exe";
  entry["NGD_InstallType"] = 1;
  entry["NGD_RunParam"] = "-fullscreen";
  entry["NGD_UploadAuthority"] = 1;
  entry["NGD_SaveDataParentDirectory"] = 1;
  entry["NGD_SaveDataSubDirectory"] = "Game" + n + "\\Saves";
  entry["NGD_CompatilibityMode"] = 7;
  entry["NGD_RunWithAdministrator"] = 1;
  return entry;
}

// Builds a patch entry with XP_ID set to the id and a version of "1.0.<id>". Pass it to SetPatch
// under the same id so that PatchReply finds it.
Json::Value CatalogueFamily::SamplePatch(int id) {
  const std::string n = std::to_string(id);
  Json::Value entry(Json::objectValue);
  entry["XP_ID"] = id;
  entry["XP_DownUrl"] = "http://127.0.0.1/patch/" + n + ".rar";
  entry["XP_Version"] = "1.0." + n;
  entry["XP_Name"] = "补丁 " + n;
  entry["IconImgUrl"] = "http://127.0.0.1/img/patch" + n + ".png";
  entry["XP_EnglishName"] = "Patch" + n;
  entry["XP_Exe"] = "patch.exe";
  return entry;
}

}  // namespace platform_sim
