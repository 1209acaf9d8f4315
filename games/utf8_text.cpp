#include "games/utf8_text.h"

#include "foundation/text_conversions.h"

#include <type_traits>

namespace games {
namespace {

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// ASCII without NUL: the same characters in both forms.
template <class Char>
bool IsPlainAscii(std::basic_string_view<Char> text) {
  bool plain = true;
  for (const Char c : text) {
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    plain &= unit - 1u < 0x7Fu;
  }
  return plain;
}

// `out` holding `size` units to be overwritten: a string that must grow is made anew, with
// no spare capacity (growing in place may double it); a larger one is reused.
template <class Char>
Char* SizedFor(std::basic_string<Char>& out, std::size_t size) {
  if (out.capacity() < size) out = std::basic_string<Char>(size, Char());
  else out.resize(size);
  return out.data();
}

// Each unit of plain ASCII text into `out`'s own buffer (assign from iterators of another
// character type would build a temporary string first).
template <class To, class From>
void WidenOrNarrowAscii(std::basic_string_view<From> text, std::basic_string<To>& out) {
  To* at = SizedFor(out, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) at[i] = static_cast<To>(text[i]);
}

}  // namespace

std::string WideToUtf8Text(std::wstring_view wide) {
  std::string out;
  WideToUtf8Into(wide, out);
  return out;
}

void WideToUtf8Into(std::wstring_view wide, std::string& out) {
  if (IsPlainAscii(wide)) return WidenOrNarrowAscii(wide, out);
  // Sized exactly, so that a kept text carries no spare capacity.
  std::size_t bytes = 0;
  for (const wchar_t character : wide) {
    const auto c = static_cast<char32_t>(character);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  char* at = SizedFor(out, bytes);
  for (const wchar_t character : wide) {
    const auto c = static_cast<char32_t>(character);
    if (c - 1 < 0x7F) {  // ASCII without NUL
      *at++ = static_cast<char>(c);
      continue;
    }
    if (c == 0 || !IsScalarValue(c)) {
      out = foundation::WideToUtf8(std::wstring(wide));
      return;
    }
    if (c < 0x800) {
      *at++ = static_cast<char>(0xC0 | (c >> 6));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *at++ = static_cast<char>(0xE0 | (c >> 12));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *at++ = static_cast<char>(0xF0 | (c >> 18));
      *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

void Utf8ToWideInto(std::string_view utf8, std::wstring& out) {
  if (IsPlainAscii(utf8)) return WidenOrNarrowAscii(utf8, out);
  // One character per lead byte (a text that is not valid UTF-8 takes the fallback).
  std::size_t characters = 0;
  for (const char byte : utf8) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  wchar_t* at = SizedFor(out, characters);
  const auto fallback = [&] { out = foundation::Utf8ToWide(std::string(utf8)); };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead - 1u < 0x7Fu) {  // ASCII without NUL
      *at++ = static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    int length;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
      return fallback();  // NUL, a trail byte or an invalid lead
    }
    if (i + length > utf8.size()) return fallback();
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return fallback();
      c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || !IsScalarValue(c)) return fallback();
    *at++ = static_cast<wchar_t>(c);
    i += length;
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

std::wstring Utf8ToWideText(std::string_view utf8) {
  std::wstring out;
  Utf8ToWideInto(utf8, out);
  return out;
}

}  // namespace games
