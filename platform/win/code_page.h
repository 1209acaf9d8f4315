// Code pages over iconv: the ANSI and OEM code pages of the Windows view (936, GBK, by
// default), UTF-8, and the conversions between them and wide text (UTF-32 std::wstring).
#pragma once

#include <string>
#include <string_view>

namespace win {

inline constexpr unsigned kCodePageAnsi = 0;    // CP_ACP
inline constexpr unsigned kCodePageOem = 1;     // CP_OEMCP
inline constexpr unsigned kCodePageUtf8 = 65001;  // CP_UTF8
inline constexpr unsigned kCodePageGbk = 936;

// The process's ANSI code page (GetACP); 936 unless changed with SetAnsiCodePage.
unsigned GetACP();
// The OEM code page (GetOEMCP); the same as the ANSI code page here.
unsigned GetOEMCP();
// Changes the ANSI (and OEM) code page; false when iconv does not know it.
bool SetAnsiCodePage(unsigned code_page);

// Whether the file functions take ANSI names (AreFileApisANSI); true unless
// SetFileApisToOEM was called.
bool AreFileApisANSI();
void SetFileApisToOEM();
void SetFileApisToANSI();

// Decodes bytes of a code page (kCodePageAnsi, kCodePageOem, kCodePageUtf8 or a number).
// Bytes that are not valid in the code page become U+FFFD: one for each bad byte, one for a
// sequence cut off by the end of the text.
std::wstring DecodeCodePage(unsigned code_page, std::string_view bytes);

// Encodes wide text into a code page. Characters the code page cannot represent become
// `default_char` ("?"); a non-null `used_default` reports whether that happened. A stateful
// code page (ISO-2022) ends in its initial shift state.
std::string EncodeCodePage(unsigned code_page, std::wstring_view text,
                           char default_char = '?', bool* used_default = nullptr);

// UTF-8 text as wide text and back.
inline std::wstring Utf8ToWide(std::string_view utf8) { return DecodeCodePage(kCodePageUtf8, utf8); }
inline std::string WideToUtf8(std::wstring_view wide) { return EncodeCodePage(kCodePageUtf8, wide); }

// Encodes one character; false (and nothing written) when the code page lacks it.
bool EncodeCharStrict(unsigned code_page, char32_t ch, std::string& out);

}  // namespace win
