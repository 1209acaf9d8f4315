/*
 * Hands heap copies of addresses to a receiver window through a hidden window of its own. Post
 * wraps receiver, message, wParam and string in a Delivery and posts its pointer to the hidden
 * window as kDeliver. When that message is dispatched, CourierProc sends the receiver its message
 * with the string as lParam. Deliveries still queued when the hidden window is destroyed are
 * deleted by DropWaiting.
 */
#include "browser/address_courier.h"

#include <glog/logging.h>

#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace browser {
namespace {

constexpr wchar_t kCourierClass[] = L"ParvoloAddressCourier";
// wParam: the receiver's message's wParam; lParam: a Delivery.
constexpr win::UINT kDeliver = win::WM_USER + 1;

struct Delivery {
  win::HWND receiver;
  win::UINT message;
  win::WPARAM wparam;
  // May be null; release then passes 0 as lParam.
  std::unique_ptr<std::string> address;
};

void Deliver(std::unique_ptr<Delivery> delivery) {
  // When the receiver is gone, the unique_ptr frees the Delivery and its string on return.
  if (!win::IsWindow(delivery->receiver)) {
    LOG(INFO) << "page address dropped: its window is gone";
    return;
  }
  // The receiver takes the copy over.
  win::SendMessageW(delivery->receiver, delivery->message, delivery->wparam,
                    reinterpret_cast<win::LPARAM>(delivery->address.release()));
}

// Frees the deliveries still waiting in the courier window's queue.
void DropWaiting(win::HWND window) {
  win::MSG msg;
  bool quit = false;
  int quit_code = 0;
  // PeekMessage also returns WM_QUIT whatever the filter, hence the check.
  while (win::PeekMessageW(&msg, window, kDeliver, kDeliver, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
    } else if (msg.hwnd == window) {
      delete reinterpret_cast<Delivery*>(msg.lParam);
    }
  }
  // A quit taken on the way stays for the loop it was meant for.
  if (quit) win::PostQuitMessage(quit_code);
}

win::LRESULT CourierProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case kDeliver:
      Deliver(std::unique_ptr<Delivery>(reinterpret_cast<Delivery*>(lparam)));
      return 0;
    case win::WM_DESTROY:
      DropWaiting(hwnd);
      return 0;
    default:
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

AddressCourier::AddressCourier() {
  // The static runs registration once per process; if it fails, CreateWindowExW fails and window_
  // stays null.
  static const bool registered = [] {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = kCourierClass;
    window_class.lpfnWndProc = CourierProc;
    return win::RegisterClassW(window_class) != 0;
  }();
  (void)registered;
  window_ = win::CreateWindowExW(0, kCourierClass, L"", 0);
  if (!window_) LOG(WARNING) << "page address courier: no window";
}

AddressCourier::~AddressCourier() {
  if (window_) win::DestroyWindow(window_);
}

bool AddressCourier::Post(win::HWND receiver, win::UINT message, win::WPARAM wparam,
                          std::unique_ptr<std::string> address) {
  // The address unique_ptr is destroyed on every false return, freeing the copy.
  if (!window_ || !win::IsWindow(receiver)) return false;
  auto delivery = std::make_unique<Delivery>(Delivery{receiver, message, wparam, std::move(address)});
  if (!win::PostMessageW(window_, kDeliver, wparam, reinterpret_cast<win::LPARAM>(delivery.get()))) return false;
  // Released only after a successful post; if the post fails, delivery frees it on return.
  delivery.release();  // the courier window's now
  return true;
}

}  // namespace browser
