// Letter case as Windows file names see it: names that differ only in case are the same.
#pragma once

#include <string>
#include <string_view>

namespace win::path_case {

// Upper-case form of one character (full Unicode, independent of the process locale).
wchar_t Upper(wchar_t c);

// Whether two names are equal without regard to letter case.
bool Equal(std::wstring_view a, std::wstring_view b);

// Whether `name` matches a file-search pattern ("*" any run, "?" one character), without
// regard to letter case.
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name);

}  // namespace win::path_case
