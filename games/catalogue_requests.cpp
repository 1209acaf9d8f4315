// The catalogue requests of the data service: version, whole list, one game, one patch.
#include <map>

#include "foundation/safe_sprintf.h"
#include "games/product_info.h"
#include "webservices/client_request.h"
#include "webservices/service_urls.h"
#include "games/game_info_parser.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using ResponseResult = ClientRequest::ResponseResult;

int PostToDataService(const std::string& body, ClientRequest::SuccessHandler on_success) {
  return ClientRequest::RequestWithResultCode(ServiceUrl(kDataServiceUrl), body,
                                              std::move(on_success),
                                              &ClientRequest::DefaultError,
                                              &ClientRequest::DefaultFailure);
}

}  // namespace

int ClientRequest::GetCatalogueVersion(int& version) {
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10004\"}"),
      [&version](const Json::Value& result) {
        version = ReadInt32(result, "XNV_Version");
        return version != 0 ? ResponseResult::Success : ResponseResult::Rejected;
      });
}

int ClientRequest::GetGameList(std::map<int, games::GameInfo>& games) {
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10003\"}"),
      [&games](const Json::Value& result) {
        if (!result.isArray()) return ResponseResult::Rejected;
        std::map<int, games::GameInfo> parsed;
        for (Json::ArrayIndex index = 0; index < result.size(); ++index) {
          const Json::Value& entry = result[index];
          if (!entry.isObject()) continue;
          games::GameInfo game = games::ParseGameInfo(entry);
          const int id = game.id;
          parsed.try_emplace(id, std::move(game));
        }
        if (parsed.empty()) return ResponseResult::Rejected;
        games = std::move(parsed);
        return ResponseResult::Success;
      });
}

int ClientRequest::GetGameInfo(int game_id, games::GameInfo& game) {
  if (game_id < 1000) return static_cast<int>(ResponseResult::Rejected);
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10002\",\"GameId\":%d}", game_id),
      [&game](const Json::Value& result) {
        const Json::Value& first = Element(result, 0);
        if (!first.isObject()) return ResponseResult::Rejected;
        game = games::ParseGameInfo(first);
        return ResponseResult::Success;
      });
}

int ClientRequest::GetPatchInfo(int patch_id, games::PackageInfo& patch) {
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10011\",\"PatchId\":\"%d\"}", patch_id),
      [&patch](const Json::Value& result) {
        if (!result.isObject()) return ResponseResult::Rejected;
        games::FillPatchInfo(result, patch);
        return ResponseResult::Success;
      });
}

}  // namespace webservices
