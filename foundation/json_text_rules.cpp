#include "foundation/json_text_rules.h"

#include <atomic>

#include "platform/win/code_page.h"

namespace foundation {
namespace {

constexpr unsigned kGbkCodePage = 936;

// Every range lies inside GbkTable's kFirst..kLast, which Lookup relies on for its index.
bool IsGbkRange(std::uint32_t code_point) {
  return (code_point >= 0x2E80 && code_point <= 0xA4CF) ||
         (code_point >= 0xF900 && code_point <= 0xFAFF) ||
         (code_point >= 0xFE30 && code_point <= 0xFE4F) ||
         (code_point >= 0xFF00 && code_point <= 0xFFEF);
}

// GBK bytes of the code points of the GBK ranges, looked up once per process and code point.
// An entry is 0 before the lookup, kAbsent when GBK lacks the character, 0x01nn for a single
// byte nn and the two bytes (lead byte high, never below 0x81) otherwise. Every thread
// computes the same value, so relaxed loads and stores are enough.
class GbkTable {
 public:
  static constexpr std::uint32_t kFirst = 0x2E80;
  static constexpr std::uint32_t kLast = 0xFFEF;

  // code_point must lie in kFirst..kLast, and IsGbkRange guarantees this for DecodeJsonCodePoint.
  // Two threads that meet the same empty slot both convert and store the same value.
  std::size_t Lookup(std::uint32_t code_point, char (&bytes)[4]) {
    std::atomic<std::uint16_t>& slot = entries_[code_point - kFirst];
    std::uint16_t entry = slot.load(std::memory_order_relaxed);
    if (entry == 0) {
      entry = Convert(code_point);
      slot.store(entry, std::memory_order_relaxed);
    }
    if (entry == kAbsent) return 0;
    // A high byte of 0x01 marks a single byte, since two-byte entries have a lead of at least
    // 0x81; 0x0141 gives the byte 0x41, and 0xB0A1 gives 0xB0 0xA1.
    if ((entry >> 8) == 0x01) {
      bytes[0] = static_cast<char>(entry & 0xFF);
      return 1;
    }
    bytes[0] = static_cast<char>(entry >> 8);
    bytes[1] = static_cast<char>(entry & 0xFF);
    return 2;
  }

 private:
  static constexpr std::uint16_t kAbsent = 0xFFFF;

  static std::uint16_t Convert(std::uint32_t code_point) {
    std::string gbk;
    // Strict encoding makes a character that GBK cannot represent fail here instead of becoming a
    // replacement; it is stored as kAbsent so the lookup is not repeated.
    if (!win::EncodeCharStrict(kGbkCodePage, static_cast<char32_t>(code_point), gbk)) {
      return kAbsent;
    }
    const auto byte = [&gbk](std::size_t i) { return static_cast<unsigned char>(gbk[i]); };
    if (gbk.size() == 1) return static_cast<std::uint16_t>(0x0100 | byte(0));
    if (gbk.size() == 2 && byte(0) >= 0x81) {
      return static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    }
    return kAbsent;  // more than the two bytes a GBK character takes
  }

  // One 16-bit slot per code point from 0x2E80 to 0xFFEF, 53616 slots in all, each zero (not yet
  // looked up) at start.
  std::atomic<std::uint16_t> entries_[kLast - kFirst + 1] = {};
};

GbkTable& SharedGbkTable() {
  static GbkTable table;
  return table;
}

// Encodes by length class: U+00E9 gives C3 A9 and U+20AC gives E2 82 AC; callers pass at most
// 0x10FFFF, so four bytes suffice.
std::size_t EncodeUtf8(std::uint32_t code_point, char (&bytes)[4]) {
  const auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) {
    bytes[0] = byte(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    bytes[0] = byte(0xC0 | (code_point >> 6));
    bytes[1] = byte(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    bytes[0] = byte(0xE0 | (code_point >> 12));
    bytes[1] = byte(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = byte(0x80 | (code_point & 0x3F));
    return 3;
  }
  bytes[0] = byte(0xF0 | (code_point >> 18));
  bytes[1] = byte(0x80 | ((code_point >> 12) & 0x3F));
  bytes[2] = byte(0x80 | ((code_point >> 6) & 0x3F));
  bytes[3] = byte(0x80 | (code_point & 0x3F));
  return 4;
}

void AppendUnitEscape(std::uint32_t unit, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                          kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  out.append(escape, sizeof(escape));
}

void AppendQuotedUnit(std::uint32_t unit, std::string& out) {
  switch (unit) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (unit < 0x20 || unit >= 0x80) {
    AppendUnitEscape(unit, out);
  } else {
    out.push_back(static_cast<char>(unit));
  }
}

}  // namespace

std::size_t DecodeJsonCodePoint(std::uint32_t code_point, char (&bytes)[4]) {
  // No bytes are written above the last code point, and 0 is returned.
  if (code_point > 0x10FFFF) return 0;
  if (IsGbkRange(code_point)) return SharedGbkTable().Lookup(code_point, bytes);
  return EncodeUtf8(code_point, bytes);
}

std::string DecodeJsonCodePoint(std::uint32_t code_point) {
  char bytes[4];
  const std::size_t count = DecodeJsonCodePoint(code_point, bytes);
  return std::string(bytes, count);
}

void AppendQuotedJsonString(std::string_view ansi_text, std::string& out) {
  const std::size_t nul = ansi_text.find('\0');
  // Text after an embedded NUL is dropped.
  if (nul != std::string_view::npos) ansi_text = ansi_text.substr(0, nul);
  // Only an estimate, since one unit can take six characters once escaped.
  out.reserve(out.size() + ansi_text.size() * 2 + 3);
  out.push_back('"');
  const std::wstring wide = win::DecodeCodePage(win::kCodePageAnsi, ansi_text);
  for (const wchar_t ch : wide) {
    const auto code_point = static_cast<std::uint32_t>(ch);
    if (code_point > 0xFFFF) {  // two UTF-16 units
      const std::uint32_t offset = code_point - 0x10000;
      AppendUnitEscape(0xD800 | (offset >> 10), out);
      AppendUnitEscape(0xDC00 | (offset & 0x3FF), out);
    } else {
      AppendQuotedUnit(code_point, out);
    }
  }
  out.push_back('"');
}

std::string QuoteJsonString(const char* ansi_text) {
  std::string out;
  // A null pointer quotes as the empty literal "".
  AppendQuotedJsonString(ansi_text == nullptr ? std::string_view() : std::string_view(ansi_text),
                         out);
  return out;
}

std::string QuoteJsonString(const std::string& ansi_text) {
  // Goes through c_str, so the string stops at its first NUL, as in the pointer form.
  return QuoteJsonString(ansi_text.c_str());
}

}  // namespace foundation
