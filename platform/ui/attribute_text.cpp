/*
 * Turns the text of skin attributes into values: trimmed integers, comma lists of numbers,
 * booleans, hex colours, key/value lists, image descriptions, and UTF-8 conversions. ParseRect and
 * ParseSize go through ParseNumbers, which hands each comma-separated part to ParseInt, so a
 * malformed part reads as 0 instead of failing. ParseAttributeList and ParseImageSpec share
 * NextPair, which takes pairs one at a time off the front of the view it is given. No state is
 * kept between calls.
 */
#include "platform/ui/attribute_text.h"

#include <cwctype>

#include "platform/win/letter_case.h"

namespace ui {

// Uses iswspace, so tabs and line breaks are trimmed along with spaces; an all-space view becomes
// empty.
std::wstring_view TrimSpaces(std::wstring_view text) {
  while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) { return win::EqualIgnoringCase(a, b); }

std::optional<Color> ParseColor(std::wstring_view text) {
  text = TrimSpaces(text);
  // Only a '#' or 0x prefix is accepted; a bare "336699" is not a colour and yields nullopt.
  size_t digits_start = 0;
  if (text.starts_with(L"#")) {
    digits_start = 1;
  } else if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
    digits_start = 2;
  } else {
    return std::nullopt;
  }
  const std::wstring_view digits = text.substr(digits_start);
  // At most eight hex digits, so the value always fits the 32-bit Color.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  Color value = 0;
  for (wchar_t c : digits) {
    int v;
    if (c >= L'0' && c <= L'9') {
      v = c - L'0';
    } else if (c >= L'a' && c <= L'f') {
      v = c - L'a' + 10;
    } else if (c >= L'A' && c <= L'F') {
      v = c - L'A' + 10;
    } else {
      return std::nullopt;
    }
    // Digits accumulate most significant first: "#336699" gives 0x00336699.
    value = value * 16 + static_cast<Color>(v);
  }
  // A zero alpha byte is forced to 0xFF, so "#336699" becomes 0xFF336699 and even "0x00336699" is
  // drawn opaque; a parsed colour is therefore never 0.
  if ((value & 0xFF000000u) == 0) value |= 0xFF000000u;
  return value;
}

namespace {

// Each part goes through ParseInt, so empty or non-numeric parts give 0: "1, 2,,x" yields {1, 2,
// 0, 0}, and "" yields {0}.
std::vector<int> ParseNumbers(std::wstring_view text) {
  std::vector<int> numbers;
  size_t start = 0;
  // The <= lets the part after a trailing comma count too, so "5," gives {5, 0}; start passes
  // size() only after a part with no comma behind it.
  while (start <= text.size()) {
    size_t comma = text.find(L',', start);
    if (comma == std::wstring_view::npos) comma = text.size();
    numbers.push_back(ParseInt(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return numbers;
}

}  // namespace

// Reads an optional sign and the leading decimal digits, ignoring what follows: " 12px" gives 12,
// "-7" gives -7, and "px" or "" give `fallback`.
int ParseInt(std::wstring_view text, int fallback) {
  text = TrimSpaces(text);
  if (text.empty()) return fallback;
  bool negative = false;
  if (text.front() == L'-' || text.front() == L'+') {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  long long value = 0;
  bool any = false;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    any = true;
    value = value * 10 + (c - L'0');
    // Reading stops once the value passes 1,000,000,000, so the long long cannot overflow on a
    // long digit run; later digits are dropped.
    if (value > 1'000'000'000) break;
  }
  if (!any) return fallback;
  return static_cast<int>(negative ? -value : value);
}

Rect ParseRect(std::wstring_view text) {
  auto n = ParseNumbers(text);
  // Missing parts pad with 0 and extra parts are dropped: "1,2" gives {1, 2, 0, 0}.
  n.resize(4, 0);
  return {n[0], n[1], n[2], n[3]};
}

Size ParseSize(std::wstring_view text) {
  auto n = ParseNumbers(text);
  n.resize(2, 0);
  return {n[0], n[1]};
}

bool ParseBool(std::wstring_view text) {
  text = TrimSpaces(text);
  if (EqualsNoCase(text, L"true")) return true;
  // A word such as "yes" holds no number and so gives false.
  return ParseInt(text, 0) != 0;
}

namespace {

// Reads `key = 'value'` pairs with either quote character; returns false at the end.
bool NextPair(std::wstring_view& rest, std::wstring& key, std::wstring& value) {
  // Takes one pair off the front of `rest`; the key is whatever precedes the first '=', trimmed.
  rest = TrimSpaces(rest);
  if (rest.empty()) return false;
  size_t eq = rest.find(L'=');
  // Text with no '=' left ends the list, so stray words after the last pair are skipped.
  if (eq == std::wstring_view::npos) return false;
  key = std::wstring(TrimSpaces(rest.substr(0, eq)));
  rest = TrimSpaces(rest.substr(eq + 1));
  // A '=' at the very end gives its key an empty value.
  if (rest.empty()) {
    value.clear();
    return true;
  }
  const wchar_t quote = rest.front();
  value.clear();
  // An unquoted value runs to the next whitespace: fade=128 reads "128".
  if (quote != L'"' && quote != L'\'') {
    size_t end = 0;
    while (end < rest.size() && !std::iswspace(rest[end])) ++end;
    value = std::wstring(rest.substr(0, end));
    rest.remove_prefix(end);
    return true;
  }
  size_t i = 1;
  for (; i < rest.size(); ++i) {
    // Only a backslash before the opening quote character is an escape: 'it\'s' gives it's, while
    // other backslashes, as in paths, are kept.
    if (rest[i] == L'\\' && i + 1 < rest.size() && rest[i + 1] == quote) {
      value.push_back(quote);
      ++i;
      continue;
    }
    if (rest[i] == quote) break;
    value.push_back(rest[i]);
  }
  // Skips the closing quote; with no closing quote the value is the rest of the text and `rest`
  // ends empty.
  rest.remove_prefix(std::min(i + 1, rest.size()));
  return true;
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view text) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  std::wstring key, value;
  while (NextPair(text, key, value)) {
    // Pairs with an empty key, as from "=x", are dropped; duplicate keys are all kept in order.
    if (!key.empty()) pairs.emplace_back(key, value);
  }
  return pairs;
}

ImageSpec ParseImageSpec(std::wstring_view text) {
  ImageSpec spec;
  text = TrimSpaces(text);
  // Only text with no '=' at all is a bare file name.
  if (text.find(L'=') == std::wstring_view::npos) {
    spec.file = std::wstring(text);
    return spec;
  }
  std::wstring key, value;
  while (NextPair(text, key, value)) {
    // Keys match in any case; a later pair overrides an earlier one, and unknown keys fall through
    // untouched.
    if (EqualsNoCase(key, L"file") || EqualsNoCase(key, L"res")) {
      spec.file = value;
    } else if (EqualsNoCase(key, L"source")) {
      spec.source = ParseRect(value);
    } else if (EqualsNoCase(key, L"dest")) {
      spec.dest = ParseRect(value);
    } else if (EqualsNoCase(key, L"corner")) {
      spec.corner = ParseRect(value);
    } else if (EqualsNoCase(key, L"fade")) {
      // An unreadable fade keeps 255 and out-of-range values clamp: "300" gives 255, "-5" gives 0.
      spec.fade = std::clamp(ParseInt(value, 255), 0, 255);
    } else if (EqualsNoCase(key, L"hole")) {
      spec.hole = ParseBool(value);
    }
  }
  return spec;
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    // Each wchar_t is taken as one whole code point; units in the surrogate range or above
    // 0x10FFFF become U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // One to four bytes by range: U+00E9 gives 0xC3 0xA9.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    // The lead byte sets how many continuation bytes follow and supplies the top bits of the code
    // point.
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte or an invalid lead byte becomes one U+FFFD.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) {
        ok = false;
        break;
      }
      const auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (n & 0x3F);
    }
    // A truncated or broken sequence yields one U+FFFD and advances a single byte, so the bytes
    // after the lead are examined again as leads.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace ui
