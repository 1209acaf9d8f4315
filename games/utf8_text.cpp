#include "games/utf8_text.h"

#include "foundation/text_conversions.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace games {
namespace {

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// `out` holding `size` units to be overwritten: a string that must grow is made anew, with
// no spare capacity (growing in place may double it); a larger one is reused.
template <class Char>
__attribute__((always_inline)) inline Char* SizedFor(std::basic_string<Char>& out, std::size_t size) {
  if (out.capacity() < size) out = std::basic_string<Char>(size, Char());
  else out.resize(size);
  return out.data();
}

// A unit of plain ASCII: 1 to 0x7F (NUL is not plain: it takes the foundation's rules).
template <class Unit>
inline bool IsPlainUnit(Unit unit) {
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit)) - 1u < 0x7Fu;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 16 at `at` is not plain ASCII (NUL or 0x80 and above).
inline unsigned NotPlainBytes(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))));
}
#endif

// The number of leading plain ASCII bytes.
std::size_t PlainAsciiPrefix(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    if (const unsigned bad = NotPlainBytes(text.data() + i)) return i + __builtin_ctz(bad);
  }
  // The last 16 bytes again (overlapping) when there are that many.
  if (i < text.size() && text.size() >= 16) {
    // A byte that is not plain lies past i: the bytes before it were checked.
    if (NotPlainBytes(text.data() + text.size() - 16) != 0) {
      while (IsPlainUnit(text[i])) ++i;
      return i;
    }
    return text.size();
  }
#endif
  while (i < text.size() && IsPlainUnit(text[i])) ++i;
  return i;
}

// Plain ASCII bytes widened, 16 at a time.
inline void WidenAscii(const char* from, std::size_t size, wchar_t* to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4);
  const __m128i zero = _mm_setzero_si128();
  const auto sixteen = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    auto* out = reinterpret_cast<__m128i*>(to + at);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
  };
  for (; i + 16 <= size; i += 16) sixteen(i);
  if (i < size && size >= 16) return sixteen(size - 16);  // the rest, overlapping
  const auto eight = [&](std::size_t at) {
    const __m128i low = _mm_unpacklo_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + at)), zero);
    auto* out = reinterpret_cast<__m128i*>(to + at);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
  };
  if (size >= 8) {
    eight(0);
    return eight(size - 8);  // overlapping
  }
#endif
  for (; i < size; ++i) to[i] = static_cast<wchar_t>(static_cast<unsigned char>(from[i]));
}

// True when every byte of `text` is plain ASCII, read in overlapping blocks.
bool AllPlainAscii(std::string_view text) {
  const std::size_t size = text.size();
  if (size >= 16) return PlainAsciiPrefix(text) == size;
  if (size >= 8) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    std::uint64_t words[2];
    std::memcpy(&words[0], text.data(), 8);
    std::memcpy(&words[1], text.data() + size - 8, 8);
    // A top bit set, or a NUL byte (its test only errs where a top bit is set anyway).
    const auto bad = [&](std::uint64_t w) { return ((w | ((w - kOnes) & ~w)) & kTops) != 0; };
    return !bad(words[0]) && !bad(words[1]);
  }
  for (const char c : text) {
    if (!IsPlainUnit(c)) return false;
  }
  return true;
}

// The number of leading plain ASCII units of wide text.
std::size_t PlainAsciiPrefix(std::wstring_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi32(1);
  const __m128i top = _mm_set1_epi32(0x7E);
  for (; i + 4 <= text.size(); i += 4) {
    // Plain when unit - 1 lies in 0..0x7E.
    const __m128i units = _mm_sub_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i)), one);
    const __m128i bad = _mm_or_si128(_mm_cmpgt_epi32(units, top),
                                     _mm_cmplt_epi32(units, _mm_setzero_si128()));
    if (_mm_movemask_epi8(bad) != 0) break;
  }
#endif
  while (i < text.size() && IsPlainUnit(text[i])) ++i;
  return i;
}

// Plain ASCII units narrowed, 8 at a time.
inline void NarrowAscii(const wchar_t* from, std::size_t size, char* to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= size; i += 8) {
    const auto* in = reinterpret_cast<const __m128i*>(from + i);
    const __m128i halves = _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(halves, halves));
  }
#endif
  for (; i < size; ++i) to[i] = static_cast<char>(from[i]);
}

}  // namespace

std::string WideToUtf8Text(std::wstring_view wide) {
  std::string out;
  WideToUtf8Into(wide, out);
  return out;
}

void WideToUtf8Into(std::wstring_view wide, std::string& out) {
  // Sized exactly, so that a kept text carries no spare capacity.
  const std::size_t ascii = PlainAsciiPrefix(wide);
  std::size_t bytes = ascii;
  for (std::size_t i = ascii; i < wide.size(); ++i) {
    const auto c = static_cast<char32_t>(wide[i]);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  char* at = SizedFor(out, bytes);
  NarrowAscii(wide.data(), ascii, at);
  at += ascii;
  for (std::size_t i = ascii; i < wide.size(); ++i) {
    const auto c = static_cast<char32_t>(wide[i]);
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
}

namespace {

constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

// Valid UTF-8 decoded into `to` (room for one unit per byte); the number of units, or
// kFailed for text with NUL, invalid sequences or code points (the foundation's rules apply).
std::size_t DecodeUtf8(std::string_view utf8, wchar_t* to) {
  const wchar_t* const first = to;
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
#if defined(__SSE2__)
    if (i + 16 <= size && NotPlainBytes(utf8.data() + i) == 0) {
      WidenAscii(utf8.data() + i, 16, to);
      to += 16;
      i += 16;
      continue;
    }
#endif
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead - 1u < 0x7Fu) {  // ASCII without NUL
      *to++ = static_cast<wchar_t>(lead);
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
      return kFailed;  // NUL, a trail byte or an invalid lead
    }
    if (i + length > size) return kFailed;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return kFailed;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || !IsScalarValue(c)) return kFailed;
    *to++ = static_cast<wchar_t>(c);
    i += static_cast<std::size_t>(length);
  }
  return static_cast<std::size_t>(to - first);
}

}  // namespace

void Utf8ToWideInto(std::string_view utf8, std::wstring& out) {
  if (AllPlainAscii(utf8)) {  // one character per byte
    WidenAscii(utf8.data(), utf8.size(), SizedFor(out, utf8.size()));
    return;
  }
  const auto fallback = [&] { out = foundation::Utf8ToWide(std::string(utf8)); };
  // Short text (most of a record's) is decoded in one pass into a local buffer, then copied
  // into a string of exactly its size.
  constexpr std::size_t kShort = 128;
  if (utf8.size() <= kShort) {
    wchar_t units[kShort];
    const std::size_t count = DecodeUtf8(utf8, units);
    if (count == kFailed) return fallback();
    if (out.capacity() < count) out = std::wstring(units, count);  // assign may double it
    else out.assign(units, count);
    return;
  }
  const std::size_t ascii = PlainAsciiPrefix(utf8);
  // One character per lead byte (text that is not valid UTF-8 takes the fallback, and its
  // decoding stops before it writes more units than that).
  std::size_t characters = ascii;
  for (std::size_t i = ascii; i < utf8.size(); ++i)
    characters += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  wchar_t* at = SizedFor(out, characters);
  WidenAscii(utf8.data(), ascii, at);
  const std::size_t rest = DecodeUtf8(utf8.substr(ascii), at + ascii);
  if (rest == kFailed) return fallback();
  out.resize(ascii + rest);
}

std::wstring Utf8ToWideText(std::string_view utf8) {
  std::wstring out;
  Utf8ToWideInto(utf8, out);
  return out;
}

}  // namespace games
