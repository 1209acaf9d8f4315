#include "ui/account/shadow_window.h"

#include <algorithm>
#include <cwctype>

#include "platform/ui/container.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace client_ui {

std::wstring CShadowWnd::GetSkinFile() const {
  return L"<Window><Control name=\"shadow\" mouse=\"false\"/></Window>";
}

ui::LRESULT CShadowWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                            bool& handled) {
  handled = false;
  switch (message) {
    case win::WM_CREATE:
      win::SetTimer(GetHWND(), TIMER_SHADOW_PAINT, 10);
      break;
    case ui::WM_SIZE:
      dirty = true;
      break;
    case win::WM_CLOSE:
      win::KillTimer(GetHWND(), TIMER_SHADOW_PAINT);
      break;
    case win::WM_TIMER:
      if (wparam == TIMER_SHADOW_PAINT) {
        if (dirty) Paint();
        handled = true;
      }
      break;
    default:
      break;
  }
  return 0;
}

void CShadowWnd::Paint() {
  if (image.empty()) return;  // stays dirty and invisible
  ui::Control* root = GetPaintManager().GetRoot();
  if (root == nullptr) return;
  // The picture over the whole area; everything else stays transparent.
  root->SetBkImage(image);
  GetPaintManager().SetClientSize(GetClientSize());
  GetPaintManager().Invalidate();
  ++paints;
  painted = true;
  dirty = false;
}

namespace ShadowedWindow {

ui::LRESULT OnSize(ui::WindowImplBase& window, CShadowWnd* shadow, bool minimised,
                   WindowRegion& region, bool& handled) {
  if (!minimised) {
    const ui::Rect r = window.GetWindowRect();
    const ui::Rect origin{0, 0, r.Width(), r.Height()};
    region.rect = {origin.left + 30, origin.top + 30, origin.right - 29, origin.bottom - 29};
    region.corner = window.GetPaintManager().GetRoundCorner();
    if (shadow != nullptr && shadow->GetHWND() != nullptr) {
      const ui::Rect s = shadow->GetWindowRect();
      shadow->MoveWindow({s.left, s.top, s.left + r.Width(), s.top + r.Height()});
    }
  }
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

namespace {

// The innermost shown control at the point, whether or not it takes the mouse.
ui::Control* ShownControlAt(ui::Control* control, ui::Point point) {
  if (control == nullptr || !control->IsVisible() || !control->GetPos().Contains(point))
    return nullptr;
  if (auto* container = dynamic_cast<ui::Container*>(control)) {
    for (int i = container->GetCount() - 1; i >= 0; --i) {
      if (ui::Control* found = ShownControlAt(container->GetItemAt(i), point)) return found;
    }
  }
  return control;
}

}  // namespace

ui::LRESULT CaptionHitTest(ui::WindowImplBase& window, ui::LPARAM lparam) {
  const ui::Rect w = window.GetWindowRect();
  const ui::Point point{ui::PointParamX(lparam) - w.left, ui::PointParamY(lparam) - w.top};
  const ui::Size client = window.GetClientSize();
  const ui::Rect& caption = window.GetPaintManager().GetCaptionRect();
  if (point.x < caption.left || point.x >= client.cx - caption.right) return ui::HTCLIENT;
  if (point.y >= caption.top && point.y < caption.bottom) {
    window.GetPaintManager().UpdateLayout();
    ui::Control* control = ShownControlAt(window.GetPaintManager().GetRoot(), point);
    if (control != nullptr) {
      std::wstring kind(control->GetClass());
      std::transform(kind.begin(), kind.end(), kind.begin(), ::towlower);
      if (kind != L"button" && kind != L"option") return ui::HTCAPTION;
    }
  }
  return ui::HTCLIENT;
}

}  // namespace client_ui
