/*
 * Serialises a jsoncpp value recursively in compact form. Numbers are formatted by jsoncpp's
 * valueToString, and every string and member name is quoted by AppendQuotedJsonString, so the
 * output is ASCII only.
 */
#include "foundation/json_writer.h"

#include <json/writer.h>

#include <string_view>

#include "foundation/json_text_rules.h"

namespace foundation {
namespace {

void WriteValue(const Json::Value& value, std::string& out) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      break;
    case Json::intValue:
      out += Json::valueToString(value.asLargestInt());
      break;
    case Json::uintValue:
      out += Json::valueToString(value.asLargestUInt());
      break;
    case Json::realValue:
      out += Json::valueToString(value.asDouble());
      break;
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      break;
    // getString gives the raw bytes, so the length comes from the end pointer; the quoting still
    // stops at an embedded NUL.
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end)) {
        AppendQuotedJsonString(std::string_view(begin, static_cast<std::size_t>(end - begin)),
                               out);
      }
      break;
    }
    case Json::arrayValue: {
      out.push_back('[');
      const Json::ArrayIndex size = value.size();
      for (Json::ArrayIndex index = 0; index < size; ++index) {
        if (index > 0) out.push_back(',');
        WriteValue(value[index], out);
      }
      out.push_back(']');
      break;
    }
    case Json::objectValue: {
      out.push_back('{');
      // Members come in the value's iteration order, with a comma before each one but the first.
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out.push_back(',');
        const char* name_end = nullptr;
        const char* name = it.memberName(&name_end);
        AppendQuotedJsonString(std::string_view(name, static_cast<std::size_t>(name_end - name)),
                               out);
        out.push_back(':');
        // The recursion goes as deep as the value's nesting.
        WriteValue(*it, out);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string WriteJson(const Json::Value& root) {
  std::string out;
  WriteValue(root, out);
  // Ends with a newline, as FastWriter's output does.
  out.push_back('\n');
  return out;
}

}  // namespace foundation
