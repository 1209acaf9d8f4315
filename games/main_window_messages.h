// Messages that the game library sends to the main window (class "VantoParvoloUIMainFrame").
#pragma once

#include "platform/win/window_types.h"

namespace games {

inline constexpr const wchar_t* kMainWindowClassName = L"VantoParvoloUIMainFrame";

// wParam the game id, lParam 1 installed, 0 not.
inline constexpr win::UINT WM_INSTALL_FINISHED = 0x87DA;
// wParam the game id, lParam 1 still installed, 0 removed.
inline constexpr win::UINT WM_UNINSTALL_FINISHED = 0x87DB;
// wParam the game id, lParam 0.
inline constexpr win::UINT WM_GAME_STARTED = 0x87E2;
inline constexpr win::UINT WM_GAME_EXITED = 0x87EF;
inline constexpr win::UINT WM_ADD_TO_DOWNLOAD_CENTRE = 0x87F0;
// wParam points at a std::string holding the page address (valid while the send runs).
inline constexpr win::UINT WM_OPEN_GAME_PAGE = 0x87F2;

}  // namespace games
