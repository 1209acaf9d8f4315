// Conversions between wide text (std::wstring), UTF-8 and ANSI text (std::string).
//
// Inputs are read as NUL-terminated texts: the string overloads pass their characters on, so
// a string with an embedded NUL is converted only up to it. A null pointer converts to the
// empty string. Bytes the source code page cannot decode become U+FFFD; characters the target
// code page lacks become "?". Nothing here throws or reports an error.
#pragma once

#include <string>

namespace foundation {

std::wstring Utf8ToWide(const char* text);
std::wstring Utf8ToWide(const std::string& text);

std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const std::wstring& text);

// ANSI is the process's ANSI code page while the file functions take ANSI names, otherwise
// the OEM code page; the choice is made at every call.
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);

std::string WideToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);

// Utf8ToWide, then WideToAnsi.
std::string Utf8ToAnsi(const char* text);
std::string Utf8ToAnsi(const std::string& text);

}  // namespace foundation
