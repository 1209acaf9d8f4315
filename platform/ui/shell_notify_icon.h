// Icons in the desktop's notification area, with the Win32 meanings of Shell_NotifyIconW,
// over the freedesktop StatusNotifierItem protocol on the session D-Bus (GDBus).
//
// An added icon is an item registered with the desktop's StatusNotifierWatcher; it is
// registered again whenever the watcher (re)appears. Where the session has no bus or no
// watcher the icon is simply absent (one log line says so) and the calls still succeed.
// What the desktop does with the item becomes the icon's callback message, posted to its
// window with wParam = uID and lParam = the mouse message:
//   Activate (primary click)            -> WM_LBUTTONDBLCLK (open the window)
//   SecondaryActivate (middle click)    -> WM_LBUTTONDOWN, WM_LBUTTONUP
//   ContextMenu (right click)           -> WM_RBUTTONDOWN, WM_RBUTTONUP
//   Scroll                              -> WM_MOUSEWHEEL
// The pointer position the desktop gives is kept for GetTrayCursorPos. D-Bus runs on a
// thread of its own; the calls here may come from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/win/window_types.h"

namespace ui {

// An icon picture: ARGB pixels, row by row.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
using HICON = std::shared_ptr<const IconImage>;

// The icon of a PNG file; null when it cannot be read.
HICON LoadIconFromPng(const std::filesystem::path& png);

inline constexpr win::DWORD NIM_ADD = 0;
inline constexpr win::DWORD NIM_MODIFY = 1;
inline constexpr win::DWORD NIM_DELETE = 2;
inline constexpr win::UINT NIF_MESSAGE = 0x1;
inline constexpr win::UINT NIF_ICON = 0x2;
inline constexpr win::UINT NIF_TIP = 0x4;

struct NOTIFYICONDATAW {
  win::DWORD cbSize = 956;
  win::HWND hWnd = nullptr;
  win::UINT uID = 0;
  win::UINT uFlags = 0;
  win::UINT uCallbackMessage = 0;
  HICON hIcon;
  wchar_t szTip[128] = {};
};

// NIM_ADD, NIM_MODIFY (the fields named by uFlags) or NIM_DELETE of the icon (hWnd, uID).
// False for an unknown command, an icon added twice, or one not added.
bool Shell_NotifyIconW(win::DWORD message, const NOTIFYICONDATAW* data);

// Where the pointer was at the last tray event; else the pointer on the display, if any.
Point GetTrayCursorPos();

// The session bus's unique name of the icon's item (empty when it is not on a bus); for
// tests and diagnostics.
std::string TrayItemBusName(win::HWND hwnd, win::UINT id);

}  // namespace ui
