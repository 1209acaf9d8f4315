/*
 * A drop-shadow window that draws its image description into an off-screen ARGB picture and puts
 * it on screen with per-pixel alpha. A 10 ms timer repaints only while the window is marked dirty;
 * a size change or a compositor switch sets the mark. The finished picture goes to a LayerPicture
 * root control in the window's own paint manager. A native window draws that root and is attached
 * only while the screen composites windows. The file also holds two helpers other windows use: a
 * caption hit test and the round-corner setting.
 */
#include "ui/shadow_wnd.h"

#include <glog/logging.h>

#include <algorithm>
#include <cwctype>
#include <memory>

#include "platform/ui/canvas.h"
#include "platform/ui/container.h"
#include "platform/ui/native_host.h"
#include "platform/ui/native_window.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace client_ui {

// The root of the shadow's tree: it puts the layered picture up as it is, alpha included.
class LayerPicture : public ui::Control {
 public:
  // Stores the pointer without taking ownership; CShadowWnd creates and destroys the surface.
  void SetPicture(cairo_surface_t* picture) { picture_ = picture; }
  void Paint(ui::Canvas& canvas) override {
    if (picture_ == nullptr) return;
    cairo_t* cr = canvas.cairo();
    cairo_save(cr);
    // SOURCE copies the picture's alpha instead of blending it over what is already there, so
    // transparent shadow pixels stay transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture_, GetPos().left, GetPos().top);
    cairo_paint(cr);
    cairo_restore(cr);
  }

 private:
  cairo_surface_t* picture_ = nullptr;
};

CShadowWnd::CShadowWnd() {
  auto root = std::make_unique<LayerPicture>();
  // The root takes no mouse input.
  root->SetAttribute(L"mouse", L"false");
  layerControl = root.get();
  // The paint manager now owns the root; layerControl is a non-owning pointer into its tree.
  paintManager.AttachDialog(std::move(root));
}

CShadowWnd::~CShadowWnd() {
  // The native window is detached first, because layerControl still points at layer_, which is
  // destroyed next.
  DetachNativeWindow();
  if (layer_ != nullptr) cairo_surface_destroy(layer_);
}

std::uint32_t CShadowWnd::LayerPixel(int x, int y) const {
  if (layer_ == nullptr) return 0;
  const int w = cairo_image_surface_get_width(layer_);
  const int h = cairo_image_surface_get_height(layer_);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  // Cairo requires a flush before reading the surface data directly.
  cairo_surface_flush(layer_);
  // Rows are addressed through the stride, which can exceed four bytes per pixel times the width.
  const unsigned char* row = cairo_image_surface_get_data(layer_) + y * cairo_image_surface_get_stride(layer_);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

ui::LRESULT CShadowWnd::HandleMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) {
  switch (message) {
    case win::WM_CREATE:
      // Polls every 10 ms instead of painting on each message, so a burst of size changes costs a
      // single paint.
      win::SetTimer(GetHWND(), TIMER_SHADOW_PAINT, 10);
      FollowCompositor();
      break;
    case ui::WM_DWMCOMPOSITIONCHANGED:
      FollowCompositor();
      break;
    case ui::WM_SIZE:
      // Marks only; the next timer tick does the painting.
      dirty = true;
      break;
    case win::WM_CLOSE:
      win::KillTimer(GetHWND(), TIMER_SHADOW_PAINT);
      break;
    case win::WM_TIMER:
      // Skips painting while the window is minimized; dirty stays set, so it paints after the
      // restore.
      if (wparam == TIMER_SHADOW_PAINT && dirty && !win::IsIconic(GetHWND())) Paint();
      break;
    default:
      break;
  }
  // Every message, handled above or not, still goes to the base class.
  return ui::WindowBase::HandleMessage(message, wparam, lparam);
}

void CShadowWnd::FollowCompositor() {
  const bool composited = ui::ScreenComposited();
  // Nothing to do when the state already matches: composited with a native window, or not
  // composited without one.
  if (composited == (GetNativeWindow() != nullptr)) return;
  if (!composited) {
    // Nothing would blend its alpha: the transparent pixels would show black.
    LOG(INFO) << "shadow: the screen composites no windows, no shadow shown";
    DetachNativeWindow();
    return;
  }
  // On screen in its place in the stacking order, fully transparent until its picture is up.
  AttachNativeWindow(paintManager);
  // The new native window has no picture yet, so the next tick repaints.
  dirty = true;
  // Shown only if the window is already visible, without taking activation.
  if (ui::NativeWindow* native = GetNativeWindow(); native != nullptr && win::IsWindowVisible(GetHWND()))
    native->OnShowCommand(win::SW_SHOWNOACTIVATE);
}

void CShadowWnd::Paint() {
  if (image.empty()) return;  // stays dirty and invisible
  const ui::Size size = GetClientSize();
  // A zero or negative client size also leaves dirty set, so each tick tries again.
  if (size.cx <= 0 || size.cy <= 0) return;
  // Every pixel zero: fully transparent where the image leaves it.
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    LOG(ERROR) << "shadow: no off-screen picture of " << size.cx << " x " << size.cy
               << ", it stays as it was";
    // A failed cairo surface still has to be destroyed.
    cairo_surface_destroy(picture);
    return;
  }
  cairo_t* cr = cairo_create(picture);
  {
    ui::Canvas canvas(cr, paintManager);
    const ui::Rect whole{0, 0, size.cx, size.cy};
    // An unreadable image is only logged. The all-transparent picture still goes up and dirty is
    // cleared.
    if (!canvas.DrawImage(whole, ui::ParseImageSpec(image))) {
      LOG(WARNING) << "shadow: the picture of its image cannot be read";
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(picture);
  UpdateLayered(picture);
  ++paints;
  dirty = false;
}

void CShadowWnd::UpdateLayered(cairo_surface_t* picture) {
  // The previous picture is released. From here on layer_ owns the new picture, and the caller
  // must not destroy it.
  if (layer_ != nullptr) cairo_surface_destroy(layer_);
  layer_ = picture;
  layerControl->SetPicture(layer_);
  // The tree is laid out to the current client size before the native window is asked to redraw.
  paintManager.SetClientSize(GetClientSize());
  paintManager.NeedUpdate();
  if (ui::NativeWindow* native = GetNativeWindow()) native->Invalidate();
}

namespace {

// The innermost shown control at the point, whether or not it takes the mouse.
ui::Control* ShownControlAt(ui::Control* control, ui::Point point) {
  if (control == nullptr || !control->IsVisible() || !control->GetPos().Contains(point)) return nullptr;
  if (auto* container = dynamic_cast<ui::Container*>(control)) {
    // Goes from the last child to the first, so where children overlap the later one is chosen.
    // When no child contains the point, the container itself is returned.
    for (int i = container->GetCount() - 1; i >= 0; --i) {
      if (ui::Control* found = ShownControlAt(container->GetItemAt(i), point)) return found;
    }
  }
  return control;
}

}  // namespace

ui::LRESULT CaptionHitTest(ui::WindowImplBase& window, ui::LPARAM lparam) {
  const ui::Rect w = window.GetWindowRect();
  // The lparam point is in screen coordinates; subtracting the window's top-left makes it relative
  // to the window.
  const ui::Point point{ui::PointParamX(lparam) - w.left, ui::PointParamY(lparam) - w.top};
  const ui::Size client = window.GetClientSize();
  const ui::Rect& caption = window.GetPaintManager().GetCaptionRect();
  // caption.right is a margin from the right edge. With a client width of 400 and a margin of 100,
  // x of 300 or more is client area.
  if (point.x < caption.left || point.x >= client.cx - caption.right) return ui::HTCLIENT;
  if (point.y >= caption.top && point.y < caption.bottom) {
    // Positions are brought up to date before the control search.
    window.GetPaintManager().UpdateLayout();
    ui::Control* control = ShownControlAt(window.GetPaintManager().GetRoot(), point);
    if (control != nullptr) {
      std::wstring kind(control->GetClass());
      // Class names are compared in lower case, so "Button" and "OPTION" match as well.
      std::transform(kind.begin(), kind.end(), kind.begin(), ::towlower);
      // Controls that are not buttons or options drag the window. A point in the band over no
      // control at all falls through to client area.
      if (kind != L"button" && kind != L"option") return ui::HTCAPTION;
    }
  }
  return ui::HTCLIENT;
}

ui::LRESULT SetRoundCornerRegion(ui::WindowImplBase& window, ui::Size corner, bool& handled) {
  // The region is the painted shape: the tree is clipped to it, and the host cuts the
  // window to it where the screen shows no alpha.
  window.GetPaintManager().SetRoundCorner(corner.cx > 0 && corner.cy > 0 ? corner : ui::Size{});
  window.GetPaintManager().Invalidate();
  // Cleared so the host's own WM_SIZE handling still runs.
  handled = false;
  return 0;
}

}  // namespace client_ui
