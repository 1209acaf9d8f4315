// Helpers for the window-message tests: a scoped window class, a window on its own thread
// with a message loop, and a thread-safe record of what procedures saw.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace win_test {

class ScopedClass {
 public:
  ScopedClass(std::wstring name, win::WNDPROC proc, win::UINT style = 0)
      : name_(std::move(name)) {
    win::WNDCLASSW wc;
    wc.style = style;
    wc.lpfnWndProc = std::move(proc);
    wc.lpszClassName = name_.c_str();
    EXPECT_NE(win::RegisterClassW(wc), 0);
  }
  ~ScopedClass() { win::UnregisterClassW(name_.c_str()); }
  const wchar_t* name() const { return name_.c_str(); }

 private:
  std::wstring name_;
};

// A window created on its own thread, which runs GetMessageW/DispatchMessageW until
// WM_QUIT. The thread (and so its windows) ends with the object.
class WindowThread {
 public:
  explicit WindowThread(const wchar_t* class_name, const wchar_t* title = L"") {
    std::promise<std::pair<win::HWND, win::DWORD>> ready;
    auto started = ready.get_future();
    thread_ = std::thread([&ready, cls = std::wstring(class_name), name = std::wstring(title)] {
      win::HWND hwnd = win::CreateWindowExW(0, cls.c_str(), name.c_str(), 0);
      ready.set_value({hwnd, win::GetCurrentThreadId()});
      win::MSG msg;
      while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) win::DispatchMessageW(&msg);
    });
    std::tie(hwnd_, thread_id_) = started.get();
  }
  ~WindowThread() { Stop(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  void Stop() {
    if (!thread_.joinable()) return;
    win::PostThreadMessageW(thread_id_, win::WM_QUIT, 0, 0);
    thread_.join();
  }
  win::HWND hwnd() const { return hwnd_; }
  win::DWORD thread_id() const { return thread_id_; }

 private:
  std::thread thread_;
  win::HWND hwnd_ = nullptr;
  win::DWORD thread_id_ = 0;
};

template <typename T>
class Record {
 public:
  void Add(T value) {
    std::lock_guard lock(mutex_);
    values_.push_back(std::move(value));
  }
  std::vector<T> Get() const {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> values_;
};

}  // namespace win_test
