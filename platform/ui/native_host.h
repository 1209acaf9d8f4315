// Where a window of the library appears on a real display. Headless (no display, or the
// on-screen host not started) every answer is "none".
//
// A program opts in by calling StartNativeHost() on its UI (main) thread before it creates
// windows: with a display (DISPLAY or WAYLAND_DISPLAY, and GTK opens it) every top-level
// skinned window created on that thread from then on is a GTK window, and the thread's
// message waits (GetMessage, modal loops, sends) serve GTK as well. A program that does not
// call it, runs without a display, or runs with PARVOLO_HEADLESS=1 in its environment (set
// for every test but the "gui" ones), stays headless exactly as before.
#pragma once

#include <string>

#include "platform/win/window_types.h"

typedef struct _GtkWidget GtkWidget;

namespace ui {

// Opens the display and joins GTK to the calling thread's message waits. True when windows
// now appear on screen; false (one log line with the cause) when there is no display.
// Calling it again answers as the first call did.
bool StartNativeHost();

// True when top-level windows are shown through the on-screen host.
bool HasNativeHost();

// True when a compositing manager shows the windows' per-pixel alpha (transparent pixels
// show what lies behind); false without one, and headless. Each on-screen window hears of a
// change as WM_DWMCOMPOSITIONCHANGED.
bool ScreenComposited();

// The container over a top-level window's client area in which native child views (page
// views) are placed at client coordinates, in logical pixels; nullptr when headless or when
// the window has no on-screen counterpart.
GtkWidget* NativeChildLayer(win::HWND window);

// The X window of a top-level window's on-screen counterpart (0 when headless, on Wayland,
// or for another thread's window): screenshots and tests find the real window by it.
unsigned long NativeWindowXid(win::HWND window);

// The text clipboard: the display's with the host, else one of this process.
void SetClipboardText(const std::wstring& text);
std::wstring GetClipboardText();

}  // namespace ui
