#include "platform/ui/display_loss.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <glog/logging.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/win/message_queue.h"

// Last: it defines macros (min, max, ...) that the headers above must not see.
#include <X11/Xlibint.h>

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

// Xlib goes on taking requests on a dead connection once the exit handler returns, but it
// never empties its output buffer again, and while XCB holds the socket (GLX, a flush under
// way) the buffer has no room at all: the next request that needs room gets a null pointer
// (XCopyArea from a paint, a window's destruction). So from the loss on every request is
// dropped: after each request function the buffer is emptied and left without room, which
// sends the next request's flush back to the exit handler, where the buffer gets its room.
int DropRequests(Display* display) {
  display->bufptr = display->buffer;
  display->bufmax = display->buffer;
  return 0;
}

// Called by Xlib instead of exit(), the first time with the display lost and then on every
// flush: the connection is dead from here on, so the loop can end and the windows go down.
void OnIoErrorExit(Display* display, void* buffer_size) {
  display->bufptr = display->buffer;
  display->bufmax = display->buffer + reinterpret_cast<std::intptr_t>(buffer_size);
  if (lost.exchange(true)) return;
  XSetAfterFunction(display, &DropRequests);
  const char* name = DisplayString(display);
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
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // A flush takes the socket back from XCB: the output buffer then shows its whole size.
  XFlush(xdisplay);
  const std::intptr_t flushed_size = xdisplay->bufmax - xdisplay->buffer;
  const std::intptr_t buffer_size = flushed_size > BUFSIZE ? flushed_size : BUFSIZE;
  XSetIOErrorHandler(&OnIoError);
  XSetIOErrorExitHandler(xdisplay, &OnIoErrorExit, reinterpret_cast<void*>(buffer_size));
  XSetErrorHandler(&OnProtocolError);
}

bool DisplayLost() { return lost; }

}  // namespace ui

// GDK's pointer query (behind gdk_window_get_device_position and gdk_device_get_position)
// reads and frees the button mask that XIQueryPointer hands back, also when the query failed
// and filled nothing in, as every query does once the display is lost: it freed whatever its
// stack held there. This definition, found before libXi's, clears every answer first and
// then asks libXi's.
extern "C" Bool XIQueryPointer(Display* display, int device, Window window, Window* root, Window* child,
                               double* root_x, double* root_y, double* win_x, double* win_y,
                               XIButtonState* buttons, XIModifierState* modifiers, XIGroupState* group) {
  using Query = Bool (*)(Display*, int, Window, Window*, Window*, double*, double*, double*, double*,
                         XIButtonState*, XIModifierState*, XIGroupState*);
  static const Query libxi_query = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryPointer"));
  if (root != nullptr) *root = 0;
  if (child != nullptr) *child = 0;
  for (double* coordinate : {root_x, root_y, win_x, win_y}) {
    if (coordinate != nullptr) *coordinate = 0;
  }
  if (buttons != nullptr) *buttons = {};
  if (modifiers != nullptr) *modifiers = {};
  if (group != nullptr) *group = {};
  if (libxi_query == nullptr) return False;
  return libxi_query(display, device, window, root, child, root_x, root_y, win_x, win_y, buttons, modifiers,
                     group);
}
