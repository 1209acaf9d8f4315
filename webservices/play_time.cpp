/*
 * Enciphers the decimal text of the minute count, puts it with the user and game ids into a JSON
 * form field, and posts the field to the edit service.
 */
#include "webservices/play_time.h"

#include "foundation/digests.h"
#include "foundation/safe_sprintf.h"
#include "webservices/body_text.h"
#include "webservices/http_client.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace webservices {

void ReportPlayTime(const std::string& user_id, int game_id, int minutes) {
  const std::string game_time = foundation::DesCbcEncryptHex(std::to_string(minutes));
  const std::string body = foundation::SafeSprintf(
      "JsonData={\"code\":\"21002\",\"userid\":%s,\"GameId\":%d,\"GameTime\":%s}",
      JsonText(user_id), game_id, JsonText(game_time));
  HttpClient client;
  client.Post(ServiceUrl(kEditServiceUrl).c_str(), body.c_str());
}

}  // namespace webservices
