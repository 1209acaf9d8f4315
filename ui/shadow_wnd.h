// The layered drop-shadow window, and the two window routines that other windows borrow:
// the caption hit test and the round-corner region.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "platform/ui/paint_manager.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr unsigned TIMER_SHADOW_PAINT = 9000;
inline constexpr ui::DWORD WS_EX_LAYERED = 0x00080000;

class LayerPicture;

// A layered window with per-pixel alpha that paints an image description over its whole
// area. It repaints on the first 10 ms tick after a size change, is fully transparent until
// its first paint, and deletes itself at its final message. It is on screen only while the
// screen composites windows (it follows WM_DWMCOMPOSITIONCHANGED): without a compositor its
// transparent pixels would show black.
class CShadowWnd : public ui::WindowBase {
 public:
  CShadowWnd();
  ~CShadowWnd() override;

  // The image description, for example a file with a nine-grid corner attribute.
  std::wstring image;

  bool IsDirty() const { return dirty; }
  // How many times it painted, for the tests.
  int PaintCount() const { return paints; }
  // True once a paint put the picture up.
  bool HasPicture() const { return layer_ != nullptr; }
  // A pixel of the layered picture as premultiplied ARGB; 0 (transparent) outside it or
  // before the first paint.
  std::uint32_t LayerPixel(int x, int y) const;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"UIShadow"; }
  ui::UINT GetClassStyle() const override { return ui::CS_HREDRAW | ui::CS_VREDRAW; }
  ui::LRESULT HandleMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override;
  void OnFinalMessage(win::HWND) override { delete this; }

 private:
  void Paint();
  // On screen while the screen composites windows, off it otherwise.
  void FollowCompositor();
  // UpdateLayeredWindow: the picture becomes the window's content, alpha included.
  void UpdateLayered(cairo_surface_t* picture);

  ui::PaintManager paintManager;  // image lookups, and the layer on screen
  LayerPicture* layerControl = nullptr;
  cairo_surface_t* layer_ = nullptr;
  bool dirty = false;
  int paints = 0;
};

// WM_NCHITTEST: HTCAPTION in the caption band over anything but a button or an option,
// HTCLIENT elsewhere (the margins left and right of the band included).
ui::LRESULT CaptionHitTest(ui::WindowImplBase& window, ui::LPARAM lparam);

// WM_SIZE: the window becomes a rectangle with round corners of `corner` (a plain one for a
// zero size), the whole window at the origin. Returns 0 with the handled flag cleared.
ui::LRESULT SetRoundCornerRegion(ui::WindowImplBase& window, ui::Size corner, bool& handled);

}  // namespace client_ui
