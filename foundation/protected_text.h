// Texts kept protected for the current user: the per-user data protection of the platform,
// written as Base64 text.
#pragma once

#include <optional>
#include <string>

namespace foundation {

// The protected Base64 form of `text` (its UTF-8 bytes); empty stays empty. Nothing when
// the protection fails: the text is never handed back in the clear.
std::optional<std::wstring> ProtectText(const std::wstring& text);

// The text inside a protected form; nothing when `stored` is not one that opens for this
// user (a plain text, another user's value, a changed value).
std::optional<std::wstring> UnprotectText(const std::wstring& stored);

// Whether `stored` has the shape of a protected form (whether or not it opens here).
bool LooksProtected(const std::wstring& stored);

}  // namespace foundation
