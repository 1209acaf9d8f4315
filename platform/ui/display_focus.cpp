#include "platform/ui/display_focus.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace ui {
namespace {

// Whether `window` or one of its ancestors is one of `ours`.
bool InsideOneOf(Display* display, Window window, const std::vector<Window>& ours) {
  // A window is nested only a few levels deep; the bound keeps a changing tree from looping.
  for (int depth = 0; depth < 64 && window != None; ++depth) {
    if (std::find(ours.begin(), ours.end(), window) != ours.end()) return true;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
    if (children != nullptr) XFree(children);
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

}  // namespace

DisplayFocus CurrentDisplayFocus(const std::vector<GtkWidget*>& toplevels) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr) return DisplayFocus::kUnknown;
  if (!GDK_IS_X11_DISPLAY(gdk_display)) {
    const bool active = std::any_of(toplevels.begin(), toplevels.end(),
                                    [](GtkWidget* toplevel) { return gtk_window_is_active(GTK_WINDOW(toplevel)); });
    return active ? DisplayFocus::kOurs : DisplayFocus::kElsewhere;
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  std::vector<Window> ours;
  for (GtkWidget* toplevel : toplevels) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) ours.push_back(gdk_x11_window_get_xid(window));
  }
  Window focus = None;
  int revert = 0;
  gdk_x11_display_error_trap_push(gdk_display);
  XGetInputFocus(display, &focus, &revert);
  DisplayFocus where = DisplayFocus::kUnknown;
  // The root window has it when a focused window went without a window manager to pass the
  // focus on: no choice of the person's.
  if (focus != None && focus != PointerRoot && focus != DefaultRootWindow(display)) {
    where = InsideOneOf(display, focus, ours) ? DisplayFocus::kOurs : DisplayFocus::kElsewhere;
  }
  // A window that went away meanwhile is not ours.
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return where;
}

}  // namespace ui
