// The drop shadow behind a window with round corners, and the routines that keep it in step
// with its window.
#pragma once

#include <string>

#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr unsigned TIMER_SHADOW_PAINT = 9000;
inline constexpr ui::DWORD WS_EX_LAYERED = 0x00080000;

// A layered window that paints an image description over its whole area. It repaints on the
// first tick after a size change, stays invisible until then, and deletes itself at its
// final message.
class CShadowWnd : public ui::WindowImplBase {
 public:
  // The image description, for example a file with a nine-grid corner attribute.
  std::wstring image;

  bool IsDirty() const { return dirty; }
  // How many times it painted, for the tests.
  int PaintCount() const { return paints; }
  // True once a paint put the picture up.
  bool HasPicture() const { return painted; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"UIShadow"; }
  ui::UINT GetClassStyle() const override { return ui::CS_HREDRAW | ui::CS_VREDRAW; }
  void OnFinalMessage(win::HWND) override { delete this; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void Paint();

  bool dirty = false;
  bool painted = false;
  int paints = 0;
};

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

// WM_NCHITTEST: the caption band drags the window except over buttons and options.
ui::LRESULT CaptionHitTest(ui::WindowImplBase& window, ui::LPARAM lparam);

}  // namespace client_ui
