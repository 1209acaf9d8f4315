/*
 * Reports the primary monitor's geometry and the pointer position from GDK when called on the
 * native host thread. In every other case, and when GDK gives nothing usable, it reads a
 * process-wide record guarded by a mutex, which the two setters fill.
 */
#include "platform/ui/screen_metrics.h"

#include <gtk/gtk.h>

#include <mutex>

#include "platform/ui/native_window.h"

namespace ui {
namespace {

struct HeadlessMetrics {
  std::mutex mutex;
  Rect screen{0, 0, 1920, 1080};
  Point cursor{0, 0};
};

HeadlessMetrics& Headless() {
  static HeadlessMetrics metrics;
  return metrics;
}

GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // When there is no primary monitor, the first monitor is used instead; either call may return
  // null.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

Rect GetScreenRect() {
  if (IsNativeHostThread()) {
    if (GdkMonitor* monitor = PrimaryMonitor()) {
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // A monitor that reports zero size falls through to the headless values instead of returning
      // an empty rect.
      if (area.width > 0 && area.height > 0) {
        return {area.x, area.y, area.x + area.width, area.y + area.height};
      }
    }
  }
  // The mutex guards the record because any thread may read or set it.
  std::lock_guard lock(Headless().mutex);
  return Headless().screen;
}

Point GetCursorPos() {
  if (IsNativeHostThread()) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      return {x, y};
    }
  }
  std::lock_guard lock(Headless().mutex);
  return Headless().cursor;
}

void SetHeadlessScreenRect(const Rect& screen) {
  std::lock_guard lock(Headless().mutex);
  Headless().screen = screen;
}

void SetHeadlessCursorPos(Point point) {
  std::lock_guard lock(Headless().mutex);
  Headless().cursor = point;
}

}  // namespace ui
