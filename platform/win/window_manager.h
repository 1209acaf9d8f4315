// Window classes and windows with the Win32 meanings. A window belongs to the thread that
// created it; its procedure runs on that thread only. Top-level windows of a published
// class (CS_PUBLISHED) or with WS_EX_PUBLISHED can be found and reached by FindWindowW
// from other processes of the same user.
#pragma once

#include <functional>

#include "platform/win/window_types.h"

namespace win {

// Registers a process-wide class. Names compare case-insensitively. 0 when the name is
// empty, the procedure is empty or the class exists already.
ATOM RegisterClassW(const WNDCLASSW& window_class);
// False while windows of the class exist, or when there is no such class.
bool UnregisterClassW(const wchar_t* class_name);

// Creates a window owned by the calling thread and sends it WM_CREATE (lParam points at a
// CREATESTRUCTW). Null when the class is unknown or WM_CREATE returns -1.
HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* window_name,
                     DWORD style, HWND parent = nullptr, void* param = nullptr);

// Sends WM_DESTROY, destroys the child windows, sends WM_NCDESTROY; the handle is invalid
// afterwards. Pending sends to the window return 0, its posted messages and timers are
// dropped. Only the owner thread may destroy a window (false otherwise).
bool DestroyWindow(HWND hwnd);

// True for a live window of this process, or a remote window whose program still answers.
bool IsWindow(HWND hwnd);

// The first top-level window (no parent, or a pop-up with an owner) of the class
// (case-insensitive) whose title equals
// `window_name` (any title when null): windows of this process first, then published
// windows of other processes. Stale sockets of ended programs are removed on the way.
HWND FindWindowW(const wchar_t* class_name, const wchar_t* window_name);

// The id of the owner thread (0 for a remote window); `process_id` receives the owner
// process. 0 for an invalid handle.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id);

// The per-window user value (GWLP_USERDATA); other indexes give 0. Set returns the old value.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Which messages a published window takes from other processes (all that may cross, by
// default). MSGFLT_DISALLOW refuses a message, MSGFLT_ALLOW takes it again, MSGFLT_RESET
// takes every message again. A refused send or post fails for its sender. False for a window
// that is not one of this process's or an unknown action.
inline constexpr DWORD MSGFLT_RESET = 0;
inline constexpr DWORD MSGFLT_ALLOW = 1;
inline constexpr DWORD MSGFLT_DISALLOW = 2;
bool ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action, void* change_filter_struct);
// A published window that sets `allow` takes from other processes only the messages it
// answers true for (and not refused above); it runs on the window's listener thread, not
// the owner thread. An empty function takes every message again. False for a window that
// is not one of this process's.
bool SetOtherProcessMessageFilter(HWND hwnd, std::function<bool(UINT message)> allow);

// Shows or hides the window and sends it WM_SHOWWINDOW (wParam 1 shown, 0 hidden) when its
// visibility changes. Returns whether it was visible before. Called for another thread's
// window, it is carried out on that thread while the caller waits as a sender does.
bool ShowWindow(HWND hwnd, int show_command);
bool IsWindowVisible(HWND hwnd);
// True while the window is minimised (SW_MINIMIZE, SW_SHOWMINIMIZED, SW_SHOWMINNOACTIVE, until
// SW_RESTORE, SW_SHOWNORMAL or SW_SHOWMAXIMIZED).
bool IsIconic(HWND hwnd);
// True while the window is maximised (SW_SHOWMAXIMIZED, until SW_RESTORE or SW_SHOWNORMAL of
// a window that is not minimised).
bool IsZoomed(HWND hwnd);
// The display host's report of a state the screen gave the window (a window manager's
// minimise, maximise or restore): IsIconic and IsZoomed follow, without a change sent back
// to the host. Whether the state changed.
bool SetShowStateFromHost(HWND hwnd, bool minimized, bool maximized);

// Enables or disables mouse and keyboard input to the window; sends WM_ENABLE (wParam 1
// enabled, 0 disabled) when the state changes. Returns whether it was disabled before. Like
// ShowWindow, carried out on the window's own thread.
// Posted and sent messages still arrive: the display host drops input to a disabled window.
bool EnableWindow(HWND hwnd, bool enable);
// False for a disabled or invalid window.
bool IsWindowEnabled(HWND hwnd);

// What a display host learns about local windows: called on the thread that made the
// change, after it took effect (kShow: the ShowWindow command; kEnable: 1 or 0;
// kForeground: 0). Null removes the observer.
enum class WindowChange { kShow, kEnable, kForeground };
using WindowChangeObserver = void (*)(HWND hwnd, WindowChange change, int value);
void SetWindowChangeObserver(WindowChangeObserver observer);

// Brings the window to the foreground: it receives WM_ACTIVATE (WA_ACTIVE) on its thread.
// The window of the same thread that was in the foreground before receives WM_KILLFOCUS
// first (wParam: the new one), as a popup menu closes when another window is used. Called
// from another thread, the window counts as the foreground at once and the rest is carried
// out on its own thread, in turn with the messages sent to it; the caller does not wait.
bool SetForegroundWindow(HWND hwnd);
// The display gave the keyboard focus to another program (or the desktop): the calling
// thread's foreground window receives WM_KILLFOCUS (wParam null) and no window is in the
// foreground until one is brought forward again. False when the foreground window is none
// or another thread's.
bool LoseForeground();
// The last local window brought to the foreground, while it lives.
HWND GetForegroundWindow();

// Default handling: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win
