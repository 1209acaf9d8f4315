// The screen and the mouse pointer as the Win32 calls report them: the screen of the
// current display mode and GetCursorPos. With the on-screen host they come from the
// display; headless (and in tests) from values set here.
#pragma once

#include "platform/ui/geometry.h"

namespace ui {

// The whole screen (the primary monitor). Headless: 1920 x 1080 at the origin unless set.
Rect GetScreenRect();
// The pointer in screen coordinates. Headless: the last SetHeadlessCursorPos (0, 0 first).
Point GetCursorPos();

// Headless values; the on-screen host ignores them.
void SetHeadlessScreenRect(const Rect& screen);
void SetHeadlessCursorPos(Point point);

}  // namespace ui
