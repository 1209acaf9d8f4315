// A program with one window on the display named by DISPLAY: it prints "shown" once the
// window is on screen, serves its loop, and when the loop ends prints "loop ended <code>"
// and returns 0 (the way a program ends in order). With "modal" after the folder, a second
// window runs modally over the first (shown and served the same way) and "modal ended"
// is printed when its run ends. With "draw", once the loop has ended the program goes on
// drawing on its window (far more than Xlib's output buffer holds) and prints "drawn". With
// "query", once the loop has ended it asks GDK and XInput for the pointer on the lost display
// (XInput's answers filled with junk first) and prints "queried mask <null|set> length <n>".
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/attribute_text.h"
#include "platform/ui/native_host.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"

namespace {

class PeerWindow : public ui::WindowImplBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"DisplayPeerWindow"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"peer.xml"; }
};

void SayShown(win::HWND hwnd, win::UINT, win::UINT_PTR id, win::DWORD) {
  win::KillTimer(hwnd, id);
  std::printf("shown\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !ui::StartNativeHost()) return 2;
  const std::string mode = argc > 2 ? argv[2] : "";
  const bool modal = mode == "modal";
  const std::filesystem::path folder = argv[1];
  std::ofstream(folder / "peer.xml") << "<Window size=\"200,120\"><Container bkcolor=\"#FF336699\"/></Window>";
  ui::PaintManager::SetResourcePath(ui::FromUtf8(folder.string()));
  PeerWindow window;
  if (window.Create(nullptr, L"peer", ui::WS_POPUP | ui::WS_VISIBLE, 0) == nullptr) return 2;
  if (modal) {
    PeerWindow box;
    if (box.Create(window.GetHWND(), L"box", ui::WS_POPUP | ui::WS_VISIBLE, 0) == nullptr) return 2;
    win::SetTimer(box.GetHWND(), 1, 300, &SayShown);
    box.ShowModal();
    std::printf("modal ended\n");
    std::fflush(stdout);
  } else {
    win::SetTimer(window.GetHWND(), 1, 300, &SayShown);
  }
  win::MSG msg;
  int got = 0;
  while ((got = win::GetMessageW(&msg, nullptr, 0, 0)) > 0) win::DispatchMessageW(&msg);
  std::printf("loop ended %d\n", got == 0 ? static_cast<int>(msg.wParam) : -1);
  std::fflush(stdout);
  if (mode == "draw") {
    // A paint that goes on after the display went: every request lands on the dead connection.
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const unsigned long xid = ui::NativeWindowXid(window.GetHWND());
    for (int i = 0; i < 20000; ++i) {
      XFillRectangle(display, xid, DefaultGC(display, DefaultScreen(display)), i % 200, 0, 1, 120);
    }
    XSync(display, False);
    std::printf("drawn\n");
    std::fflush(stdout);
  }
  if (mode == "query") {
    GdkDisplay* gdk_display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display));
    int x = 0;
    int y = 0;
    for (int i = 0; i < 50; ++i) gdk_device_get_position(pointer, nullptr, &x, &y);
    unsigned char junk[4] = {};
    XIButtonState buttons{99, junk};
    XIModifierState modifiers{1, 2, 3, 4};
    XIGroupState group{5, 6, 7, 8};
    Window root = 1;
    Window child = 1;
    double root_x = 1, root_y = 1, win_x = 1, win_y = 1;
    XIQueryPointer(gdk_x11_display_get_xdisplay(gdk_display), 2, ui::NativeWindowXid(window.GetHWND()), &root,
                   &child, &root_x, &root_y, &win_x, &win_y, &buttons, &modifiers, &group);
    std::printf("queried mask %s length %d\n", buttons.mask == nullptr ? "null" : "set", buttons.mask_len);
    std::fflush(stdout);
  }
  return 0;
}
