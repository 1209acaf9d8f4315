// The JSON object of a "JsonData=" request body (data, edit and statistics services).
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace platform_sim {

// The object after "JsonData=" (at the start of the body or after a "&"); null when the
// body has none or it does not parse.
Json::Value JsonDataOf(std::string_view body);

// Its "code" (or "Code") member as text: a string as it is, an integer in decimal; empty
// when missing.
std::string JsonDataCode(const Json::Value& json_data);

}  // namespace platform_sim
