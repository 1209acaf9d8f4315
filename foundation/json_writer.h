// Writes JSON in jsoncpp FastWriter's layout (no spaces, members in the value's order, a
// final newline, the same number forms) with strings and member names quoted by
// QuoteJsonString, so ANSI text leaves as pure ASCII.
#pragma once

#include <json/value.h>

#include <string>

namespace foundation {

std::string WriteJson(const Json::Value& root);

}  // namespace foundation
