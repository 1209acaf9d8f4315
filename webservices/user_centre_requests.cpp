/*
 * Each request formats a body, posts it to a service URL chosen by a setting name and reads the
 * JSON reply. Two paths are used. Plain Post goes through a fresh HttpClient, and the reply is
 * parsed here (points, service messages, community news, deletion). ClientRequest::Request and
 * RequestWithResultCode take the result-code and data member names and call a success lambda that
 * fills the caller's outputs. GetMyGames and GetShopGameIds build into a local vector and move it
 * out, so their output changes only when that lambda runs.
 */
#include "webservices/user_centre_requests.h"

#include <json/value.h>

#include <climits>

#include "foundation/json_writer.h"
#include "foundation/safe_sprintf.h"
#include "foundation/string_helpers.h"
#include "foundation/text_conversions.h"
#include "webservices/body_text.h"
#include "webservices/client_request.h"
#include "webservices/http_client.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {
namespace {

using ResponseResult = ClientRequest::ResponseResult;

std::string Post(std::string_view setting, const std::string& body) {
  // Built without arguments, so each call uses the TransferSettings current at that moment.
  HttpClient client;
  return client.Post(ServiceUrl(setting).c_str(), body.c_str());
}

std::wstring WideText(const Json::Value& object, std::string_view name) {
  return foundation::Utf8ToWide(ReadText(object, name));
}

ServiceMessage ReadServiceMessage(const Json::Value& element) {
  ServiceMessage message;
  message.bmId = ReadInt32(element, "bm_id");
  message.pform = WideText(element, "pform");
  message.dateTime = WideText(element, "bm_dateTime");
  message.title = WideText(element, "title");
  message.content = WideText(element, "content");
  message.question = WideText(element, "question");
  // Each flag is true only for the number 1; any other number reads as false.
  message.isDelete = ReadNumber(element, "isDelete") == 1;
  message.isRead = ReadNumber(element, "isRead") == 1;
  return message;
}

std::string ServiceMessageEditBody(const char* code, const std::string& user_id,
                                   const ServiceMessage& message) {
  return foundation::SafeSprintf(
      "JsonData={\"Code\":\"%s\",\"UserId\":%s,\"bm_id\":\"%d\",\"pForm\":%s}", code,
      JsonText(user_id), message.bmId, JsonText(message.pform));
}

}  // namespace

std::vector<CommunityMessage>& CommunityMessageList() {
  // Function-local static, made on first call and shared by every caller. GetCommunityMessages()
  // refills it.
  static std::vector<CommunityMessage> list;
  return list;
}

int GetUserPoints(const std::string& user_id) {
  const std::string reply = Post(kPointsServiceUrl, "type=001&param=" + user_id);
  // An empty reply, one that doesn't parse, or a State that is null or not 1 all give 0, the same
  // as a user with no points.
  if (reply.empty()) return 0;
  Json::Value root;
  if (!ParseReply(reply, root)) return 0;
  const Json::Value& state = Member(root, "State");
  if (state.isNull() || NumberOf(state) != 1) return 0;
  return ReadInt32(root, "Data");
}

int GetUserLevel(const std::string& user_id, int& level, int& vip) {
  const std::string body =
      foundation::SafeSprintf("requestCode=001034&data={\"userid\":%s}", JsonText(user_id));
  const auto on_success = [&level, &vip](const Json::Value& data) {
    const Json::Value& user = Member(data, "user");
    if (!user.isNull()) {
      level = ReadInt32(user, "Userlevel");
      // Inverted: VipType 0 gives vip 1 and any other number gives 0. When "user" is null, both
      // outputs keep their values and the handler still returns Success.
      vip = ReadNumber(user, "VipType") == 0 ? 1 : 0;
    }
    return ResponseResult::Success;
  };
  return ClientRequest::Request(ServiceUrl(kAccountServiceUrl).c_str(), body.c_str(),
                                "responseCode", "data", 1, on_success,
                                ClientRequest::DefaultError, ClientRequest::DefaultFailure);
}

std::vector<std::string> GetUserAddresses(const std::string& user_id,
                                          const std::string& password) {
  std::vector<std::string> addresses;
  const std::string body =
      foundation::SafeSprintf("requestCode=001038&data={\"userid\":%s,\"password\":%s}",
                              JsonText(user_id), JsonText(password));
  // Addresses are appended straight into the result, and the request's own result is dropped, so a
  // failed request shows only as an empty vector.
  const auto on_success = [&addresses](const Json::Value& data) {
    ForEachElement(data, [&addresses](const Json::Value& element) {
      addresses.push_back(ReadText(element, "VD_Address"));
    });
    return ResponseResult::Success;
  };
  ClientRequest::Request(ServiceUrl(kAccountServiceUrl).c_str(), body.c_str(), "responseCode",
                         "Daddress", 1, on_success, ClientRequest::DefaultError,
                         ClientRequest::DefaultFailure);
  return addresses;
}

int GetServiceMessages(const std::string& user_id, int start_index, int end_index,
                       int read_flag, std::vector<ServiceMessage>& messages) {
  // Cleared first, so a failed post, an unparsable reply or a reply that isn't an array leaves it
  // empty and returns 0.
  messages.clear();
  // The indexes and the read flag go as quoted decimal text, e.g. "Sidx":"0","Eidx":"1".
  const std::string body = foundation::SafeSprintf(
      "JsonData={\"Code\":\"10001\",\"UserId\":%s,\"IsRead\":\"%d\",\"Sidx\":\"%d\","
      "\"Eidx\":\"%d\"}",
      JsonText(user_id), read_flag, start_index, end_index);
  const std::string reply = Post(kCustomerServiceDataUrl, body);
  Json::Value root;
  if (!reply.empty() && ParseReply(reply, root) && root.isArray()) {
    for (const Json::Value& element : root) messages.push_back(ReadServiceMessage(element));
  }
  return static_cast<int>(messages.size());
}

int CountServiceMessages(const std::string& user_id) {
  std::vector<ServiceMessage> messages;
  return GetServiceMessages(user_id, 0, 1, 0, messages);
}

int MarkServiceMessagesRead(const std::string& user_id,
                            const std::vector<ServiceMessage>& messages) {
  for (const ServiceMessage& message : messages)
    Post(kCustomerServiceEditUrl, ServiceMessageEditBody("20002", user_id, message));
  return 1;
}

int DeleteServiceMessage(const std::string& user_id, const ServiceMessage& message) {
  const std::string reply =
      Post(kCustomerServiceEditUrl, ServiceMessageEditBody("20001", user_id, message));
  if (reply == "true") return 1;
  if (reply == "false") return 0;
  return -1;
}

int GetCommunityMessages() { return GetCommunityMessages(CommunityMessageList()); }

int GetCommunityMessages(std::vector<CommunityMessage>& list) {
  list.clear();
  Json::Value request(Json::objectValue);
  request["requestCode"] = "330001";
  // Makes "data" an object holding a single member whose name and value are both empty.
  request["data"][""] = "";
  // This body is the bare JSON text, with no form field name in front of it.
  const std::string reply = Post(kCommunityMessagesUrl, foundation::WriteJson(request));
  Json::Value root;
  // responseCode is compared as the text "1".
  if (!reply.empty() && ParseReply(reply, root) && ReadText(root, "responseCode") == "1") {
    ForEachElement(Member(root, "List"), [&list](const Json::Value& element) {
      // The content is converted to wide text; the URL stays narrow.
      list.push_back({WideText(element, "MsgContent"), ReadText(element, "MsgUrl")});
    });
  }
  return static_cast<int>(list.size());
}

int GetMyGames(const std::string& user_id, const std::string& password,
               std::vector<int>& games) {
  const std::string body =
      foundation::SafeSprintf("JsonData={\"code\":\"10008\",\"userid\":%s,\"UserPwd\":%s}",
                              JsonText(user_id), JsonText(password));
  const auto on_success = [&games](const Json::Value& result) {
    std::vector<int> received;
    ForEachElement(result, [&received](const Json::Value& element) {
      // Null elements are skipped here, and ids reading 0 just below.
      if (element.isNull()) return;
      const int game_id = ReadInt32(element, "XMG_GameId");
      if (game_id != 0) received.push_back(game_id);
    });
    games = std::move(received);
    return ResponseResult::Success;
  };
  return ClientRequest::RequestWithResultCode(ServiceUrl(kDataServiceUrl), body, on_success,
                                              ClientRequest::DefaultError,
                                              ClientRequest::DefaultFailure);
}

int AddMyGame(const std::string& user_id, const std::string& password, int game_id) {
  const std::string body = foundation::SafeSprintf(
      "JsonData={\"code\":\"20003\",\"userid\":%s,\"UserPwd\":%s,\"GameId\":%d}",
      JsonText(user_id), JsonText(password), game_id);
  return ClientRequest::RequestWithResultCode(ServiceUrl(kEditServiceUrl), body,
                                              ClientRequest::DefaultSuccess,
                                              ClientRequest::DefaultError,
                                              ClientRequest::DefaultFailure);
}

int GetShopGameIds(const std::string& user_id, std::vector<int>& game_ids) {
  // No post for an empty id; game_ids is left untouched.
  if (user_id.empty()) return 0;
  const std::string body = "type=002&param=" + user_id;
  const auto on_success = [&game_ids](const Json::Value& data) {
    std::vector<int> received;
    // The data member is read as text and split on commas, and each piece gives its leading
    // number. Example: "10001,9999,20002" keeps 10001 and 20002, since 9999 is below 10000. The
    // INT_MAX bound keeps the cast to int in range.
    for (const std::string& piece : foundation::SplitByRegex(",", TextOf(data))) {
      const std::int64_t id = LeadingNumber(piece);
      if (id >= 10000 && id <= INT_MAX) received.push_back(static_cast<int>(id));
    }
    game_ids = std::move(received);
    return ResponseResult::Success;
  };
  // The same State and Data members that GetUserPoints reads by hand, here handled by
  // ClientRequest::Request.
  return ClientRequest::Request(ServiceUrl(kShopServiceUrl).c_str(), body.c_str(), "State",
                                "Data", 1, on_success, ClientRequest::DefaultError,
                                ClientRequest::DefaultFailure);
}

}  // namespace webservices
