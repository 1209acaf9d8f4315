// The download starts' queue: work of other keys does not wait for a held one, one key's
// work runs in order and alone, at most the limit run at once, and the exit drops what is
// left within its time.
#include "games/task_start_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/wait_until.h"

namespace games {
namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

// A gate the test opens; work held at it waits (bounded, so a failed test still ends).
class Gate {
 public:
  void Open() { open_ = true; }
  void Wait() const { WaitUntil([&] { return open_.load(); }, 30s, 2ms); }

 private:
  std::atomic<bool> open_{false};
};

TEST(TaskStartQueue, WorkOfOtherKeysDoesNotWaitForAHeldOne) {
  TaskStartQueue queue;
  Gate gate;
  std::atomic<bool> heldDone{false}, otherDone{false};
  queue.Post("g_1", [&] {
    gate.Wait();
    heldDone = true;
  });
  queue.Post("g_2", [&] { otherDone = true; });
  EXPECT_TRUE(WaitUntil([&] { return otherDone.load(); }, 10s));
  EXPECT_FALSE(heldDone);
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return heldDone.load(); }, 10s));
}

TEST(TaskStartQueue, OneKeysWorkRunsInOrderAndNeverTwoAtOnce) {
  TaskStartQueue queue;
  Gate gate;
  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<int> inside{0}, mostInside{0};
  auto step = [&](std::string name) {
    return [&, name] {
      const int now = ++inside;
      int most = mostInside.load();
      while (now > most && !mostInside.compare_exchange_weak(most, now)) {
      }
      if (name == "first") gate.Wait();
      {
        std::lock_guard lock(mutex);
        order.push_back(name);
      }
      --inside;
    };
  };
  for (const char* name : {"first", "second", "third"}) queue.Post("queued tasks", step(name));
  // While the first is held, the queue has free threads: work of another key runs through
  // them, and still none of them takes the held key's next work.
  ASSERT_TRUE(WaitUntil([&] { return inside.load() == 1; }, 10s));
  for (int i = 0; i < 8; ++i) {
    std::atomic<bool> otherDone{false};
    queue.Post("other " + std::to_string(i), [&] { otherDone = true; });
    ASSERT_TRUE(WaitUntil([&] { return otherDone.load(); }, 10s));
  }
  EXPECT_EQ(inside.load(), 1);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return order.size() == 3;
  }, 10s));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(mostInside.load(), 1);
}

TEST(TaskStartQueue, AtMostTheLimitRunsAtOnce) {
  TaskStartQueue queue(2);
  Gate gate;
  std::atomic<int> entered{0}, done{0};
  for (int i = 0; i < 3; ++i) {
    queue.Post("g_" + std::to_string(i), [&] {
      ++entered;
      gate.Wait();
      ++done;
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return entered.load() == 2; }, 10s));
  EXPECT_FALSE(WaitUntil([&] { return entered.load() > 2; }, 200ms));
  gate.Open();
  EXPECT_TRUE(WaitUntil([&] { return done.load() == 3; }, 10s));
}

TEST(TaskStartQueue, DrainGivesUpAfterItsLimitAndDropsWhatIsLeft) {
  auto queue = std::make_unique<TaskStartQueue>();
  auto gate = std::make_shared<Gate>();
  auto ranLater = std::make_shared<std::atomic<bool>>(false);
  queue->Post("g_1", [gate] { gate->Wait(); });
  queue->Post("g_1", [ranLater] { *ranLater = true; });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(queue->Drain(100ms), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(queue->Post("g_2", [] {}));
  queue.reset();
  gate->Open();  // the start still running ends on its thread; what was left never runs
  EXPECT_FALSE(WaitUntil([&] { return ranLater->load(); }, 300ms));
}

}  // namespace
}  // namespace games
