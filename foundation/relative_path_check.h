// Checks for paths that come from outside (catalogue fields, reply members) before they are
// joined to a local folder: the result must stay inside that folder.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// True for one relative path that stays below the folder it is joined to: not empty, no
// leading separator ("\" or "/"), no drive or stream (no ":" at all), no NUL, and no
// component that Windows reads as "." or ".." (one made only of dots, trailing blanks and
// dots ignored as Windows ignores them). Empty components ("a\\b") are allowed.
bool IsSafeRelativePath(std::wstring_view path);

// IsSafeRelativePath, and a single component (no "\" or "/"): a folder or file name.
bool IsSafeFolderName(std::wstring_view name);

// folder + relative ("\" put between them unless folder ends in one) when relative is a safe
// relative path; "" otherwise.
std::wstring JoinUnderFolder(const std::wstring& folder, const std::wstring& relative);

}  // namespace foundation
