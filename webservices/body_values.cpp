/*
 * Turns caller text into values that can sit inside a form-encoded request body: either a quoted
 * JSON literal, or a bare token when every byte allows one. Both forms are then passed through
 * FormSafe. Every entry point cuts the text at its first NUL, so no bytes past an embedded
 * terminator reach the body.
 */
#include "webservices/body_values.h"

#include <cstdint>

#include "foundation/json_text_rules.h"
#include "foundation/text_conversions.h"

namespace webservices {
namespace {

std::string_view UpToNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

void AppendUnitEscape(std::uint32_t unit, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
}

// The JSON literal of wide text, by the same rules as the system's JSON writer.
std::string QuoteWide(const std::wstring& wide) {
  std::string out = "\"";
  for (const wchar_t ch : wide) {
    const auto code_point = static_cast<std::uint32_t>(ch);
    switch (code_point) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (code_point > 0xFFFF) {
      const std::uint32_t offset = code_point - 0x10000;
      AppendUnitEscape(0xD800 | (offset >> 10), out);
      AppendUnitEscape(0xDC00 | (offset & 0x3FF), out);
    } else if (code_point < 0x20 || code_point >= 0x80) {
      AppendUnitEscape(code_point, out);
    } else {
      out.push_back(static_cast<char>(code_point));
    }
  }
  out.push_back('"');
  return out;
}

bool IsBareByte(unsigned char byte) {
  // Bytes of 0x80 and above count as bare, so multi-byte ANSI text needs no quoting.
  if (byte >= 0x80) return true;
  if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))
    return true;
  return std::string_view("-_.@|~!*$&%+=").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string FormSafe(std::string_view text) {
  text = UpToNul(text);
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      // '%', '&' and '+' are the bytes a form decoder would read as an escape, a field separator
      // or a space.
      case '%': out += "%25"; break;
      case '&': out += "%26"; break;
      case '+': out += "%2B"; break;
      default: out.push_back(ch);
    }
  }
  return out;
}

std::string QuotedBodyValue(std::string_view text, TextEncoding encoding) {
  const std::string plain(UpToNul(text));
  const std::string literal = encoding == TextEncoding::Ansi
                                  ? foundation::QuoteJsonString(plain)
                                  : QuoteWide(foundation::Utf8ToWide(plain));
  return FormSafe(literal);
}

std::string BareBodyValue(std::string_view text, TextEncoding encoding) {
  text = UpToNul(text);
  // Empty or NUL-led text gives an empty value, not an empty quoted literal.
  if (text.empty()) return {};
  for (const char ch : text)
    if (!IsBareByte(static_cast<unsigned char>(ch))) return QuotedBodyValue(text, encoding);
  return FormSafe(text);
}

}  // namespace webservices
