// Every request the simulator received, in arrival order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "tools/platform-sim/recorded_request.h"

namespace platform_sim {

class Recorder {
 public:
  void Add(RecordedRequest request);
  std::vector<RecordedRequest> All() const;
  void Clear();
  // Waits until at least count requests are recorded; false on time-out.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;
  // Called (outside the lock) with each request as it is recorded.
  void SetListener(std::function<void(const RecordedRequest&)> listener);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::function<void(const RecordedRequest&)> listener_;
};

}  // namespace platform_sim
