// The on-screen counterpart of one top-level skinned window: a GTK window painted from the
// window's control tree, whose input becomes the window's mouse and keyboard messages.
// Lives on the host thread and only while the window lives.
#pragma once

#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/window_stack.h"
#include "platform/win/window_types.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class PaintManager;
class WindowBase;

// True on the thread the host serves.
bool IsNativeHostThread();
// A change made on another thread (WM_UI_NATIVE_CHANGE) reaches the window's counterpart.
void ApplyNativeChange(WindowBase& window, win::WPARAM change, win::LPARAM value);
// The stacking of the host thread's windows; the host owns it.
WindowStack& HostWindowStack();

class NativeWindow final : public StackedWindow {
 public:
  NativeWindow(WindowBase& window, PaintManager& paint);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  GtkWidget* Toplevel() const { return toplevel_; }
  GtkWidget* ChildLayer() const { return layer_; }

  void Invalidate();
  // The window's own rectangle changed (screen coordinates, logical pixels).
  void Move(const Rect& rect);
  void SetTitle(const std::wstring& title);
  void OnShowCommand(int command);
  void OnEnable(bool enabled);
  void Raise() override;
  // While a modal run of the window lasts.
  void SetModal(bool modal);
  void SetKeepAbove(bool above);
  // The window's region (WindowBase::SetWindowRegion) becomes its shape on screen.
  void ApplyRegion();
  // The skin's sizes (min size, resize borders) may have changed.
  void UpdateGeometry();

 private:
  struct Signals;
  friend struct Signals;

  win::HWND Handle() const;
  void Post(unsigned message, win::WPARAM wparam, win::LPARAM lparam);
  bool TakesInput() const;
  // The window that gets this window's keys.
  win::HWND KeyTarget() const;
  // The resize edge under a client point (-1: none).
  int ResizeEdge(Point point) const;
  void UpdateCursor(Point point);
  // The shape of a window with round corners on a screen without a compositor, from `frame`
  // when given (a rendering of the window at its size), else from a new rendering.
  void UpdateShape(cairo_surface_t* frame = nullptr);
  // Paints the first frame off screen once, before the window is first shown.
  void PrepareFirstFrame();
  void ShowOnScreen(int command);
  bool OwnedBy(const StackedWindow* other) const override;
  bool OnScreen() const override;
  void RaiseOnScreen() override;
  bool IsKeyPopup() const override;

  WindowBase& window_;
  PaintManager& paint_;
  GtkWidget* toplevel_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* layer_ = nullptr;
  GtkIMContext* im_ = nullptr;
  const char* cursor_name_ = nullptr;
  Size shaped_size_;
  bool pointer_inside_ = false;
  bool first_frame_ready_ = false;
};

}  // namespace ui
