// Runs a clean-up function when it leaves scope, unless dismissed.
#pragma once

#include <functional>
#include <utility>

namespace foundation {

class ScopeGuard {
 public:
  explicit ScopeGuard(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {}
  ~ScopeGuard() {
    if (!dismissed_ && cleanup_) cleanup_();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  void Dismiss() { dismissed_ = true; }

 private:
  std::function<void()> cleanup_;
  bool dismissed_ = false;
};

}  // namespace foundation
