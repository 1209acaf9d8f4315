// UTF-8 conversions for the database columns: valid text is converted here directly; text
// with invalid sequences or code points goes through the foundation conversions, whose
// replacement rules then apply.
#pragma once

#include <string>
#include <string_view>

namespace games {

std::string WideToUtf8Text(std::wstring_view wide);
// The same into `out` (replaced; its storage is reused).
void WideToUtf8Into(std::wstring_view wide, std::string& out);
std::wstring Utf8ToWideText(std::string_view utf8);
// The same into `out` (replaced).
void Utf8ToWideInto(std::string_view utf8, std::wstring& out);

}  // namespace games
