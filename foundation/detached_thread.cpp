#include "foundation/detached_thread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "foundation/thread_guard.h"

namespace foundation {
namespace {

constexpr std::chrono::seconds kExitWait{3};

struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

void WaitAtExit() {
  if (!WaitForDetachedThreads(kExitWait))
    std::fprintf(stderr, "exit: %d worker thread(s) still running, not waited for\n",
                 RunningDetachedThreads());
}

// Never freed: a thread that outlives the exit wait may still end and count down.
Running& TheRunning() {
  static Running* const running = [] {
    auto* made = new Running;
    std::atexit(WaitAtExit);  // runs before the destructors of what was built earlier
    return made;
  }();
  return *running;
}

}  // namespace

void StartDetached(const char* what, std::function<void()> work) {
  Running& running = TheRunning();
  {
    std::lock_guard lock(running.mutex);
    ++running.count;
  }
  try {
    std::thread([&running, what, work = std::move(work)]() mutable {
      RunCaught(what, work);
      work = nullptr;  // what it holds goes before the count does
      std::lock_guard lock(running.mutex);
      --running.count;
      running.ended.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard lock(running.mutex);
    --running.count;
    running.ended.notify_all();
    throw;
  }
}

int RunningDetachedThreads() {
  Running& running = TheRunning();
  std::lock_guard lock(running.mutex);
  return running.count;
}

bool WaitForDetachedThreads(std::chrono::milliseconds limit) {
  Running& running = TheRunning();
  std::unique_lock lock(running.mutex);
  return running.ended.wait_for(lock, limit, [&] { return running.count == 0; });
}

}  // namespace foundation
