// The routines that keep a drop shadow (ui/shadow_wnd.h) in step with its window.
#pragma once

#include <string>

#include "platform/ui/window_impl_base.h"
#include "ui/shadow_wnd.h"

namespace client_ui {

// The round-corner region a shadowed window gives itself on WM_SIZE: the window rectangle at
// the origin, 30 pixels in at the left and top and 29 at the right and bottom.
struct WindowRegion {
  ui::Rect rect;
  ui::Size corner;
};

namespace ShadowedWindow {
// WM_SIZE: the region and the shadow's size; the handled flag is cleared.
ui::LRESULT OnSize(ui::WindowImplBase& window, CShadowWnd* shadow, bool minimised,
                   WindowRegion& region, bool& handled);
// WM_KILLFOCUS with the window that gets the focus.
ui::LRESULT OnKillFocus(ui::WindowImplBase& window, CShadowWnd* shadow, win::HWND gaining,
                        bool& handled);
}  // namespace ShadowedWindow

}  // namespace client_ui
