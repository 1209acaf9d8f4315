// A window that stands in for the main window (or another program's window): it records the
// WM_USER-and-up messages and WM_COPYDATA it is sent and pumps its thread's queue while a test
// waits. The page string of WM_OPEN_GAME_PAGE and the text of WM_COPYDATA are copied, as the
// sender's storage is gone once the call returns.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace test_support {

struct Received {
  win::UINT message;
  win::WPARAM wparam;
  win::LPARAM lparam;
  std::string page;    // WM_OPEN_GAME_PAGE
  std::string copied;  // WM_COPYDATA text
  win::ULONG_PTR code = 0;  // WM_COPYDATA dwData
};

// Serves the thread's queue until it is empty.
inline void PumpPending() {
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

// Serves the thread's messages (timers included) until `done` holds (true) or `timeout` has
// passed (false).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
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

class RecordingWindow {
 public:
  static constexpr std::chrono::milliseconds kPatience{10000};

  explicit RecordingWindow(const wchar_t* className = L"TestRecordingWindow") {
    win::WNDCLASSW window_class;
    window_class.lpszClassName = className;
    window_class.lpfnWndProc = [](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                  win::LPARAM lparam) -> win::LRESULT {
      auto* self = reinterpret_cast<RecordingWindow*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
      if (self == nullptr || (message < win::WM_USER && message != win::WM_COPYDATA))
        return win::DefWindowProcW(hwnd, message, wparam, lparam);
      Received got{message, wparam, lparam, {}, {}};
      if (message == foundation::WM_OPEN_GAME_PAGE && wparam != 0)
        got.page = *reinterpret_cast<const std::string*>(wparam);
      if (message == win::WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const win::COPYDATASTRUCT*>(lparam);
        if (copy->lpData != nullptr)
          got.copied = std::string(static_cast<const char*>(copy->lpData));
        got.code = copy->dwData;
      }
      {
        std::lock_guard lock(self->mutex_);
        self->received_.push_back(got);
      }
      if (self->onMessage) self->onMessage(got);
      return 1;
    };
    win::RegisterClassW(window_class);  // once per process; later calls fail harmlessly
    hwnd = win::CreateWindowExW(0, className, L"recording", 0);
    win::SetWindowLongPtrW(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
  }
  virtual ~RecordingWindow() { win::DestroyWindow(hwnd); }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience) {
    return test_support::PumpUntil(done, timeout);
  }
  bool PumpUntilMessage(win::UINT message, std::chrono::milliseconds timeout = kPatience) {
    return PumpUntil([&] { return Count(message) > 0; }, timeout);
  }
  // Serves messages for a while (nothing in particular is waited for).
  void PumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, time + kPatience);
  }

  std::vector<Received> Messages() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<win::UINT> Numbers() const {
    std::vector<win::UINT> numbers;
    for (const Received& r : Messages()) numbers.push_back(r.message);
    return numbers;
  }
  int Count(win::UINT message) const {
    int n = 0;
    for (const Received& r : Messages()) n += r.message == message ? 1 : 0;
    return n;
  }
  // The first recorded message of that number; empty when none came.
  std::optional<Received> Find(win::UINT message) const {
    for (const Received& r : Messages())
      if (r.message == message) return r;
    return std::nullopt;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    received_.clear();
  }

  win::HWND hwnd = nullptr;
  // Called on the window's thread after each recorded message, to act as a real handler would.
  std::function<void(const Received&)> onMessage;

 private:
  mutable std::mutex mutex_;
  std::vector<Received> received_;
};

}  // namespace test_support
