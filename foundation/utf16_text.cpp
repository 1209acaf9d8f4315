/*
 * Converts between wchar_t text and UTF-16 units. Surrogate code points and values above U+10FFFF
 * become U+FFFD going out, and unpaired surrogates become U+FFFD coming back.
 */
#include "foundation/utf16_text.h"

namespace foundation {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string WideToUtf16(const std::wstring& text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t wide : text) {
    char32_t c = static_cast<char32_t>(wide);
    if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving the high unit
      // 0xD83D, and 0xF600 & 0x3FF is 0x200, giving the low unit 0xDE00.
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return units;
}

std::wstring Utf16ToWide(const char16_t* units, std::size_t count) {
  std::wstring text;
  // Stops at count units or at the first NUL unit, whichever comes first.
  for (std::size_t i = 0; i < count && units[i] != 0; ++i) {
    const char32_t unit = units[i];
    // A high surrogate pairs only when its low partner still lies within count; a high surrogate
    // in the last unit becomes U+FFFD.
    if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
      const char32_t low = units[++i];
      text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      text.push_back(static_cast<wchar_t>(kReplacement));
    } else {
      text.push_back(static_cast<wchar_t>(unit));
    }
  }
  return text;
}

}  // namespace foundation
