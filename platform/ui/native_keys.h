// Keys of the display host as the virtual keys of the window messages.
#pragma once

namespace ui {

// The virtual key of a GDK key value; 0 for keys without one.
int VirtualKeyFromKeyval(unsigned keyval);

}  // namespace ui
