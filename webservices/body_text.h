// Text placed into the JSON of a request body: always a quoted JSON string written by the
// JSON writer's rule, never the raw bytes.
#pragma once

#include <json/value.h>

#include <functional>
#include <string>

namespace webservices {

// The JSON string literal (quotes included) of ANSI text.
std::string JsonText(const std::string& ansi_text);
// Of wide text: converted to ANSI first, as the writer takes it.
std::string JsonText(const std::wstring& text);

// Calls visit with each element of an array, or each member value of an object, in order;
// a value of any other type has none.
void ForEachElement(const Json::Value& value, const std::function<void(const Json::Value&)>& visit);

}  // namespace webservices
