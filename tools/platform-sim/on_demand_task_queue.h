// The HTTP library's task queue for a listener: a worker thread starts only when a connection
// finds every started one busy, up to a limit. A simulator has fifteen listeners, most of
// them idle in any one run; a pool of fixed size would start all their threads at once.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform_sim {

class OnDemandTaskQueue : public httplib::TaskQueue {
 public:
  explicit OnDemandTaskQueue(std::size_t max_threads);
  ~OnDemandTaskQueue() override;
  OnDemandTaskQueue(const OnDemandTaskQueue&) = delete;
  OnDemandTaskQueue& operator=(const OnDemandTaskQueue&) = delete;

  // Runs `job` on an idle worker, a new one while fewer than the limit run, else on the
  // first worker that gets free.
  void enqueue(std::function<void()> job) override;
  // Runs the queued jobs to their end, then joins every worker.
  void shutdown() override;

  std::size_t thread_count() const;
  // Workers waiting for a job.
  std::size_t idle_count() const;

 private:
  void Work();

  const std::size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool shutting_down_ = false;
};

}  // namespace platform_sim
