// A display that goes away under a running program (the X server ended, the connection
// broke) ends the host thread's loop in order, as the exit routine's quit does, instead of
// the process exiting inside Xlib. A protocol error (a window gone, a bad value) is logged
// and the program goes on.
#pragma once

#include "platform/win/window_types.h"

namespace ui {

// The quit code the host thread's loop ends with when its display was lost.
inline constexpr int kDisplayLostQuitCode = 3;

// Watches the default display on behalf of `host_thread` (called once, after GTK opened it).
void WatchDisplayLoss(win::DWORD host_thread);

// True once the display was lost: nothing more is drawn or sent to it.
bool DisplayLost();

}  // namespace ui
