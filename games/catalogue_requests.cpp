// The catalogue requests of the data service: version, whole list, one game, one patch and
// a game's prerequisites.
#include <map>
#include <utility>
#include <vector>

#include "foundation/safe_sprintf.h"
#include "games/product_info.h"
#include "webservices/client_request.h"
#include "webservices/service_urls.h"
#include "games/game_info_parser.h"
#include "games/game_list_reply.h"
#include "webservices/http_client.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using ResponseResult = ClientRequest::ResponseResult;

// Each JSON request in this file goes to the data service URL with the default error and failure
// handlers; the integer it returns is the result code that RequestWithResultCode derives,
// including the success handler's Success or Rejected verdict.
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
        // A version of 0 counts as a rejected reply, so a caller that gets success always holds a
        // non-zero version.
        version = ReadInt32(result, "XNV_Version");
        return version != 0 ? ResponseResult::Success : ResponseResult::Rejected;
      });
}

// Unlike the other requests, this one posts with its own HttpClient and hands the whole reply text
// to ReadGameListReply, which produces the result code.
int ClientRequest::GetGameList(std::map<int, games::GameInfo>& games) {
  std::string reply;
  {
    // The client lives only in this block, so it is released before the reply is parsed.
    HttpClient client;
    reply = client.Post(ServiceUrl(kDataServiceUrl).c_str(), R"(JsonData={"code":"10003"})");
  }
  // An empty reply counts as a failure and leaves the map untouched.
  if (reply.empty()) return static_cast<int>(DefaultFailure());
  return games::ReadGameListReply(reply, games);
}

int ClientRequest::GetGameInfo(int game_id, games::GameInfo& game) {
  // Ids below 1000 are rejected without any request being sent.
  if (game_id < 1000) return static_cast<int>(ResponseResult::Rejected);
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10002\",\"GameId\":%d}", game_id),
      [&game](const Json::Value& result) {
        // Only the reply's first element is parsed, and only when it is an object.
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

int ClientRequest::GetGameEnvironments(int game_id, std::vector<games::PackageInfo>& environments) {
  return PostToDataService(
      foundation::SafeSprintf("JsonData={\"code\":\"10022\",\"GameId\":%d}", game_id),
      [&environments](const Json::Value& result) {
        if (!result.isArray()) return ResponseResult::Rejected;
        std::vector<games::PackageInfo> read;
        // At most kMaxEnvironmentIds records are kept; elements that are not objects are skipped
        // and do not count toward that limit.
        for (Json::ArrayIndex i = 0; i < result.size() && read.size() < games::kMaxEnvironmentIds; ++i)
          if (result[i].isObject()) read.push_back(games::ParseEnvironment(result[i]));
        // The caller's vector is replaced only on success, so a rejected reply leaves it as it
        // was.
        environments = std::move(read);
        return ResponseResult::Success;
      });
}

}  // namespace webservices
