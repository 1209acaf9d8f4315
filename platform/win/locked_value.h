// A value that any thread may read or replace; each read returns a whole copy.
#pragma once

#include <mutex>

namespace win {

template <typename Value>
class LockedValue {
 public:
  LockedValue() = default;
  LockedValue(const LockedValue&) = delete;
  LockedValue& operator=(const LockedValue&) = delete;

  Value Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void Set(const Value& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }

 private:
  mutable std::mutex mutex_;
  Value value_{};
};

}  // namespace win
