// Win32 numbers of the windowing side that the window-message layer does not define:
// input and paint messages, styles, hit-test codes and dialog results.
#pragma once

#include "platform/win/window_types.h"

namespace ui {

using win::DWORD;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr UINT WM_SETFOCUS = 0x0007;
using win::WM_KILLFOCUS;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
// The screen began or stopped compositing windows (ScreenComposited changed).
inline constexpr UINT WM_DWMCOMPOSITIONCHANGED = 0x031E;
// The library's own: delivers queued asynchronous notifications.
inline constexpr UINT WM_UI_ASYNC_NOTIFY = win::WM_APP - 0x10;
// The library's own: a change of the window's state made on another thread reaches its
// on-screen counterpart (wParam a win::WindowChange, lParam its value).
inline constexpr UINT WM_UI_NATIVE_CHANGE = win::WM_APP - 0x11;

// Mouse message wParam flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
// One notch of the wheel (the high word of WM_MOUSEWHEEL's wParam).
inline constexpr int WHEEL_DELTA = 120;

inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_SAVEBITS = 0x0800;

inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;

inline constexpr UINT IDOK = 1;
inline constexpr UINT IDCANCEL = 2;

inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_F4 = 0x73;

// Client coordinates packed as in mouse messages.
inline constexpr LPARAM MakePointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<unsigned>(x) & 0xFFFF) |
                             ((static_cast<unsigned>(y) & 0xFFFF) << 16));
}
inline constexpr int PointParamX(LPARAM lparam) {
  return static_cast<short>(static_cast<unsigned>(lparam) & 0xFFFF);
}
inline constexpr int PointParamY(LPARAM lparam) {
  return static_cast<short>((static_cast<unsigned>(lparam) >> 16) & 0xFFFF);
}

}  // namespace ui
