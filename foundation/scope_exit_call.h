// Calls a clean-up function with fixed arguments when the guard leaves scope, unless
// dismissed. Exceptions from the clean-up are swallowed.
#pragma once

#include <tuple>
#include <utility>

namespace foundation {

template <typename Function, typename... Args>
class ScopeExitCall {
 public:
  explicit ScopeExitCall(Function function, Args... args)
      : function_(std::move(function)), args_(std::move(args)...) {}
  ~ScopeExitCall() {
    if (dismissed_) return;
    try {
      std::apply(function_, args_);
    } catch (...) {
    }
  }
  ScopeExitCall(const ScopeExitCall&) = delete;
  ScopeExitCall& operator=(const ScopeExitCall&) = delete;

  void Dismiss() { dismissed_ = true; }

 private:
  bool dismissed_ = false;
  Function function_;
  std::tuple<Args...> args_;
};

}  // namespace foundation
