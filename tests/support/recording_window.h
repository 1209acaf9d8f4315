// A window that stands in for the main window: it records the WM_USER-and-up messages it
// is sent and pumps its thread's queue while a test waits.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace test_support {

class RecordingWindow {
 public:
  struct Sent {
    win::UINT message;
    win::WPARAM wparam;
    win::LPARAM lparam;
  };

  RecordingWindow() {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = kClassName;
    window_class.lpfnWndProc = [](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam) -> win::LRESULT {
      auto* self = reinterpret_cast<RecordingWindow*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
      if (self != nullptr && message >= win::WM_USER) {
        self->sent.push_back({message, wparam, lparam});
        return 0;
      }
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
    };
    win::RegisterClassW(window_class);  // once per process; later calls fail harmlessly
    hwnd = win::CreateWindowExW(0, kClassName, L"recording", 0);
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  }
  ~RecordingWindow() { win::DestroyWindow(hwnd); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  // Serves messages until `done` holds (true) or `timeout` has passed (false).
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      win::MSG msg;
      if (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessageW(&msg);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The first recorded message of that number; nullptr when none came.
  const Sent* Find(win::UINT message) const {
    for (const Sent& s : sent)
      if (s.message == message) return &s;
    return nullptr;
  }
  bool PumpUntilMessage(win::UINT message, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return Find(message) != nullptr; }, timeout);
  }

  win::HWND hwnd = nullptr;
  std::vector<Sent> sent;

 private:
  static constexpr const wchar_t* kClassName = L"TestRecordingWindow";
};

}  // namespace test_support
