// The client's request bodies read as the platform's services read them: a form whose values
// hold JSON objects, quoted or with bare names and values.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/platform-sim/recorded_request.h"

namespace platform_sim {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Form fields in order: split at "&", the name up to the first "=", both decoded ("+" a
// space, "%XX" that byte). Pieces without "=" are skipped.
Fields ParseFormFields(std::string_view body);

// The value of the first field of that name.
std::optional<std::string> FieldValue(const Fields& fields, std::string_view name);

// A lenient JSON object: names and values are JSON strings (escapes decoded, \u to UTF-8) or
// bare tokens that run to the next ",", ":" or "}" (white space around them dropped). Every
// member in order, repeats kept; nullopt when the text is no such object.
std::optional<Fields> ParseLooseObject(std::string_view text);

// The "code" (or "Code") member of a "JsonData=" body as text (a number as its digits);
// empty when the body has none.
std::string JsonDataCode(const RecordedRequest& request);
// The parsed JsonData object of a body; null when there is none.
Json::Value JsonDataObject(const RecordedRequest& request);

// Compact JSON with UTF-8 text left as it is, as the platform's services write it.
std::string WriteReplyJson(const Json::Value& value);

}  // namespace platform_sim
