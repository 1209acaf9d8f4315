// The game process watcher: a fake process list for the scan rules and the worker's
// timing, and one real child process for IsRunning.
#include "games/process_monitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/named_sleeper.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;
using Ids = std::vector<int>;

// The process list the monitor sees, changed by the test.
class FakeProcesses {
 public:
  // The monitor calls the returned callable once per snapshot. Each call copies names_ and counts
  // itself under the mutex, which is needed because the monitor's worker calls it from its own
  // thread.
  ProcessMonitor::ProcessNames Source() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++snapshots_;
      return names_;
    };
  }
  // Replaces the whole list, so the next snapshot sees exactly these names.
  void Set(std::vector<std::wstring> names) {
    std::lock_guard lock(mutex_);
    names_ = std::move(names);
  }
  int Snapshots() {
    std::lock_guard lock(mutex_);
    return snapshots_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> names_;
  int snapshots_ = 0;
};

// The callbacks' calls, readable from the test thread.
class Reports {
 public:
  // Both callbacks append under the mutex, and the getters return copies, so the test reads a
  // whole vector while the worker may still be appending.
  void Attach(ProcessMonitor& monitor) {
    monitor.SetCallbacks(
        [this](int id) {
          std::lock_guard lock(mutex_);
          started_.push_back(id);
        },
        [this](int id) {
          std::lock_guard lock(mutex_);
          exited_.push_back(id);
        });
  }
  Ids Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  Ids Exited() {
    std::lock_guard lock(mutex_);
    return exited_;
  }

 private:
  std::mutex mutex_;
  Ids started_;
  Ids exited_;
};

// A period long enough that only the test's own Scan calls count.
constexpr std::chrono::milliseconds kIdle = std::chrono::hours(1);

// Three scans with Game.exe present give three starts, because a start is reported on every scan
// that sees the game. Two scans without it give one exit. The name stays watched, so its return
// adds a fourth start, and its second disappearance adds a second exit.
TEST(ProcessMonitor, StartedOnEveryScanExitedOnceAndAgainAfterARestart) {
  FakeProcesses processes;
  Reports reports;
  ProcessMonitor monitor(kIdle, processes.Source());
  reports.Attach(monitor);
  monitor.Watch(L"Game.exe", 10005);
  processes.Set({L"init", L"Game.exe", L"shell"});
  monitor.Scan();
  monitor.Scan();
  monitor.Scan();
  EXPECT_EQ(reports.Started(), (Ids{10005, 10005, 10005}));
  EXPECT_TRUE(reports.Exited().empty());

  processes.Set({L"init", L"shell"});
  monitor.Scan();
  monitor.Scan();
  EXPECT_EQ(reports.Exited(), (Ids{10005}));

  processes.Set({L"Game.exe"});  // started again: still watched
  monitor.Scan();
  processes.Set({});
  monitor.Scan();
  EXPECT_EQ(reports.Started(), (Ids{10005, 10005, 10005, 10005}));
  EXPECT_EQ(reports.Exited(), (Ids{10005, 10005}));
}

// Matching is exact in case and whitespace, so "game.exe", "GAME.EXE" and "Game.exe " match
// nothing. The second Watch leaves 10005 in place, and Other.exe, watched with id 0, is present
// but never reported.
TEST(ProcessMonitor, NamesCompareExactlyAndKeepTheirFirstId) {
  FakeProcesses processes;
  Reports reports;
  ProcessMonitor monitor(kIdle, processes.Source());
  reports.Attach(monitor);
  monitor.Watch(L"Game.exe", 10005);
  monitor.Watch(L"Game.exe", 10006);  // an existing name keeps its id
  monitor.Watch(L"Other.exe", 0);     // id 0 is never reported
  processes.Set({L"game.exe", L"GAME.EXE", L"Game.exe ", L"Other.exe"});
  monitor.Scan();
  EXPECT_TRUE(reports.Started().empty());
  processes.Set({L"Game.exe"});
  monitor.Scan();
  EXPECT_EQ(reports.Started(), (Ids{10005}));
}

// State is kept per name. When A vanishes, 10001 gets one exit, while B, still present, gets a
// second start, giving {10001, 10002, 10002}.
TEST(ProcessMonitor, TwoGamesAreTrackedApart) {
  FakeProcesses processes;
  Reports reports;
  ProcessMonitor monitor(kIdle, processes.Source());
  reports.Attach(monitor);
  monitor.Watch(L"A.exe", 10001);
  monitor.Watch(L"B.exe", 10002);
  processes.Set({L"A.exe", L"B.exe"});
  monitor.Scan();
  processes.Set({L"B.exe"});
  monitor.Scan();
  EXPECT_EQ(reports.Started(), (Ids{10001, 10002, 10002}));
  EXPECT_EQ(reports.Exited(), (Ids{10001}));
}

// While nothing is watched, neither Scan nor the 5 ms worker takes a snapshot. After the first
// Watch, snapshots begin, so watching is what sets the worker polling.
TEST(ProcessMonitor, NoSnapshotUntilSomethingIsWatched) {
  FakeProcesses processes;
  processes.Set({L"Game.exe"});
  ProcessMonitor monitor(5ms, processes.Source());
  monitor.Scan();
  std::this_thread::sleep_for(60ms);  // a dozen periods
  EXPECT_EQ(processes.Snapshots(), 0);
  monitor.Watch(L"Game.exe", 10005);
  EXPECT_TRUE(WaitUntil([&] { return processes.Snapshots() >= 3; }, 60s, 2ms));
}

// With a 10 ms period, the worker reports a start each period while the game is listed. Once the
// game is gone, three more snapshots still leave one exit and no new start.
TEST(ProcessMonitor, WorkerReportsARunningGameEachPeriodAndItsEndOnce) {
  FakeProcesses processes;
  Reports reports;
  ProcessMonitor monitor(10ms, processes.Source());
  reports.Attach(monitor);
  processes.Set({L"Game.exe"});
  monitor.Watch(L"Game.exe", 10007);
  ASSERT_TRUE(WaitUntil([&] { return reports.Started().size() >= 3; }, 60s, 2ms));
  EXPECT_TRUE(reports.Exited().empty());
  processes.Set({});
  ASSERT_TRUE(WaitUntil([&] { return !reports.Exited().empty(); }, 60s, 2ms));
  // These counts are taken after the exit, so the next wait shows that three further snapshots add
  // nothing.
  const std::size_t started = reports.Started().size();
  const int snapshots = processes.Snapshots();
  EXPECT_TRUE(WaitUntil([&] { return processes.Snapshots() >= snapshots + 3; }, 60s, 2ms));
  EXPECT_EQ(reports.Exited(), (Ids{10007}));
  EXPECT_EQ(reports.Started().size(), started);
}

TEST(ProcessMonitor, StopEndsTheWorkerAtOnce) {
  FakeProcesses processes;
  const auto begin = std::chrono::steady_clock::now();
  {
    ProcessMonitor monitor(kIdle, processes.Source());
    monitor.Watch(L"Game.exe", 10005);
    // Long enough for the worker to reach its hour-long wait, so Stop must cut that wait short.
    std::this_thread::sleep_for(20ms);  // the worker sleeps by now
    monitor.Stop();
    monitor.Stop();  // twice is harmless
  }
  {
    ProcessMonitor monitor(kIdle, processes.Source());  // the destructor alone
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 60s);  // not the hour of the period
}

// Scans without callbacks still track state, so the second scan's exit is consumed silently. When
// callbacks are attached later, a scan of an empty list reports no exit.
TEST(ProcessMonitor, NoCallbacksSetIsHarmless) {
  FakeProcesses processes;
  ProcessMonitor monitor(kIdle, processes.Source());
  monitor.Watch(L"Game.exe", 10005);
  processes.Set({L"Game.exe"});
  monitor.Scan();
  processes.Set({});
  monitor.Scan();
  Reports reports;
  reports.Attach(monitor);
  monitor.Scan();
  EXPECT_TRUE(reports.Exited().empty());  // its end was reaped already
}

// Each call reads the list anew, so the answer follows Set between calls. The name must also match
// in case.
TEST(ProcessMonitor, IsRunningUsesAFreshSnapshot) {
  FakeProcesses processes;
  ProcessMonitor monitor(kIdle, processes.Source());
  processes.Set({L"Game.exe"});
  EXPECT_TRUE(monitor.IsRunning(L"Game.exe"));
  EXPECT_FALSE(monitor.IsRunning(L"game.exe"));
  processes.Set({});
  EXPECT_FALSE(monitor.IsRunning(L"Game.exe"));
}

// Built with only a period, the monitor reads the host's real process list. The pid in the name
// keeps other processes from matching, and IsRunning is checked right after Kill with no wait.
TEST(ProcessMonitor, IsRunningSeesARealProcessByItsExactName) {
  test_support::ScopedRoot root;
  const std::string name = "TrackerGame" + std::to_string(getpid()) + ".exe";
  const std::wstring wide(name.begin(), name.end());
  ProcessMonitor monitor(kIdle);  // the host's process list
  EXPECT_FALSE(monitor.IsRunning(wide));

  test_support::NamedSleeper sleeper(root.path() / "bin", name);
  ASSERT_TRUE(sleeper.Start());
  ASSERT_TRUE(WaitUntil([&] { return monitor.IsRunning(wide); }, 60s, 2ms));
  std::wstring lower = wide;
  lower[0] = L't';
  EXPECT_FALSE(monitor.IsRunning(lower));

  sleeper.Kill();
  EXPECT_FALSE(monitor.IsRunning(wide));
}

}  // namespace
}  // namespace games
