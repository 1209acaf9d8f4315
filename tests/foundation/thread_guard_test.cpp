// An exception escaping a worker's work is caught at the thread's top: the process goes on,
// the thread serves its next work, and the log has one line naming the thread.
#include "foundation/thread_guard.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/detached_thread.h"
#include "foundation/run_process.h"
#include "foundation/task_thread_pool.h"
#include "tests/support/wait_until.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

class LogLines : public google::LogSink {
 public:
  LogLines() { google::AddLogSink(this); }
  ~LogLines() override { google::RemoveLogSink(this); }
  void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
            const char* message, size_t length) override {
    std::lock_guard lock(mutex_);
    if (severity >= google::GLOG_ERROR) lines_.emplace_back(message, length);
  }
  bool Has(const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(ThreadGuard, AThrowingWorkerIsLoggedAndItsThreadGoesOn) {
  LogLines log;
  const struct {
    const char* what;
    std::function<void(std::function<void()>)> start;  // runs the work on the worker thread
    std::string line;
  } cases[] = {
      {"task pool",
       [](std::function<void()> work) {
         static TaskThreadPool pool;
         pool.Dispatch(std::move(work));
       },
       "task pool: an exception ended its work and was caught: thrown by task pool"},
      {"process waiter",
       [](std::function<void()> work) { ASSERT_TRUE(RunProcessAsync(L"true.exe", L"", L"", false, work)); },
       "process waiter: an exception ended its work and was caught: thrown by process waiter"},
      {"detached thread", [](std::function<void()> work) { StartDetached("detached thread", std::move(work)); },
       "detached thread: an exception ended its work and was caught: thrown by detached thread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<int> after{0};
    c.start([what = std::string(c.what)] { throw std::runtime_error("thrown by " + what); });
    EXPECT_TRUE(test_support::WaitUntil([&] { return log.Has(c.line); }, 60s));
    // The thread (or another of its kind) takes further work.
    c.start([&] { ++after; });
    EXPECT_TRUE(test_support::WaitUntil([&] { return after == 1; }, 60s));
  }
}

TEST(ThreadGuard, AnExceptionOfAnyTypeIsCaught) {
  LogLines log;
  EXPECT_FALSE(RunCaught("worker", [] { throw 42; }));
  EXPECT_TRUE(log.Has("worker: an exception of unknown type ended its work and was caught"));
  EXPECT_TRUE(RunCaught("worker", [] {}));
}

// Detached threads are counted until their work, and what it held, is gone: the exit waits
// for them (bounded), so they never outlive the libraries they use.
TEST(DetachedThreads, AreWaitedForUntilTheirWorkAndItsCapturesAreGone) {
  ASSERT_TRUE(WaitForDetachedThreads(60s));
  std::mutex gate;
  std::unique_lock hold(gate);
  std::atomic<bool> released{false};
  auto marker = std::shared_ptr<int>(new int(0), [&](int* p) {
    released = true;
    delete p;
  });
  StartDetached("waiting worker", [&gate, marker = std::move(marker)] { std::lock_guard wait(gate); });
  EXPECT_EQ(RunningDetachedThreads(), 1);
  EXPECT_FALSE(WaitForDetachedThreads(100ms));  // the limit holds while one still runs
  hold.unlock();
  EXPECT_TRUE(WaitForDetachedThreads(60s));
  EXPECT_TRUE(released);  // the work's captures went before the count did
  EXPECT_EQ(RunningDetachedThreads(), 0);
}

}  // namespace
}  // namespace foundation
