/*
 * Turns mouse messages on the tray icon into actions on the main window: a double click restores
 * or raises it, a single click shows it, and a right click opens the popup menu near the pointer.
 */
#include "ui/tray_icon.h"

#include "platform/ui/window_constants.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace client_ui {

TrayIcon::~TrayIcon() {
  ui::Shell_NotifyIconW(ui::NIM_DELETE, &data);
  window = nullptr;
}

// Returning 1 tells the caller that the mouse message was not handled here.
int TrayIcon::OnNotify(win::UINT, win::UINT mouse_message) {
  switch (mouse_message) {
    case ui::WM_LBUTTONDBLCLK:
      if (win::IsIconic(window)) {
        win::SendMessageW(window, ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0);
      } else {
        win::SetForegroundWindow(window);
      }
      win::ShowWindow(window, win::SW_SHOW);
      return 0;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
      win::ShowWindow(window, win::SW_SHOW);
      return 0;
    case ui::WM_RBUTTONUP: {
      win::SetForegroundWindow(window);
      const ui::Point pointer = ui::GetTrayCursorPos();
      // The menu is 75 high, so moving it 75 up puts its bottom edge at the pointer: a pointer at
      // (1000, 800) opens it at (950, 725).
      if (menu_opener) menu_opener(window, {pointer.x - 50, pointer.y - 75});
      return 0;
    }
    default:
      return 1;
  }
}

}  // namespace client_ui
