/*
 * Joins GTK's main loop to the library's message queue on one thread: the thread whose
 * StartNativeHost call runs Start. Start stops at the first failing check (headless switch,
 * display variables, gtk_init_check, eventfd) and leaves the host inactive. Only when all pass
 * does it record the thread, install the change observer and the queue wait hook, so message waits
 * run GLib iterations and posts wake them through the eventfd. One process-wide HostState holds
 * the start flag, host thread, wake fd, window stack and a process-local clipboard used off the
 * host thread or headless. Window changes made on other threads are posted to the host thread and
 * applied there through ApplyNativeChange.
 */
#include "platform/ui/native_host.h"

#include <glib-unix.h>
#include <glog/logging.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/ui/display_loss.h"
#include "platform/ui/native_window.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_stack.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

// active becomes true only after every start step succeeded; thread_id and wake_fd keep their
// defaults when headless.
struct HostState {
  std::once_flag started;
  bool active = false;
  win::DWORD thread_id = 0;
  int wake_fd = -1;
  std::mutex clipboard_mutex;
  // Read and written from any thread, so it is guarded by clipboard_mutex.
  std::wstring local_clipboard;  // without the host
  // Every on-screen window registers here: it lives as long as the host, past every window.
  WindowStack stack;
};

HostState& State() {
  // A function-local static is built on first use with thread-safe initialisation and shared by
  // every entry point of this file.
  static HostState state;
  return state;
}

// Testing active first makes a headless process answer false on every thread, whatever thread_id
// holds.
bool OnHostThread() { return State().active && win::GetCurrentThreadId() == State().thread_id; }

// Reading resets the eventfd counter to zero; without it the fd would stay readable and wake the
// loop again at once. The source stays installed for later wakes.
gboolean DrainWake(gint fd, GIOCondition, gpointer) {
  eventfd_t value = 0;
  eventfd_read(fd, &value);
  return G_SOURCE_CONTINUE;
}

// Sets the caller's flag so WaitInGtk knows the source removed itself and must not remove it
// again.
gboolean TimeoutFired(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// One round of GLib's loop, woken by the queue's eventfd or the time-out. Once the display
// is lost GDK's sources stay undispatched: they would ask the dead display (a pointer query
// then frees the reply it never got), so only the eventfd or the time-out wakes the thread.
void WaitInGtk(int timeout_ms) {
  if (DisplayLost() && State().wake_fd >= 0) {
    pollfd wake{State().wake_fd, POLLIN, 0};
    // A negative timeout_ms makes poll wait until the eventfd is written; the read drains the
    // counter for the next wait.
    if (::poll(&wake, 1, timeout_ms) > 0) {
      eventfd_t value = 0;
      eventfd_read(State().wake_fd, &value);
    }
    return;
  }
  bool fired = false;
  guint timeout = 0;
  // A negative time-out adds no source, so the iteration blocks until some source is ready; 50 ms
  // adds a one-shot source that ends the wait after 50 ms at the latest.
  if (timeout_ms >= 0) timeout = g_timeout_add(static_cast<guint>(timeout_ms), TimeoutFired, &fired);
  g_main_context_iteration(nullptr, TRUE);
  // When another source woke the iteration first, the time-out source is still pending; removing
  // it keeps it from later writing through the address of this returned local.
  if (timeout != 0 && !fired) g_source_remove(timeout);
}

void WakeGtk() {
  // Each write adds to the counter, so several wakes before one drain collapse into a single
  // readable state.
  if (State().wake_fd >= 0) eventfd_write(State().wake_fd, 1);
}

// value is the show command for kShow, non-zero for enabled with kEnable, and unused for
// kForeground. Windows without an on-screen counterpart are skipped.
void ApplyChange(WindowBase& window, win::WindowChange change, int value) {
  NativeWindow* native = window.GetNativeWindow();
  if (native == nullptr) return;
  switch (change) {
    case win::WindowChange::kShow:
      native->OnShowCommand(value);
      break;
    case win::WindowChange::kEnable:
      native->OnEnable(value != 0);
      break;
    case win::WindowChange::kForeground:
      native->Raise();
      break;
  }
}

void ObserveChange(win::HWND hwnd, win::WindowChange change, int value) {
  if (OnHostThread()) {
    if (WindowBase* window = WindowBase::FromHandle(hwnd)) ApplyChange(*window, change, value);
    return;
  }
  // Windows of the host thread change on it only.
  if (win::GetWindowThreadProcessId(hwnd, nullptr) == State().thread_id) {
    win::PostMessageW(hwnd, WM_UI_NATIVE_CHANGE, static_cast<WPARAM>(change), value);
  }
}

void SetWorkAreaFromMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back from the primary monitor to the first; without either the work area stays as it
  // was.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width > 0 && area.height > 0) {
    // GDK's x, y, width, height become left, top, right, bottom: {0, 27, 1920, 1053} gives {0, 27,
    // 1920, 1080}.
    SetScreenWorkArea({area.x, area.y, area.x + area.width, area.y + area.height});
  }
}

std::wstring Wide(const char* utf8) {
  std::wstring out;
  if (utf8 == nullptr) return out;
  // One code point per step, each stored as one wchar_t; a null string gives an empty result.
  for (const char* p = utf8; *p != '\0'; p = g_utf8_next_char(p)) {
    out.push_back(static_cast<wchar_t>(g_utf8_get_char(p)));
  }
  return out;
}

void Start() {
  HostState& state = State();
  // Only a value starting with '1' forces headless.
  if (const char* headless = std::getenv("PARVOLO_HEADLESS"); headless != nullptr && *headless == '1') {
    LOG(INFO) << "PARVOLO_HEADLESS=1: windows run headless";
    return;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    LOG(INFO) << "no display (DISPLAY and WAYLAND_DISPLAY unset): windows run headless";
    return;
  }
  // gtk_init_check answers false instead of aborting when the display cannot be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    LOG(WARNING) << "the display could not be opened: windows run headless";
    return;
  }
  state.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state.wake_fd < 0) {
    PLOG(WARNING) << "no wake-up for the display's loop: windows run headless";
    return;
  }
  // Added to the default context, so the blocking iteration in WaitInGtk returns once WakeGtk
  // writes.
  g_unix_fd_add(state.wake_fd, G_IO_IN, DrainWake, nullptr);
  // The thread id is set before active, so OnHostThread never sees active with the default id.
  state.thread_id = win::GetCurrentThreadId();
  state.active = true;
  SetWorkAreaFromMonitor();
  WatchDisplayLoss(state.thread_id);
  // Observer and wait hook come last, once the host thread and flag are in place for their first
  // calls.
  win::SetWindowChangeObserver(&ObserveChange);
  win::SetQueueWaitHook({&WaitInGtk, &WakeGtk});
  LOG(INFO) << "windows on screen: " << gdk_display_get_name(gdk_display_get_default());
}

}  // namespace

bool StartNativeHost() {
  // Only the first caller runs Start, and its thread becomes the host thread; later calls from any
  // thread return the same result.
  std::call_once(State().started, Start);
  return State().active;
}

bool HasNativeHost() { return State().active; }

bool IsNativeHostThread() { return OnHostThread(); }

WindowStack& HostWindowStack() { return State().stack; }

bool ScreenComposited() {
  // Nothing asks GDK once the display is lost.
  if (!State().active || DisplayLost()) return false;
  GdkScreen* screen = gdk_screen_get_default();
  return screen != nullptr && gdk_screen_is_composited(screen);
}

void ApplyNativeChange(WindowBase& window, WPARAM change, LPARAM value) {
  // Receiving end of the posted change; off the host thread it does nothing.
  if (OnHostThread()) ApplyChange(window, static_cast<win::WindowChange>(change), static_cast<int>(value));
}

GtkWidget* NativeChildLayer(win::HWND window) {
  // GTK widgets are touched only on the host thread.
  if (!OnHostThread()) return nullptr;
  WindowBase* base = WindowBase::FromHandle(window);
  if (base == nullptr || base->GetNativeWindow() == nullptr) return nullptr;
  return base->GetNativeWindow()->ChildLayer();
}

unsigned long NativeWindowXid(win::HWND window) {
  GtkWidget* layer = NativeChildLayer(window);
  if (layer == nullptr) return 0;
  GdkWindow* gdk_window = gtk_widget_get_window(gtk_widget_get_toplevel(layer));
  // The GTK toplevel above the child layer carries the X window; a non-X11 GdkWindow, as on
  // Wayland, gives 0.
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return 0;
  return gdk_x11_window_get_xid(gdk_window);
}

void SetClipboardText(const std::wstring& text) {
  if (OnHostThread()) {
    std::string utf8;
    for (const wchar_t wc : text) {
      char buffer[8];
      const auto c = static_cast<gunichar>(wc);
      // Invalid code points such as a lone surrogate become U+FFFD; eight bytes cover the longest
      // sequence g_unichar_to_utf8 writes.
      utf8.append(buffer, static_cast<size_t>(g_unichar_to_utf8(g_unichar_validate(c) ? c : 0xFFFD, buffer)));
    }
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(),
                           static_cast<gint>(utf8.size()));
    // Asks a clipboard manager, where one runs, to keep the text after this process ends.
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    return;
  }
  // Off the host thread or headless the text stays in this process, apart from the display's
  // clipboard.
  std::lock_guard lock(State().clipboard_mutex);
  State().local_clipboard = text;
}

std::wstring GetClipboardText() {
  if (OnHostThread()) {
    // Runs a nested loop until the owner answers; a null answer becomes an empty string in Wide.
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::wstring wide = Wide(text);
    g_free(text);
    return wide;
  }
  std::lock_guard lock(State().clipboard_mutex);
  return State().local_clipboard;
}

}  // namespace ui
