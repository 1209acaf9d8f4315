// Where the display's keyboard focus is, seen from this program's toplevel windows.
#pragma once

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace ui {

enum class DisplayFocus {
  kOurs,       // on one of the given toplevels (or inside one)
  kElsewhere,  // on another client's window or the window manager's
  kUnknown,    // none, the root window, or following the pointer (no window manager set it)
};

// Asks the display where the keyboard focus is now.
DisplayFocus CurrentDisplayFocus(const std::vector<GtkWidget*>& toplevels);

}  // namespace ui
