// MessageBoxW: the plain system message box. The window layer in use puts its presenter in
// place; without one the box's caption and text go to standard error and it answers as its
// first button (IDOK for MB_OK).
#pragma once

#include <functional>
#include <string>

#include "platform/win/window_types.h"

namespace win {

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

using MessageBoxPresenter =
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)>;

// Returns the button pressed (IDOK, ...).
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// Replaces the presenter; an empty one puts the standard-error answer back. Returns the old.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace win
