// The listeners' task queue starts workers only as jobs find them all busy, within its limit.
#include "tools/platform-sim/on_demand_task_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform_sim {
namespace {

// Jobs that report their start and wait until released.
class Gate {
 public:
  std::function<void()> Job() {
    return [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      ++started_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      ++finished_;
      changed_.notify_all();
    };
  }
  bool AwaitStarted(int count) { return Await([&] { return started_ >= count; }); }
  bool AwaitFinished(int count) { return Await([&] { return finished_ >= count; }); }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  int finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }

 private:
  template <typename Predicate>
  bool Await(Predicate done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), done);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int finished_ = 0;
  bool open_ = false;
};

// A worker is idle once it is back at its wait, a moment after its job's last statement.
bool AwaitAllIdle(const OnDemandTaskQueue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queue.idle_count() != queue.thread_count()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(OnDemandTaskQueue, StartsNoThreadBeforeTheFirstJob) {
  OnDemandTaskQueue queue(8);
  EXPECT_EQ(queue.thread_count(), 0u);
}

TEST(OnDemandTaskQueue, JobsInTurnShareOneWorker) {
  OnDemandTaskQueue queue(8);
  Gate gate;
  gate.Open();
  for (int i = 1; i <= 5; ++i) {
    queue.enqueue(gate.Job());
    ASSERT_TRUE(gate.AwaitFinished(i));
    ASSERT_TRUE(AwaitAllIdle(queue));
  }
  EXPECT_EQ(queue.thread_count(), 1u);
  queue.shutdown();
  EXPECT_EQ(gate.finished(), 5);
}

TEST(OnDemandTaskQueue, BusyWorkersGrowToTheLimitAndTheRestWait) {
  OnDemandTaskQueue queue(3);
  Gate gate;
  for (int i = 0; i < 5; ++i) queue.enqueue(gate.Job());
  ASSERT_TRUE(gate.AwaitStarted(3));
  EXPECT_EQ(queue.thread_count(), 3u);
  EXPECT_EQ(gate.started(), 3);  // the other two wait for a worker
  gate.Open();
  ASSERT_TRUE(gate.AwaitFinished(5));
  EXPECT_EQ(queue.thread_count(), 3u);
}

TEST(OnDemandTaskQueue, ShutdownRunsTheQueuedJobsAndJoins) {
  Gate gate;
  {
    OnDemandTaskQueue queue(1);
    for (int i = 0; i < 4; ++i) queue.enqueue(gate.Job());
    ASSERT_TRUE(gate.AwaitStarted(1));
    gate.Open();
    queue.shutdown();
    EXPECT_EQ(gate.finished(), 4);
    EXPECT_EQ(queue.thread_count(), 0u);
  }  // a second shutdown from the destructor finds nothing to join
  EXPECT_EQ(gate.finished(), 4);
}

}  // namespace
}  // namespace platform_sim
