/*
 * Quotes ANSI or wide text as a JSON literal by the shared JSON rule, converting wide text to ANSI
 * first. It also walks the elements of a JSON array or the member values of an object.
 */
#include "webservices/body_text.h"

#include "foundation/json_text_rules.h"
#include "foundation/text_conversions.h"

namespace webservices {

std::string JsonText(const std::string& ansi_text) {
  return foundation::QuoteJsonString(ansi_text);
}

std::string JsonText(const std::wstring& text) {
  return foundation::QuoteJsonString(foundation::WideToAnsi(text));
}

void ForEachElement(const Json::Value& value,
                    const std::function<void(const Json::Value&)>& visit) {
  if (!value.isArray() && !value.isObject()) return;
  for (const Json::Value& element : value) visit(element);
}

}  // namespace webservices
