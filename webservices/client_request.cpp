/*
 * Posts a form body, parses the JSON reply and calls one of three handlers. Request and
 * RequestWithResultCode differ only in the member names, the expected code and which value the
 * error handler gets; both go through Dispatch. Dispatch uses ParseResponseCode to read the code
 * and picks the handler from the reply's emptiness, its code and its data member.
 */
#include "webservices/client_request.h"

#include "webservices/http_client.h"
#include "webservices/reply_reader.h"

namespace webservices {

// Each default returns the result its branch stands for, so a request's return value still tells
// which handler ran.
ClientRequest::ResponseResult ClientRequest::DefaultSuccess(const Json::Value&) {
  return ResponseResult::Success;
}

ClientRequest::ResponseResult ClientRequest::DefaultError(std::int32_t, const Json::Value&) {
  return ResponseResult::Rejected;
}

ClientRequest::ResponseResult ClientRequest::DefaultFailure() {
  return ResponseResult::NoResponse;
}

std::int32_t ClientRequest::ParseResponseCode(std::string_view reply, Json::Value& root,
                                              std::string_view code_member) {
  // Text that does not parse and a reply with no content both end up as NoResponseCode, which
  // keeps them apart from any code the service sends.
  if (!ParseReply(reply, root)) return NoResponseCode;
  if (root.isNull() || ((root.isArray() || root.isObject()) && root.empty()))
    return NoResponseCode;
  const Json::Value& code = Member(root, code_member);
  switch (code.type()) {
    case Json::nullValue:
      return NoResponseCode;
    case Json::intValue:
    case Json::uintValue:
    case Json::stringValue:
      return Int32Of(code);
    // A code of a type that carries no integer reads as 0, so it never matches an expected code of
    // 1.
    default:  // real, boolean, array, object
      return 0;
  }
}

int ClientRequest::Request(const char* url, const char* body, const char* code_member,
                           const char* data_member, std::int32_t expected_code,
                           SuccessHandler on_success, ErrorHandler on_error,
                           FailureHandler on_failure) {
  // Null member names become empty views so that Dispatch can take them as string_view.
  return Dispatch(url, body, code_member != nullptr ? code_member : "",
                  data_member != nullptr ? data_member : "", expected_code,
                  /*error_gets_root=*/false, on_success, on_error, on_failure);
}

int ClientRequest::RequestWithResultCode(const std::string& url, const std::string& body,
                                         SuccessHandler on_success, ErrorHandler on_error,
                                         FailureHandler on_failure, const TransferSettings* transfer) {
  // For example, {"resultCode":1,"result":{...}} reaches on_success with the result object, while
  // {"resultCode":"3"} reaches on_error with code 3 and the whole reply.
  return Dispatch(url.c_str(), body.c_str(), "resultCode", "result", 1,
                  /*error_gets_root=*/true, on_success, on_error, on_failure, transfer);
}

int ClientRequest::Dispatch(const char* url, const char* body, std::string_view code_member,
                            std::string_view data_member, std::int32_t expected_code,
                            bool error_gets_root, const SuccessHandler& on_success,
                            const ErrorHandler& on_error, const FailureHandler& on_failure,
                            const TransferSettings* transfer) {
  std::string reply;
  {
    HttpClient client(transfer != nullptr ? *transfer : CurrentTransferSettings());
    reply = client.Post(url, body);
  }
  // Without a handler each branch still returns its ResponseResult number: -1 here, 1 for success
  // and 0 for error.
  if (reply.empty()) return on_failure ? static_cast<int>(on_failure()) : -1;

  Json::Value root;
  const std::int32_t code = ParseResponseCode(reply, root, code_member);
  const Json::Value& data = Member(root, data_member);
  // Both conditions must hold, so a reply with the expected code but no data member goes to
  // on_error.
  if (code == expected_code && !data.isNull())
    return on_success ? static_cast<int>(on_success(data)) : 1;
  const Json::Value& error_value = error_gets_root ? root : data;
  return on_error ? static_cast<int>(on_error(code, error_value)) : 0;
}

}  // namespace webservices
