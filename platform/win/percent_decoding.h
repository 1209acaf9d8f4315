// Hexadecimal digits and the %XX escapes of URLs and form bodies.
#pragma once

#include <string>
#include <string_view>

namespace win {

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(wchar_t c);

// `text` with every '%' and two hexadecimal digits turned into that byte; any other '%'
// stays as it is.
std::string PercentDecode(std::string_view text);

// The same, and every '+' becomes a space (query strings and form bodies).
std::string FormDecode(std::string_view text);

}  // namespace win
