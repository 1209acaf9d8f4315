// Types, message numbers and flags of the window-message layer, with their Win32 names.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win/show_window.h"

namespace win {

using UINT = unsigned int;
using DWORD = std::uint32_t;
using ATOM = std::uint16_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;
using LONG_PTR = std::int64_t;
using UINT_PTR = std::uint64_t;
using ULONG_PTR = std::uint64_t;

// Opaque window handle; never dereferenced. Null is "no window".
struct HWND__;
using HWND = HWND__*;

// A window procedure: a lambda, a std::function or a plain function.
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// A timer callback given to SetTimer: (window, WM_TIMER, timer id, tick count).
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_KILLFOCUS = 0x0008;  // wParam: the window that gets the focus
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETTEXT = 0x000C;  // lParam: the new title (const wchar_t*)
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE wParam.
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;

// SendMessageTimeout flags.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// PeekMessage flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Get/SetWindowLongPtr index of the per-window user value.
inline constexpr int GWLP_USERDATA = -21;

// Class style and extended window style that make a top-level window findable by
// FindWindowW from other processes of the same user.
inline constexpr UINT CS_PUBLISHED = 0x10000000;
inline constexpr DWORD WS_EX_PUBLISHED = 0x40000000;

// Smallest timer interval; shorter ones are raised to it.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
};

// WM_COPYDATA's lParam points at one of these.
struct COPYDATASTRUCT {
  ULONG_PTR dwData = 0;
  DWORD cbData = 0;
  const void* lpData = nullptr;
};

struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc;
  const wchar_t* lpszClassName = nullptr;
};

// WM_CREATE's lParam points at one of these; returning -1 from WM_CREATE fails the creation.
struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  DWORD style = 0;
  const wchar_t* lpszName = nullptr;
  const wchar_t* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

}  // namespace win
