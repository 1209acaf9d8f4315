/*
 * Simulates hover with a one-shot timer: each move restarts it, it fires WM_MOUSEHOVER once, and a
 * leave kills it.
 */
#include "ui/mouse_hover.h"

#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"

namespace client_ui {

void HoverTracker::Track(win::HWND window) { win::SetTimer(window, kHoverTimer, hoverMs_); }

bool HoverTracker::OnTimer(win::HWND window, ui::WPARAM id) {
  if (id != kHoverTimer) return false;
  win::KillTimer(window, kHoverTimer);
  win::PostMessageW(window, WM_MOUSEHOVER, 0, 0);
  return true;
}

void HoverTracker::Cancel(win::HWND window) { win::KillTimer(window, kHoverTimer); }

}  // namespace client_ui
