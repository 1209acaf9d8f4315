#include "platform/ui/display_loss.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glog/logging.h>

#include <atomic>
#include <string>

#include "platform/win/message_queue.h"

namespace ui {
namespace {

std::atomic<win::DWORD> watched_thread{0};
std::atomic<bool> lost{false};

int OnIoError(Display*) { return 0; }  // the exit handler below decides

// A protocol error outside GDK's own traps (a window gone, a bad value) is logged and the
// program goes on; GDK's handler, which ends the process, serves only while a trap of its own
// is open (it puts this one back when the trap ends).
int OnProtocolError(Display* display, XErrorEvent* event) {
  char text[128] = {};
  XGetErrorText(display, event->error_code, text, sizeof(text) - 1);
  LOG(WARNING) << "X protocol error (ignored): " << text << "; request "
               << static_cast<int>(event->request_code) << "." << static_cast<int>(event->minor_code)
               << ", resource 0x" << std::hex << event->resourceid;
  return 0;
}

// Called by Xlib instead of exit(): the connection is dead from here on and Xlib answers
// every further call on it without blocking, so the loop can end and the windows go down.
void OnIoErrorExit(Display* display, void*) {
  if (lost.exchange(true)) return;
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  LOG(ERROR) << "the display " << (name != nullptr ? name : "") << " was lost (the X server "
             << "ended or the connection broke): the program ends";
  google::FlushLogFiles(google::GLOG_ERROR);
  win::PostThreadMessageW(watched_thread, win::WM_QUIT, kDisplayLostQuitCode, 0);
}

}  // namespace

void WatchDisplayLoss(win::DWORD host_thread) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  watched_thread = host_thread;
  XSetIOErrorHandler(&OnIoError);
  XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), &OnIoErrorExit, nullptr);
  XSetErrorHandler(&OnProtocolError);
}

bool DisplayLost() { return lost; }

}  // namespace ui
