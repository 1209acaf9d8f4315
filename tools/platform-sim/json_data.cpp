#include "tools/platform-sim/json_data.h"

#include "webservices/reply_reader.h"

namespace platform_sim {

Json::Value JsonDataOf(std::string_view body) {
  constexpr std::string_view kKey = "JsonData=";
  std::size_t at = 0;
  while ((at = body.find(kKey, at)) != std::string_view::npos) {
    if (at == 0 || body[at - 1] == '&') break;
    at += kKey.size();
  }
  Json::Value root;
  if (at == std::string_view::npos) return root;
  if (!webservices::ParseReply(body.substr(at + kKey.size()), root) || !root.isObject())
    return Json::Value();
  return root;
}

std::string JsonDataCode(const Json::Value& json_data) {
  const Json::Value* code = &webservices::Member(json_data, "code");
  if (code->isNull()) code = &webservices::Member(json_data, "Code");
  if (code->isString()) return code->asString();
  if (code->isIntegral()) return std::to_string(code->asLargestInt());
  return "";
}

}  // namespace platform_sim
