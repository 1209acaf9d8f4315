// UTF-16 text at the boundaries that count UTF-16 units (WM_COPYDATA's byte counts).
#pragma once

#include <cstddef>
#include <string>

namespace foundation {

// Wide text as UTF-16: characters above U+FFFF become surrogate pairs; characters that are
// no Unicode scalar value become U+FFFD.
std::u16string WideToUtf16(const std::wstring& text);

// UTF-16 units back to wide text, cut at the first NUL; an unpaired surrogate becomes U+FFFD.
std::wstring Utf16ToWide(const char16_t* units, std::size_t count);

}  // namespace foundation
