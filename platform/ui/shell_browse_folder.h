// The shell's folder dialog with the Win32 meanings of SHBrowseForFolderW followed by
// SHGetPathFromIDListW: a modal dialog over its owner in which the user picks a folder.
//
// On a display (the on-screen host started on the calling thread) it is GTK's folder chooser,
// transient for and modal over the owner's window, the owner disabled meanwhile; the calling
// thread keeps serving its messages, timers and GTK while the dialog is open. Headless the
// dialog answers as cancelled at once.
#pragma once

#include <optional>
#include <string>

#include "platform/win/window_types.h"

namespace ui {

inline constexpr win::UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
inline constexpr win::UINT BIF_EDITBOX = 0x0010;
inline constexpr win::UINT BIF_NEWDIALOGSTYLE = 0x0040;

struct BROWSEINFOW {
  win::HWND hwndOwner = nullptr;
  const wchar_t* lpszTitle = nullptr;
  win::UINT ulFlags = 0;  // the dialog always lets the user type a path and make a folder
};

// The chosen folder as a Windows path (a drive root ends with "\", other folders do not);
// nothing when the user cancelled, the owner went away, WM_QUIT arrived (posted again for
// the caller's loop) or there is no display.
std::optional<std::wstring> SHBrowseForFolderW(const BROWSEINFOW& info);

}  // namespace ui
