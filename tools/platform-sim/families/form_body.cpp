/*
 * Reads form fields and claims from the raw request body without URL decoding. FormField walks the
 * body one field at a time, JsonField parses a field as JSON and JsonDataCode reads the code from
 * JsonData. The Claims helpers wrap these reads into route predicates.
 */
#include "tools/platform-sim/families/form_body.h"

#include <json/writer.h>

#include <memory>
#include <sstream>

#include "webservices/reply_reader.h"

namespace platform_sim {

namespace {

bool StartsJson(std::string_view value) {
  return !value.empty() && (value.front() == '{' || value.front() == '[');
}

}  // namespace

// In requestCode=001034&data={"s":"a&b"}, the data value starts with "{", so it runs to the end of
// the body and the "&" inside it does not split it. A search for any later name stops there with
// nullopt. A piece with no "=" before the next "&" is skipped.
std::optional<std::string> FormField(std::string_view body, std::string_view name) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t equals = body.find('=', at);
    const std::size_t amp = body.find('&', at);
    if (equals != std::string_view::npos && (amp == std::string_view::npos || equals < amp)) {
      const std::string_view value = body.substr(equals + 1);
      const bool json = StartsJson(value);
      if (body.substr(at, equals - at) == name)
        return std::string(json ? value : value.substr(0, value.find('&')));
      if (json) return std::nullopt;  // the rest of the body is this field's document
    }
    if (amp == std::string_view::npos) return std::nullopt;
    at = amp + 1;
  }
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
  // A "code" member takes precedence over "Code".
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
    // An absent field compares unequal to the value, so the claim fails.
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
