// Reading the bodies the client posts: form fields sent without URL encoding, with a JSON
// document as the last field ("requestCode=001034&data={...}", "JsonData={...}",
// "action=downlog&JsonData={...}", "type=001&param=<user id>").
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/route_table.h"

namespace platform_sim {

// The value of the field at the body's start or after a "&": up to the next "&", or to the
// end of the body when it begins with "{" or "[". nullopt when the body has no such field.
std::optional<std::string> FormField(std::string_view body, std::string_view name);

// The field parsed as JSON (the client's text rules); null when absent or no JSON.
Json::Value JsonField(std::string_view body, std::string_view name);

// The "code" (or "Code") member of the JsonData field, as text.
std::string JsonDataCode(std::string_view body);

// Claims for RouteTable::AddClaimed.
RouteTable::Claim ClaimsRequestCode(std::string code);    // requestCode=<code>&...
RouteTable::Claim ClaimsJsonDataCode(std::string code);   // JsonData={"code":"<code>",...}
RouteTable::Claim ClaimsFormField(std::string name, std::string value);

// A reply with a JSON body written compactly, texts as raw UTF-8 (as the platform sends it).
Reply JsonReply(const Json::Value& value);

}  // namespace platform_sim
