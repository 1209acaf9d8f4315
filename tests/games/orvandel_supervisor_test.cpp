// The platform program's supervisor against real processes named like the program.
#include "games/orvandel_supervisor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/named_sleeper.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

// Each test gets its own supervisor for a program path built from the process id, so sleepers
// started by other test processes never share the name. calls_ is atomic because the supervisor's
// thread increments it while the test thread reads it.
class OrvandelSupervisorTest : public testing::Test {
 protected:
  // A program name no other test process uses.
  const std::string name_ = "Orvandel" + std::to_string(getpid());
  // The path's last component is name_ plus ".exe", and ProgramName must equal exactly that
  // component. For pid 1234 that is "Orvandel1234.exe".
  const std::wstring programPath_ =
      L"C:\\Program Files\\Parvolo\\" + std::wstring(name_.begin(), name_.end()) + L".exe";
  // Home of the NamedSleeper executables, which the tests place under its "bin" folder.
  test_support::ScopedRoot root_;
  std::atomic<int> calls_{0};
};

TEST_F(OrvandelSupervisorTest, NamesComeFromThePath) {
  OrvandelSupervisor supervisor(programPath_, 60s);
  EXPECT_EQ(supervisor.ProgramPath(), programPath_);
  EXPECT_EQ(supervisor.ProgramName(), std::wstring(name_.begin(), name_.end()) + L".exe");
}

// Start is called twice, and the count stays zero while no process of that name runs. Once a
// sleeper runs, at least three callbacks are required, which at a 10 ms period means a few passes
// saw it.
TEST_F(OrvandelSupervisorTest, CallbackRunsOnlyWhileTheProgramRuns) {
  OrvandelSupervisor supervisor(programPath_, 10ms);
  supervisor.SetCallback([this] { ++calls_; });
  supervisor.Start();
  supervisor.Start();  // one thread only
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(calls_.load(), 0);

  test_support::NamedSleeper program(root_.path() / "bin", name_ + ".exe");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([this] { return calls_.load() >= 3; }, 60s, 2ms));

  // After Kill, the count may still move once, so the test first waits for it to stop changing,
  // then checks it stays put.
  program.Kill();
  // A pass that began before the kill may still count once: the count settles first (no
  // call for thirty periods), then stays.
  int settled = calls_.load();
  auto quiet_since = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto now = std::chrono::steady_clock::now();
        if (calls_.load() != settled) {
          settled = calls_.load();
          quiet_since = now;
        }
        return now - quiet_since >= 300ms;
      },
      60s, 2ms));
  std::this_thread::sleep_for(100ms);  // ten periods more
  EXPECT_EQ(calls_.load(), settled);
}

// A running process named name_ without ".exe" still triggers the callback, so the match also
// accepts the program name without its suffix.
TEST_F(OrvandelSupervisorTest, AProgramBuiltWithoutTheSuffixCounts) {
  OrvandelSupervisor supervisor(programPath_, 10ms);
  supervisor.SetCallback([this] { ++calls_; });
  test_support::NamedSleeper program(root_.path() / "bin", name_);
  ASSERT_TRUE(program.Start());
  supervisor.Start();
  EXPECT_TRUE(WaitUntil([this] { return calls_.load() >= 1; }, 60s, 2ms));
}

// A lower-case first letter, or an extra character before ".exe", must not match. 80 ms gives
// eight 10 ms periods in which no callback may run.
TEST_F(OrvandelSupervisorTest, OtherNamesDoNotCount) {
  OrvandelSupervisor supervisor(programPath_, 10ms);
  supervisor.SetCallback([this] { ++calls_; });
  test_support::NamedSleeper lower(root_.path() / "bin", "orvandel" + std::to_string(getpid()) + ".exe");
  test_support::NamedSleeper longer(root_.path() / "bin", name_ + "x.exe");
  ASSERT_TRUE(lower.Start());
  ASSERT_TRUE(longer.Start());
  supervisor.Start();
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(calls_.load(), 0);
}

// A matching program already runs, but with no Start call the callback must not run at all.
TEST_F(OrvandelSupervisorTest, NothingRunsBeforeStart) {
  test_support::NamedSleeper program(root_.path() / "bin", name_ + ".exe");
  ASSERT_TRUE(program.Start());
  OrvandelSupervisor supervisor(programPath_, 10ms);
  supervisor.SetCallback([this] { ++calls_; });
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(calls_.load(), 0);
}

// With a one-hour period, finishing in under 60 s shows that each case returns without waiting out
// a period: Stop, a repeated Stop, destruction after Start, and destruction of a supervisor never
// started.
TEST_F(OrvandelSupervisorTest, StopAndDestructionEndTheThreadAtOnce) {
  const auto begin = std::chrono::steady_clock::now();
  {
    OrvandelSupervisor supervisor(programPath_, 1h);
    supervisor.SetCallback([this] { ++calls_; });
    supervisor.Start();
    std::this_thread::sleep_for(20ms);
    supervisor.Stop();
    supervisor.Stop();
  }
  {
    OrvandelSupervisor supervisor(programPath_, 1h);
    supervisor.Start();
  }
  { OrvandelSupervisor neverStarted(programPath_, 1h); }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 60s);  // not an hour's period
}

}  // namespace
}  // namespace games
