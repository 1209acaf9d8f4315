// The raw window base: one object per window of the window-message layer, with its
// procedure, its place on the screen, modal runs and closing with a result. Windows here
// have no frame: the client area is the whole window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/window_constants.h"

namespace ui {

// The usable screen area that windows are centred and kept in (the headless host's is
// 1920 x 1040 at the origin; a display host sets its own).
Rect GetScreenWorkArea();
void SetScreenWorkArea(const Rect& area);

class WindowBase;
class NativeWindow;
class PaintManager;
// Called on the calling thread each time one of its windows starts a modal run, after it
// is shown: tests and tools look at the window and post input to it from here.
using ModalHook = std::function<void(WindowBase&)>;
void SetModalHook(ModalHook hook);

class WindowBase {
 public:
  WindowBase();
  virtual ~WindowBase();
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  win::HWND GetHWND() const { return hwnd_; }
  // The object of a window created by this class, or null.
  static WindowBase* FromHandle(win::HWND hwnd);

  // Creates the window (WM_CREATE runs inside). Null when it fails.
  win::HWND Create(win::HWND owner, const std::wstring& title, DWORD style, DWORD ex_style,
                   int x = 0, int y = 0, int cx = 0, int cy = 0);
  win::HWND Create(win::HWND owner, const std::wstring& title, DWORD style, DWORD ex_style,
                   const Rect& rect);

  void ShowWindow(bool show = true, bool take_focus = true);
  // Shows the window and serves messages until it closes; returns the code given to
  // Close (0 when it ended otherwise). Runs nest.
  UINT ShowModal();
  // Asks the window to close with `result` (posted WM_CLOSE, wParam = result).
  void Close(UINT result = IDOK);
  // Over the owner window when it is one of ours and visible, else over the screen's work
  // area; kept inside the work area.
  void CenterWindow();
  void ResizeClient(int cx, int cy);
  void MoveWindow(const Rect& rect);
  // Kept above the windows that are not (on screen: the window manager's "above" state).
  void SetTopmost(bool topmost);
  bool IsTopmost() const { return topmost_; }
  // The part of the window shown on screen and taking input: a rectangle of the window
  // (window coordinates) with round corners of the given ellipse size; an empty rectangle
  // gives the whole window back.
  void SetWindowRegion(const Rect& rect, Size corner);
  const Rect& GetRegionRect() const { return region_rect_; }
  Size GetRegionCorner() const { return region_corner_; }
  // Screen rectangle.
  Rect GetWindowRect() const { return rect_; }
  Size GetClientSize() const { return {rect_.Width(), rect_.Height()}; }
  win::HWND GetOwner() const { return owner_; }
  DWORD GetStyle() const { return style_; }
  void SetStyle(DWORD style) { style_ = style; }
  DWORD GetExStyle() const { return ex_style_; }
  const std::wstring& GetTitle() const { return title_; }
  std::wstring GetClassNameText() const { return GetWindowClassName(); }
  // The window's on-screen counterpart; null when headless.
  NativeWindow* GetNativeWindow() const { return native_.get(); }

  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  bool PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

 protected:
  virtual const wchar_t* GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // After the last message of the window (the handle is already invalid).
  virtual void OnFinalMessage(win::HWND hwnd);

  // Gives a top-level window its on-screen counterpart, painted from `paint`, when the
  // display host runs on this thread. Called once the window has its size.
  void AttachNativeWindow(PaintManager& paint);
  void DetachNativeWindow();

  win::HWND hwnd_ = nullptr;

 private:
  friend class NativeWindow;
  // The rectangle changed (the host's or ours): WM_MOVE and WM_SIZE as needed.
  void ApplyRect(const Rect& rect);
  void SetRectFromHost(const Rect& rect) { ApplyRect(rect); }
  // The screen minimised, maximised or restored the window: WM_SIZE with SIZE_MINIMIZED,
  // SIZE_MAXIMIZED or SIZE_RESTORED and the client size.
  void SetShowStateFromHost(bool minimized, bool maximized);

  static LRESULT WindowProc(win::HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool RegisterWindowClass();

  win::HWND owner_ = nullptr;
  std::wstring title_;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  Rect rect_;
  bool topmost_ = false;
  Rect region_rect_;
  Size region_corner_;
  UINT close_result_ = 0;  // wParam of the last WM_CLOSE
  std::unique_ptr<NativeWindow> native_;
};

}  // namespace ui
