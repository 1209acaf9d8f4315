// Reading the web services' replies. Nothing here throws or asserts, whatever the shape of
// the reply: every member is read through these accessors.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace webservices {

// Parses a reply in the reader's default, lenient mode (comments allowed, any value as
// root). False when the text is no JSON; root is then null.
bool ParseReply(std::string_view text, Json::Value& root);

// The member of an object; a null value when value is no object or lacks the member.
const Json::Value& Member(const Json::Value& value, std::string_view name);
// The element of an array; a null value when value is no array or too short.
const Json::Value& Element(const Json::Value& value, Json::ArrayIndex index);

// The number that the leading characters of text spell by the C rules of atol (leading
// white space, an optional sign, decimal digits; no digits give 0), saturated at the limits.
std::int64_t LeadingNumber(std::string_view text);

// A value as text: a string gives its text, a boolean "true" or "false", anything else "".
std::string TextOf(const Json::Value& value);
// A value as number: an integer gives its value, a string its leading number, anything
// else 0. Saturated at the limits of the result type.
std::int64_t NumberOf(const Json::Value& value);
std::int32_t Int32Of(const Json::Value& value);

// A member of an object read as text or as number.
std::string ReadText(const Json::Value& object, std::string_view name);
std::int64_t ReadNumber(const Json::Value& object, std::string_view name);
std::int32_t ReadInt32(const Json::Value& object, std::string_view name);

}  // namespace webservices
