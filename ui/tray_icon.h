// The main window's tray icon record: the icon's NOTIFYICONDATAW and the window it reports
// to, and the window's handling of mouse messages on the icon.
#pragma once

#include <functional>

#include "platform/ui/geometry.h"
#include "platform/ui/shell_notify_icon.h"

namespace client_ui {

// Opens the tray's popup menu owned by `owner` at `at` (screen coordinates, already moved
// 50 pixels left and 75 up from the pointer): the menu window of the main window's menus,
// topmost, 90 x 75, with the items "游戏库" (text "主界面"), "设置" and "退出".
using TrayMenuOpener = std::function<void(win::HWND owner, ui::Point at)>;

class TrayIcon {
 public:
  TrayIcon() = default;
  // NIM_DELETE with the stored data, then the window handle is forgotten.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The window's tray callback message (wParam icon id, lParam mouse message): 0 when the
  // mouse message was handled, 1 otherwise.
  int OnNotify(win::UINT icon_id, win::UINT mouse_message);

  void SetMenuOpener(TrayMenuOpener opener) { menu_opener = std::move(opener); }

  ui::NOTIFYICONDATAW data;
  win::HWND window = nullptr;
  TrayMenuOpener menu_opener;
};

}  // namespace client_ui
