/*
 * Turns %XX escapes into bytes, and for form bodies also '+' into spaces; both public calls share
 * one loop that differs only in the '+' rule.
 */
#include "platform/win/percent_decoding.h"

namespace win {
namespace {

std::string Decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (plus_is_space && text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      // Example: "%4a" gives 4*16+10 = 74, the byte 'J', and i skips both digits; a '%' without
      // two hex digits after it, as in "%G1" or a trailing "%4", is copied as it is.
      out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) { return Decode(text, false); }

std::string FormDecode(std::string_view text) { return Decode(text, true); }

}  // namespace win
