/*
 * Wraps JsonCpp access so that missing members, wrong types and out-of-range numbers give fixed
 * defaults instead of exceptions. Member and Element return a shared static null value, TextOf and
 * NumberOf convert by type, and the Read functions combine the two.
 */
#include "webservices/reply_reader.h"

#include "foundation/json_reader.h"

#include <json/reader.h>

#include <exception>
#include <limits>
#include <memory>

namespace webservices {
namespace {

const Json::Value& NullValue() {
  // The value is static so the references that Member and Element return stay valid after the
  // call.
  static const Json::Value null_value;
  return null_value;
}

bool IsCSpace(char c) {
  // The set that isspace uses in the C locale, checked without depending on the current locale.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int32_t SaturateToInt32(std::int64_t value) {
  // Example: 3000000000 gives 2147483647, and -3000000000 gives -2147483648.
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool ParseReply(std::string_view text, Json::Value& root) {
  return foundation::ParseJson(text, root);  // the system's text rules; never throws
}

const Json::Value& Member(const Json::Value& value, std::string_view name) {
  if (!value.isObject()) return NullValue();
  // The begin/end form of find accepts names that are not null-terminated, as a string_view may
  // be.
  const Json::Value* member = value.find(name.data(), name.data() + name.size());
  return member != nullptr ? *member : NullValue();
}

const Json::Value& Element(const Json::Value& value, Json::ArrayIndex index) {
  if (!value.isArray() || index >= value.size()) return NullValue();
  return value[index];
}

std::int64_t LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Accumulate as a negative number so that the minimum fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    if (overflow) continue;
    // value * 10 - digit would fall below kMin exactly when value is below (kMin + digit) / 10,
    // which rounds up because division truncates toward zero. Later digits are still consumed but
    // ignored.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // Example: "9223372036854775808" accumulates to exactly kMin, which has no positive form, so it
  // saturates to the maximum. With a leading minus sign the same digits return kMin as is.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::string TextOf(const Json::Value& value) {
  if (value.isString()) return value.asString();
  if (value.isBool()) return value.asBool() ? "true" : "false";
  return {};
}

std::int64_t NumberOf(const Json::Value& value) {
  // Doubles, booleans, null, arrays and objects all reach the default case and give 0.
  switch (value.type()) {
    case Json::intValue:
      return value.asInt64();
    case Json::uintValue:
      // Unsigned values above the int64 maximum saturate instead of wrapping to a negative number.
      if (value.asLargestUInt() >
          static_cast<Json::LargestUInt>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(value.asLargestUInt());
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (!value.getString(&begin, &end)) return 0;
      return LeadingNumber(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    }
    default:
      return 0;
  }
}

std::int32_t Int32Of(const Json::Value& value) { return SaturateToInt32(NumberOf(value)); }

std::string ReadText(const Json::Value& object, std::string_view name) {
  return TextOf(Member(object, name));
}

std::int64_t ReadNumber(const Json::Value& object, std::string_view name) {
  return NumberOf(Member(object, name));
}

std::int32_t ReadInt32(const Json::Value& object, std::string_view name) {
  return Int32Of(Member(object, name));
}

}  // namespace webservices
