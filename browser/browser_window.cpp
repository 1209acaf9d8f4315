/*
 * Creates the message-layer child window of a page view and sends its messages to the view's
 * ClientHandler. The handler pointer sits in the window's user data from creation until WM_DESTROY
 * clears it.
 */
#include "browser/browser_window.h"

#include "browser/client_handler.h"
#include "platform/win/window_manager.h"

namespace browser {
namespace {

constexpr wchar_t kBrowserWindowClass[] = L"ParvoloPageViewWindow";

win::LRESULT BrowserWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Null before creation stores it and after WM_DESTROY clears it, so every case checks it.
  auto* handler = reinterpret_cast<ClientHandler*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
  switch (message) {
    case win::WM_SHOWWINDOW:
      if (handler && handler->View()) handler->View()->SetVisible(wparam != 0);
      return 0;
    case kShowBrowserWindowMessage:
      win::ShowWindow(hwnd, win::SW_SHOW);
      return 0;
    case win::WM_DESTROY:
      if (handler) handler->OnBrowserWindowDestroyed();
      // Cleared so later messages to this window reach no handler that may already be gone.
      win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, 0);
      return 0;
    default:
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

win::HWND CreateBrowserWindow(win::HWND parent, ClientHandler* handler) {
  // Registered once per process on the first call; a failed registration is not retried.
  static const bool registered = [] {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = kBrowserWindowClass;
    window_class.lpfnWndProc = BrowserWindowProc;
    return win::RegisterClassW(window_class) != 0;
  }();
  (void)registered;
  win::HWND hwnd = win::CreateWindowExW(0, kBrowserWindowClass, L"", 0, parent);
  if (!hwnd) return nullptr;
  win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(handler));
  win::ShowWindow(hwnd, win::SW_SHOW);
  return hwnd;
}

}  // namespace browser
