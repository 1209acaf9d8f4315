// The window of the message layer that stands for a page view inside its parent window:
// ShowWindow on it shows or hides the view, and it goes away (with the view) when its
// parent window is destroyed.
#pragma once

#include "platform/win/window_types.h"

namespace browser {

class ClientHandler;

// Posted to a browser window to show it (from the thread that waits in RedirecEnd).
inline constexpr win::UINT kShowBrowserWindowMessage = win::WM_USER + 0x70;

// A visible child window of `parent` whose messages reach `handler`; null when it cannot be
// made.
win::HWND CreateBrowserWindow(win::HWND parent, ClientHandler* handler);

}  // namespace browser
