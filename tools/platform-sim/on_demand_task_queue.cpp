/*
 * Grows a pool of worker threads only as jobs outnumber the idle workers, up to max_threads_, and
 * keeps the workers until shutdown. enqueue and Work share one mutex over the job deque, the
 * thread list, the idle count and the stop flag. Work counts itself idle while it waits on wake_.
 */
#include "tools/platform-sim/on_demand_task_queue.h"

#include <utility>

namespace platform_sim {

// A limit of 0 is raised to 1, so a queued job always has a worker.
OnDemandTaskQueue::OnDemandTaskQueue(std::size_t max_threads)
    : max_threads_(max_threads == 0 ? 1 : max_threads) {}

OnDemandTaskQueue::~OnDemandTaskQueue() { shutdown(); }

void OnDemandTaskQueue::enqueue(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  // Every queued job that no idle worker will take gets a worker of its own, within the limit.
  if (jobs_.size() > idle_ && threads_.size() < max_threads_)
    threads_.emplace_back([this] { Work(); });
  else
    wake_.notify_one();
}

void OnDemandTaskQueue::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutting_down_ = true;
    // The swap leaves threads_ empty, so a second call, such as the destructor's after an explicit
    // shutdown, joins nothing. Workers leave only once the queue is empty.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

std::size_t OnDemandTaskQueue::thread_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

std::size_t OnDemandTaskQueue::idle_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_;
}

void OnDemandTaskQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return !jobs_.empty() || shutting_down_; });
    --idle_;
    if (jobs_.empty()) return;  // shutting down with nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace platform_sim
