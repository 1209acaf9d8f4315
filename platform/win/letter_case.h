// Letter case as Windows compares names (files, registry keys, INI sections and keys,
// process names): every letter folds, not only ASCII, independent of the process locale.
#pragma once

#include <string>
#include <string_view>

namespace win {

// Upper-case form of one character.
wchar_t FoldCaseChar(wchar_t c);

// The name with every character folded: equal for names that differ only in letter case.
std::wstring FoldCase(std::wstring_view name);

// Whether two names are equal without regard to letter case.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);

// Whether `text` ends with `suffix`, letter case ignored.
bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view suffix);

}  // namespace win
