/*
 * Each conversion first cuts its input at the first NUL (a null pointer counts as empty), then
 * decodes or encodes it through the win code-page functions. The string overloads pass c_str, so
 * they are cut the same way. The ANSI direction uses the code page that matches the file
 * functions' current mode.
 */
#include "foundation/text_conversions.h"

#include <string_view>

#include "platform/win/code_page.h"

namespace foundation {
namespace {

// The text up to its first NUL, as a NUL-terminated reader would see it.
std::string_view UpToNul(const char* text) {
  // A null pointer gives an empty view instead of being handed to the string_view constructor.
  return text == nullptr ? std::string_view() : std::string_view(text);
}
std::wstring_view UpToNul(const wchar_t* text) {
  return text == nullptr ? std::wstring_view() : std::wstring_view(text);
}

unsigned AnsiCodePage() {
  return win::AreFileApisANSI() ? win::kCodePageAnsi : win::kCodePageOem;
}

}  // namespace

std::wstring Utf8ToWide(const char* text) {
  return win::DecodeCodePage(win::kCodePageUtf8, UpToNul(text));
}
std::wstring Utf8ToWide(const std::string& text) { return Utf8ToWide(text.c_str()); }

std::string WideToUtf8(const wchar_t* text) {
  return win::EncodeCodePage(win::kCodePageUtf8, UpToNul(text));
}
std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.c_str()); }

std::wstring AnsiToWide(const char* text) {
  return win::DecodeCodePage(AnsiCodePage(), UpToNul(text));
}
std::wstring AnsiToWide(const std::string& text) { return AnsiToWide(text.c_str()); }

std::string WideToAnsi(const wchar_t* text) {
  return win::EncodeCodePage(AnsiCodePage(), UpToNul(text));
}
std::string WideToAnsi(const std::wstring& text) { return WideToAnsi(text.c_str()); }

std::string Utf8ToAnsi(const char* text) {
  const std::wstring wide = Utf8ToWide(text);
  // An empty intermediate text returns at once, without the ANSI encode.
  return wide.empty() ? std::string() : WideToAnsi(wide);
}
std::string Utf8ToAnsi(const std::string& text) { return Utf8ToAnsi(text.c_str()); }

}  // namespace foundation
