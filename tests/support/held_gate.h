// A gate a thread stops at until the test lets it through: holds a handler "busy" for as
// long as the test needs, so the test checks what happens meanwhile by order, not by time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace test_support {

class HeldGate {
 public:
  // Stops the calling thread until Release(), or until `cap` passes (so a faulty test
  // ends instead of hanging). True when released by the test.
  bool Pass(std::chrono::milliseconds cap = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    const bool released = changed_.wait_for(lock, cap, [this] { return released_; });
    ++passed_;
    changed_.notify_all();
    return released;
  }

  // Waits until a thread stands at the gate (60 s at most).
  bool WaitEntered(int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_ >= count; });
  }

  // True while a thread stands at the gate.
  bool Holding() const {
    std::lock_guard lock(mutex_);
    return entered_ > passed_;
  }

  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  int passed_ = 0;
  bool released_ = false;
};

}  // namespace test_support
