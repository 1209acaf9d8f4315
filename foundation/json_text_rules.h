// How JSON string text maps to the program's 8-bit text.
//
// Reading: a \u escape of a CJK code point becomes its GBK bytes, any other its UTF-8 bytes.
// Writing: ANSI text leaves as pure ASCII JSON, every UTF-16 unit from 0x80 up escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// The bytes that stand for a code point decoded from a \u escape (a surrogate pair already
// combined): 0x2E80-0xA4CF, 0xF900-0xFAFF, 0xFE30-0xFE4F and 0xFF00-0xFFEF in GBK (code
// page 936; nothing when GBK lacks the character), every other code point up to 0x10FFFF in
// UTF-8, nothing above. Safe on any thread; the process locale is never touched.
std::string DecodeJsonCodePoint(std::uint32_t code_point);

// The same into a buffer; returns the number of bytes written (0 to 4).
std::size_t DecodeJsonCodePoint(std::uint32_t code_point, char (&bytes)[4]);

// The complete JSON string literal, quotes included, of NUL-terminated ANSI text (decoded
// with the ANSI code page): quote, backslash and the control characters escaped, every
// UTF-16 unit from 0x80 up written as \u and four upper-case hex digits.
std::string QuoteJsonString(const char* ansi_text);
std::string QuoteJsonString(const std::string& ansi_text);

// Appends QuoteJsonString of `ansi_text` (read up to its first NUL) to `out`.
void AppendQuotedJsonString(std::string_view ansi_text, std::string& out);

}  // namespace foundation
