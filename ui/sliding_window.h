// What the sliding windows share: the end of every step, and the placement of a window that
// stands in its parent's client area. The window library has no child windows on screen: a
// "child" is a window owned by its parent and placed over the parent's client area in
// screen coordinates (the parent's window is all client area).
#pragma once

#include "platform/ui/window_base.h"

namespace client_ui {

inline constexpr ui::DWORD WS_CHILD = 0x40000000;

// Moves `window` to `rect` (client coordinates of `parent`) and returns the screen rectangle.
ui::Rect MoveInParent(ui::WindowBase& window, win::HWND parent, const ui::Rect& rect);
// The client size of a window of the library (0 x 0 when it is not one).
ui::Size ParentClientSize(win::HWND parent);

// Shows the window without taking the focus while `visible`, hides it otherwise, and asks a
// window that is no longer visible to close.
void EndSlideStep(ui::WindowBase& window, int visible);

}  // namespace client_ui
