// A shell that records what it is asked to open, installed as the process-wide shell for the
// lifetime of a ScopedRecordingShell.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/shell.h"

namespace test_support {

// Records each target in call order and answers with the result SetResult chose, true by default;
// lock_ guards both, so Opened may be read while other threads open.
class RecordingShell : public win::Shell {
 public:
  bool Open(const std::wstring& target) override {
    std::lock_guard lock(lock_);
    opened_.push_back(target);
    return succeed_;
  }
  std::vector<std::wstring> Opened() const {
    std::lock_guard lock(lock_);
    return opened_;
  }
  void SetResult(bool succeed) {
    std::lock_guard lock(lock_);
    succeed_ = succeed;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::wstring> opened_;
  bool succeed_ = true;
};

class ScopedRecordingShell {
 public:
  // shell_ is declared before previous_, so it is built first and handed to SetShell, whose return
  // is the former shell restored by the destructor.
  ScopedRecordingShell() : shell_(std::make_shared<RecordingShell>()), previous_(win::SetShell(shell_)) {}
  ~ScopedRecordingShell() { win::SetShell(previous_); }
  ScopedRecordingShell(const ScopedRecordingShell&) = delete;
  ScopedRecordingShell& operator=(const ScopedRecordingShell&) = delete;
  // Access to the recording shell while it stays installed.
  RecordingShell& operator*() const { return *shell_; }
  RecordingShell* operator->() const { return shell_.get(); }

 private:
  std::shared_ptr<RecordingShell> shell_;
  std::shared_ptr<win::Shell> previous_;
};

}  // namespace test_support
