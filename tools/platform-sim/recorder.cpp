/*
 * Keeps requests in one vector under one mutex. Add appends a request, wakes WaitForCount waiters
 * through the condition variable, then calls the listener it copied while locked.
 */
#include "tools/platform-sim/recorder.h"

namespace platform_sim {

void Recorder::Add(RecordedRequest request) {
  std::function<void(const RecordedRequest&)> listener;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // The listener is copied under the lock and called after the lock is released, so a listener
    // that calls All or Add does not deadlock on the non-recursive mutex.
    listener = listener_;
  }
  changed_.notify_all();
  if (listener) listener(request);
}

std::vector<RecordedRequest> Recorder::All() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void Recorder::Clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool Recorder::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any wait, so a count already reached, or a count of 0, returns
  // true at once.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void Recorder::SetListener(std::function<void(const RecordedRequest&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

}  // namespace platform_sim
