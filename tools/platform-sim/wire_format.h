// The JSON forms of recorded requests and scripted replies, used by the admin listener and
// by SimProcess. Bodies travel as Base64 so that every byte survives.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/reply.h"

namespace platform_sim {

std::string EncodeBase64(std::string_view bytes);
// nullopt when text is no Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

Json::Value RecordToJson(const RecordedRequest& request);
std::optional<RecordedRequest> RecordFromJson(const Json::Value& value);

// A script with its route: {"service", "path"} or {"setting"}, "delivery" ("reply", "drop",
// "partial-then-stall"), "status", "body_base64" or "body", "content_type", "delay_ms",
// "partial_bytes", "stall_ms", "use" ("once", "always"), "body_contains".
Json::Value ScriptToJson(const Route& route, const ScriptedReply& script);
// nullopt (with the reason in error) when the route or a member is not understood.
std::optional<std::pair<Route, ScriptedReply>> ScriptFromJson(const Json::Value& value,
                                                              std::string* error);

// One line of compact JSON, without the line break.
std::string ToJsonLine(const Json::Value& value);

}  // namespace platform_sim
