/*
 * Keeps a window and its drop shadow in step: on a resize it sets the window's round-corner region
 * and sizes the shadow to match, and on focus loss it keeps the focus from settling on the shadow.
 */
#include "ui/account/shadow_window.h"

#include "platform/win/window_manager.h"

namespace client_ui {

namespace ShadowedWindow {

ui::LRESULT OnSize(ui::WindowImplBase& window, CShadowWnd* shadow, bool minimised,
                   WindowRegion& region, bool& handled) {
  if (!minimised) {
    // The region is measured in window coordinates, so the window rectangle is moved to the origin
    // first. For a 400×300 window this gives (30,30)-(371,271).
    const ui::Rect r = window.GetWindowRect();
    const ui::Rect origin{0, 0, r.Width(), r.Height()};
    region.rect = {origin.left + 30, origin.top + 30, origin.right - 29, origin.bottom - 29};
    region.corner = window.GetPaintManager().GetRoundCorner();
    window.SetWindowRegion(region.rect, region.corner);
    if (shadow != nullptr && shadow->GetHWND() != nullptr) {
      const ui::Rect s = shadow->GetWindowRect();
      // The shadow keeps its own top-left corner and only takes on the window's full width and
      // height.
      shadow->MoveWindow({s.left, s.top, s.left + r.Width(), s.top + r.Height()});
    }
  }
  // The flag stays cleared, so the message still goes on to its default handling after this.
  handled = false;
  return 0;
}

ui::LRESULT OnKillFocus(ui::WindowImplBase& window, CShadowWnd* shadow, win::HWND gaining,
                        bool& handled) {
  if (gaining == window.GetHWND()) {
    handled = true;
  } else if (shadow != nullptr && gaining == shadow->GetHWND() && gaining != nullptr) {
    win::SetForegroundWindow(window.GetHWND());
    handled = true;
  } else {
    handled = false;
  }
  return 0;
}

}  // namespace ShadowedWindow

}  // namespace client_ui
