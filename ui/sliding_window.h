// What the sliding windows share: the end of every step, and the placement of a window that
// stands in its parent's client area. The window library has no child windows on screen: a
// "child" is a window owned by its parent and placed over the parent's client area in
// screen coordinates (the parent's window is all client area).
#pragma once

#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "ui/mouse_hover.h"
#include "ui/slide_manager.h"

namespace client_ui {

inline constexpr ui::DWORD WS_CHILD = 0x40000000;

// Moves `window` to `rect` (client coordinates of `parent`) and returns the screen rectangle.
ui::Rect MoveInParent(ui::WindowBase& window, win::HWND parent, const ui::Rect& rect);
// The client size of a window of the library (0 x 0 when it is not one).
ui::Size ParentClientSize(win::HWND parent);

// Shows the window without taking the focus while `visible`, hides it otherwise, and asks a
// window that is no longer visible to close.
void EndSlideStep(ui::WindowBase& window, int visible);

// The pointer, timer and close messages that the rising panel and the toast answer alike
// (each keeps its own step message). True when the message was handled.
template <typename Slide>
bool HandleSlidingPointer(win::HWND window, ui::UINT message, ui::WPARAM wparam, Slide& slide,
                          HoverTracker& hover, Slid_manager::CThreadManager& manager) {
  switch (message) {
    case ui::WM_MOUSEMOVE:
      hover.Track(window);
      return false;
    case WM_MOUSEHOVER:
      slide.OnHover();
      return true;
    case ui::WM_MOUSELEAVE:
      hover.Cancel(window);
      slide.OnLeave();
      return false;
    case win::WM_TIMER:
      return hover.OnTimer(window, wparam);
    case win::WM_CLOSE:
      manager.Stop();
      return false;
    default:
      return false;
  }
}

}  // namespace client_ui
