// The main window's class name and the numbers of its private messages. Senders in this
// program and in the installer programs take them from here.
#pragma once

#include "platform/win/window_types.h"

namespace foundation {

// Other programs and a second instance find the main window by this class.
inline constexpr wchar_t kMainWindowClassName[] = L"VantoParvoloUIMainFrame";

// Exit of the program: the tray menu's exit item and the main menu's exit item.
inline constexpr win::UINT WM_MENU_EXIT = 2025;  // 0x7E9
inline constexpr win::UINT WM_EXIT = 34771;      // 0x87D3

// Also the codes of the WM_COPYDATA messages sent to the outside platform program.
inline constexpr win::UINT WM_USER_LOGGED_IN = 34780;  // 0x87DC
inline constexpr win::UINT WM_GAME_STARTED = 34786;    // 0x87E2
inline constexpr win::UINT WM_GAME_EXITED = 34799;     // 0x87EF

// Installing and uninstalling: wParam the game id, lParam 1 installed, 0 not.
inline constexpr win::UINT WM_INSTALL_FINISHED = 0x87DA;
inline constexpr win::UINT WM_UNINSTALL_FINISHED = 0x87DB;
// wParam the game id.
inline constexpr win::UINT WM_ADD_TO_DOWNLOAD_CENTRE = 0x87F0;
// wParam points at a std::string holding the page address (valid while the send runs).
inline constexpr win::UINT WM_OPEN_GAME_PAGE = 0x87F2;
// The number of downloads changed: the badge is redrawn. wParam and lParam 0.
inline constexpr win::UINT WM_DOWNLOAD_COUNT_CHANGED = 0x8818;
// Opens the download centre over the main window unless it is open already.
inline constexpr win::UINT WM_OPEN_DOWNLOAD_CENTRE = 0x87F1;

}  // namespace foundation
