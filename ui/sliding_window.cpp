/*
 * Holds the steps that the sliding windows share: reading the parent's client size, moving a
 * window to a rectangle given in the parent's client coordinates, and ending each step by showing
 * the window or hiding and closing it.
 */
#include "ui/sliding_window.h"

#include "platform/win/message_queue.h"
#include "platform/win/show_window.h"
#include "platform/win/window_manager.h"

namespace client_ui {

ui::Size ParentClientSize(win::HWND parent) {
  ui::WindowBase* window = ui::WindowBase::FromHandle(parent);
  return window != nullptr ? window->GetClientSize() : ui::Size{};
}

ui::Rect MoveInParent(ui::WindowBase& window, win::HWND parent, const ui::Rect& rect) {
  ui::WindowBase* owner = ui::WindowBase::FromHandle(parent);
  const ui::Rect origin = owner != nullptr ? owner->GetWindowRect() : ui::Rect{};
  // Example: with the parent at (100,50), the client rectangle {700,500,800,600} becomes
  // {800,550,900,650} on screen.
  const ui::Rect onScreen = rect.Offset(origin.left, origin.top);
  window.MoveWindow(onScreen);
  return onScreen;
}

void EndSlideStep(ui::WindowBase& window, int visible) {
  const win::HWND hwnd = window.GetHWND();
  // Shown once without activation; showing again would only repeat it.
  if (visible != 0) {
    if (!win::IsWindowVisible(hwnd)) win::ShowWindow(hwnd, win::SW_SHOWNOACTIVATE);
  } else {
    win::ShowWindow(hwnd, win::SW_HIDE);
    // The close is posted rather than sent, so this step returns first; the window's WM_CLOSE
    // handling then stops its worker.
    win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
  }
}

}  // namespace client_ui
