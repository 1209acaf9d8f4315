// Where a window of the library appears on a real display. Headless (no display, or the
// on-screen host not started) every answer is "none".
#pragma once

#include "platform/win/window_types.h"

typedef struct _GtkWidget GtkWidget;

namespace ui {

// True when top-level windows are shown through the on-screen host.
bool HasNativeHost();

// The container over a top-level window's client area in which native child views (page
// views) are placed at client coordinates, in logical pixels; nullptr when headless or when
// the window has no on-screen counterpart.
GtkWidget* NativeChildLayer(win::HWND window);

}  // namespace ui
