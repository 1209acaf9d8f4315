/*
 * Builds the check's form body from the user id and this machine's code, then posts it through
 * ClientRequest::Request. Whatever code the rejection callback saw is handed to on_code.
 */
#include "webservices/login_check.h"

#include "foundation/hardware_ids.h"
#include "foundation/safe_sprintf.h"
#include "webservices/body_text.h"
#include "webservices/client_request.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {

bool CheckLoginState(const std::string& user_id, const std::function<void(int)>& on_code) {
  using ResponseResult = ClientRequest::ResponseResult;
  const std::string body = foundation::SafeSprintf(
      "param={\"requestCode\":\"2001\",\"uid\":%s,\"mcode\":%s}", JsonText(user_id),
      JsonText(foundation::GetMachineCode()));
  // Stays 0 unless the rejection callback runs, because only that callback copies the reply's
  // code; success and failure both leave it at 0.
  int code = 0;
  ClientRequest::Request(
      ServiceUrl(kLoginCheckUrl).c_str(), body.c_str(), "result", "requestCode", 0,
      [](const Json::Value&) { return ResponseResult::Success; },
      [&code](std::int32_t reply_code, const Json::Value&) {
        code = reply_code;
        return ResponseResult::Rejected;
      },
      ClientRequest::DefaultFailure);
  if (on_code) on_code(code);
  return true;
}

}  // namespace webservices
