// The reply dispatcher of the web services: posts a request, parses the JSON reply, reads
// its code member and hands the reply to one of three handlers.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webservices/transfer_settings.h"

namespace games {
struct GameInfo;
struct PackageInfo;
}  // namespace games

namespace webservices {

struct AccountMessageReply;
struct NewClientInfo;

// The code ParseResponseCode returns when the reply carries no readable code.
inline constexpr std::int32_t NoResponseCode = 2147483647;

class ClientRequest {
 public:
  // A handler may also return other integers (cast to this type); a request returns
  // whatever its handler returned.
  enum class ResponseResult : int {
    NoResponse = -1,  // empty reply: the failure handler ran
    Rejected = 0,     // another code, or a null data member: the error handler ran
    Success = 1,      // the expected code and a data member: the success handler ran
  };

  using SuccessHandler = std::function<ResponseResult(const Json::Value& data)>;
  using ErrorHandler = std::function<ResponseResult(std::int32_t code, const Json::Value& value)>;
  using FailureHandler = std::function<ResponseResult()>;

  static ResponseResult DefaultSuccess(const Json::Value& data);
  static ResponseResult DefaultError(std::int32_t code, const Json::Value& value);
  static ResponseResult DefaultFailure();

  // Parses reply into root and returns its code member: an integer's value (saturated to
  // 32 bits), a string's leading number, 0 for a real, boolean, array or object, and
  // NoResponseCode when the reply is no JSON, null, an empty array or object, or lacks the
  // member.
  static std::int32_t ParseResponseCode(std::string_view reply, Json::Value& root,
                                        std::string_view code_member);

  // Posts body to url; an empty reply goes to on_failure, a reply with expected_code and a
  // non-null data member to on_success (with that member), any other to on_error (with the
  // code and the data member). Returns what the handler returned.
  static int Request(const char* url, const char* body, const char* code_member,
                     const char* data_member, std::int32_t expected_code,
                     SuccessHandler on_success, ErrorHandler on_error,
                     FailureHandler on_failure);

  // Request with code member "resultCode", data member "result" and expected code 1, except
  // that on_error receives the whole parsed reply.
  static int RequestWithResultCode(const std::string& url, const std::string& body,
                                   SuccessHandler on_success, ErrorHandler on_error,
                                   FailureHandler on_failure,
                                   const TransferSettings* transfer = nullptr);

  // The signed-in user's record (user_record.h).
  struct UserBasicDataResponse;

  // Account requests (account_requests.h). Account, password digest and codes are narrow
  // texts as the windows converted them; user ids are the URL-encoded ids of the record.
  static int Login(const std::string& account, const std::string& password_digest,
                   UserBasicDataResponse& user);
  static int LoginWithVerifyCode(const std::string& account, const std::string& password_digest,
                                 const std::string& verify_code, UserBasicDataResponse& user);
  static int SendRegisterCode(const std::string& account);
  static int SendLoginVerifyCode(const std::string& account);
  static int RegisterAccount(const std::string& account, const std::string& password,
                             const std::string& verify_code, int type, std::wstring& message);
  static int UpdateNickname(const std::string& user_id, const std::string& password_digest,
                            const std::string& nickname, AccountMessageReply& reply);
  static int ParseResponseMessage(const std::string& reply, AccountMessageReply& message);
  static int ParseUserProfile(const Json::Value& data, UserBasicDataResponse& user);
  static std::pair<int, int> GetLevelExperience(int level);
  static int QueryCode10014(const std::string& user_id);
  // After a login: points, level and VIP flag, request 10014, addresses and the level's
  // experience range, one blocking request each in that order. Failed steps leave what
  // their request gives on failure.
  static void RefreshUserInfo(UserBasicDataResponse& user);

  // The client-version request (client_version.h); with `transfer`, under those limits
  // instead of the process-wide ones.
  static NewClientInfo GetNewClientInfo(const TransferSettings* transfer = nullptr);
  // Game catalogue (data service; catalogue_requests.cpp). Each returns 1 on success, 0
  // for a rejected reply, -1 when no reply came; the caller's data is untouched unless 1.
  // version = "XNV_Version" (0 when missing); 1 only when it is not 0.
  static int GetCatalogueVersion(int& version);
  // The whole list, each entry parsed and inserted under its id (the first of two with the
  // same id kept). A "result" that is not an array or holds no game entry is rejected (0)
  // and leaves the map as it was.
  static int GetGameList(std::map<int, games::GameInfo>& games);
  // One game: 0 without a request for an id below 1000, and 0 when the first element of
  // "result" is not an object.
  static int GetGameInfo(int game_id, games::GameInfo& game);
  // One patch, filled in place from the "result" object (0 when it is not an object).
  static int GetPatchInfo(int patch_id, games::PackageInfo& patch);
  // A game's prerequisites (code 10022, by "GameId"): each object of the "result" array,
  // read as a catalogue entry, becomes an environment record (at most
  // games::kMaxEnvironmentIds). 0 when "result" is not an array.
  static int GetGameEnvironments(int game_id, std::vector<games::PackageInfo>& environments);

 private:
  static int Dispatch(const char* url, const char* body, std::string_view code_member,
                      std::string_view data_member, std::int32_t expected_code,
                      bool error_gets_root, const SuccessHandler& on_success,
                      const ErrorHandler& on_error, const FailureHandler& on_failure,
                      const TransferSettings* transfer = nullptr);
};

}  // namespace webservices
