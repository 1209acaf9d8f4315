#include "platform/ui/native_host.h"

namespace ui {

bool HasNativeHost() { return false; }

GtkWidget* NativeChildLayer(win::HWND) { return nullptr; }

}  // namespace ui
