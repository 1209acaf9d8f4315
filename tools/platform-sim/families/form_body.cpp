#include "tools/platform-sim/families/form_body.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

#include "webservices/reply_reader.h"

namespace platform_sim {

std::optional<std::string> FormField(std::string_view body, std::string_view name) {
  const std::string key = std::string(name) + "=";
  std::size_t at = 0;
  for (;;) {
    if (body.compare(at, key.size(), key) == 0) break;
    const std::size_t next = body.find('&', at);
    if (next == std::string_view::npos) return std::nullopt;
    at = next + 1;
  }
  const std::string_view value = body.substr(at + key.size());
  if (!value.empty() && (value.front() == '{' || value.front() == '['))
    return std::string(value);
  return std::string(value.substr(0, value.find('&')));
}

Json::Value JsonField(std::string_view body, std::string_view name) {
  Json::Value root;
  if (const std::optional<std::string> field = FormField(body, name))
    webservices::ParseReply(*field, root);
  return root;
}

std::string JsonDataCode(std::string_view body) {
  const Json::Value data = JsonField(body, "JsonData");
  const Json::Value& code = webservices::Member(data, "code");
  return code.isNull() ? webservices::ReadText(data, "Code") : webservices::TextOf(code);
}

RouteTable::Claim ClaimsRequestCode(std::string code) {
  return ClaimsFormField("requestCode", std::move(code));
}

RouteTable::Claim ClaimsJsonDataCode(std::string code) {
  return [code = std::move(code)](const RecordedRequest& request) {
    return JsonDataCode(request.body) == code;
  };
}

RouteTable::Claim ClaimsFormField(std::string name, std::string value) {
  return [name = std::move(name), value = std::move(value)](const RecordedRequest& request) {
    return FormField(request.body, name) == value;
  };
}

Reply JsonReply(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  Reply reply;
  reply.body = Json::writeString(builder, value);
  reply.content_type = "application/json; charset=utf-8";
  return reply;
}

}  // namespace platform_sim
