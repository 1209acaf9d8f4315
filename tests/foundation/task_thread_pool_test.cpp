/*
 * Drives the task pool, a single work_thread and the process-wide pool accessors with real
 * threads. Gate holds tasks until the test opens it, and Recorder logs the thread each task ran on
 * and lets the test wait for a count. AwaitIdle polls until the pool's three queues are empty.
 * Tests dispatch tasks, keep threads busy at the gate to read queue lengths, and call StopAll
 * before the pool goes. The process-wide tests must create before posting and stop before
 * destroying.
 */
#include "foundation/task_thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <thread>
#include <set>

#include "tests/support/wait_until.h"

namespace {
using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(lock_);
      open_ = true;
    }
    // Notifying after the lock is released lets woken waiters take it at once; open_ stays set, so
    // later Pass calls return straight away.
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock lock(lock_);
    // The predicate guards against spurious wake-ups and covers a Pass that starts after Open.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Thread ids that tasks ran on, in order.
class Recorder {
 public:
  std::function<void()> Task(Gate* gate = nullptr) {
    return [this, gate] {
      if (gate != nullptr) gate->Pass();
      std::lock_guard lock(lock_);
      ids_.push_back(std::this_thread::get_id());
      // Wakes AwaitCount so it re-checks the size.
      changed_.notify_all();
    };
  }
  bool AwaitCount(size_t count) {
    std::unique_lock lock(lock_);
    // Gives false if the count is not reached within 60 s, so the tests fail instead of hanging.
    return changed_.wait_for(lock, 60s, [&] { return ids_.size() >= count; });
  }
  std::vector<std::thread::id> Ids() {
    std::lock_guard lock(lock_);
    return ids_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::thread::id> ids_;
};

bool AwaitIdle(foundation::TaskThreadPool& pool) {
  // QueueLengths lists one length per queue, and this pool has three.
  return test_support::WaitUntil([&] { return pool.QueueLengths() == std::vector<size_t>{0, 0, 0}; }, 60s, 1ms);
}

TEST(TaskThreadPool, TasksThatFinishInTurnAllRunOnTheFirstThread) {
  foundation::TaskThreadPool pool;
  Recorder recorder;
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(pool.Dispatch(recorder.Task()));
    ASSERT_TRUE(recorder.AwaitCount(i));
    // Waiting for idle before the next dispatch empties every queue again, so the tie goes to the
    // first queue each time.
    ASSERT_TRUE(AwaitIdle(pool));
  }
  const auto ids = recorder.Ids();
  EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 1u);
  pool.StopAll();
}

TEST(TaskThreadPool, BusyThreadsSpreadTasksToTheShortestQueue) {
  foundation::TaskThreadPool pool;
  Gate gate;
  Recorder recorder;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.Dispatch(recorder.Task(&gate)));
  // Held at the gate, the three tasks give one per queue.
  EXPECT_EQ(pool.QueueLengths(), (std::vector<size_t>{1, 1, 1}));
  // Equal queues: the first wins, then the next shortest.
  ASSERT_TRUE(pool.Dispatch(recorder.Task(&gate)));
  ASSERT_TRUE(pool.Dispatch(recorder.Task(&gate)));
  // The fourth task ties at length 1 and goes to the first queue; the fifth finds {2,1,1}, and the
  // tie between the last two goes to the second, giving {2,2,1}.
  EXPECT_EQ(pool.QueueLengths(), (std::vector<size_t>{2, 2, 1}));
  gate.Open();
  ASSERT_TRUE(recorder.AwaitCount(5));
  const auto ids = recorder.Ids();
  // Five tasks over three queues ran on three distinct threads.
  EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 3u);
  pool.StopAll();
}

TEST(TaskThreadPool, StopAllWaitsForTheRunningTaskAndDropsTheQueuedOnes) {
  foundation::TaskThreadPool pool;
  Gate gate;
  std::atomic<int> long_started{0};
  std::atomic<int> long_done{0};
  std::atomic<int> queued_ran{0};
  for (int i = 0; i < 3; ++i) {
    pool.Dispatch([&] {
      ++long_started;
      gate.Pass();
      std::this_thread::sleep_for(50ms);
      ++long_done;
    });
  }
  for (int i = 0; i < 6; ++i) pool.Dispatch([&] { ++queued_ran; });
  // Each long task holds one thread at the gate, so all three threads are busy and the six short
  // tasks wait in the queues.
  ASSERT_TRUE(test_support::WaitUntil([&] { return long_started == 3; }, 60s, 1ms));
  // The running tasks end once the stop has begun: the pool refuses a task.
  std::atomic<int> probes_ran{0};
  auto opener = std::async(std::launch::async, [&] {
    // Dispatch turns false once StopAll has begun, which signals that the long tasks can be
    // released; a probe accepted earlier is queued and dropped like the others.
    test_support::WaitUntil([&] { return !pool.Dispatch([&] { ++probes_ran; }); }, 60s, 1ms);
    gate.Open();
  });
  pool.StopAll();
  // StopAll returned only after all three long tasks finished their sleep.
  EXPECT_EQ(long_done, 3);
  EXPECT_EQ(queued_ran, 0);
  EXPECT_EQ(probes_ran, 0);
  EXPECT_FALSE(pool.Dispatch([&] { ++queued_ran; }));
  // The pause would let any task accepted after the stop run before the count is read.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(queued_ran, 0);
}

TEST(WorkThread, RunsItsTasksInOrderAndNeverMissesAWakeUp) {
  foundation::work_thread thread;
  std::vector<int> order;
  std::mutex lock;
  for (int i = 0; i < 2000; ++i) {
    std::promise<void> done;
    auto finished = done.get_future();
    // Each post finds the worker finishing the last task or about to wait.
    ASSERT_GE(thread.Post([&, i] {
      {
        std::lock_guard guard(lock);
        order.push_back(i);
      }
      done.set_value();
    }), 1u);
    // A lost wake-up would leave the task unrun and fail here after 60 s, naming its number.
    ASSERT_EQ(finished.wait_for(60s), std::future_status::ready) << "task " << i;
  }
  EXPECT_EQ(order.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // Post refuses an empty function and returns 0.
  EXPECT_EQ(thread.Post(nullptr), 0u);
}

TEST(WorkThread, FirstPostsFromTwoThreadsStartOneThread) {
  for (int round = 0; round < 100; ++round) {
    auto thread = std::make_unique<foundation::work_thread>();
    Recorder recorder;
    // The barrier releases both posters together so their first posts race to start the worker.
    std::barrier start(2);
    auto poster = [&] {
      start.arrive_and_wait();
      thread->Post(recorder.Task());
    };
    std::thread a(poster), b(poster);
    a.join();
    b.join();
    ASSERT_TRUE(recorder.AwaitCount(2));
    const auto ids = recorder.Ids();
    // Equal ids show that both posts ran on a single worker thread.
    ASSERT_EQ(ids[0], ids[1]) << "round " << round;
    // Destroying the thread each round makes every round start with a worker that has not run yet.
    thread.reset();
  }
}

TEST(WorkThread, DestroyedWithoutStopDoesNotHang) {
  Recorder recorder;
  {
    foundation::work_thread thread;
    thread.Post(recorder.Task());
    ASSERT_TRUE(recorder.AwaitCount(1));
  }
  foundation::work_thread never_started;
  // Stop on a thread that never ran must return, and afterwards Post refuses work with 0.
  never_started.Stop();
  EXPECT_EQ(never_started.Post(recorder.Task()), 0u);
}

TEST(ProcessWidePool, PostsOnlyBetweenCreateAndDestroy) {
  Recorder recorder;
  EXPECT_EQ(foundation::GetTaskThreadPool(), nullptr);
  EXPECT_FALSE(foundation::PostTask(recorder.Task()));
  foundation::TaskThreadPool* pool = foundation::CreateTaskThreadPool();
  ASSERT_NE(pool, nullptr);
  // A second create returns the same pool instead of making another.
  EXPECT_EQ(foundation::CreateTaskThreadPool(), pool);
  EXPECT_TRUE(foundation::PostTask(recorder.Task()));
  ASSERT_TRUE(recorder.AwaitCount(1));
  foundation::GetTaskThreadPool()->StopAll();
  // After StopAll the pool still exists but refuses posts.
  EXPECT_FALSE(foundation::PostTask(recorder.Task()));
  foundation::DestroyTaskThreadPool();
  EXPECT_EQ(foundation::GetTaskThreadPool(), nullptr);
  EXPECT_FALSE(foundation::PostTask(recorder.Task()));
  foundation::DestroyTaskThreadPool();  // a second time does nothing
  std::this_thread::sleep_for(20ms);
  // Only the one post made between create and stop ran.
  EXPECT_EQ(recorder.Ids().size(), 1u);
}

TEST(ProcessWidePool, PostsRacingTheDestructionAreDroppedSafely) {
  foundation::CreateTaskThreadPool();
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0};
  std::atomic<int> accepted{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < 3; ++i) {
    posters.emplace_back([&] {
      while (!stop) {
        // Tasks post again from the pool's own threads as well.
        if (foundation::PostTask([&] {
              ++ran;
              // A running task posts again, so posts also come from pool threads while the pool
              // stops and is destroyed.
              foundation::PostTask([&] { ++ran; });
            }))
          ++accepted;
      }
    });
  }
  // The destruction comes once the pool runs the posts (a loaded machine may take a while).
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (ran == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Stop and destroy run while the three posters keep calling PostTask, so posts race both steps.
  foundation::GetTaskThreadPool()->StopAll();
  foundation::DestroyTaskThreadPool();
  // The posters keep running briefly after destruction, so they also post into the destroyed
  // state.
  std::this_thread::sleep_for(10ms);
  stop = true;
  for (auto& poster : posters) poster.join();
  EXPECT_GT(accepted, 0);
  EXPECT_GT(ran, 0);
  EXPECT_FALSE(foundation::PostTask([] {}));
}

}  // namespace
