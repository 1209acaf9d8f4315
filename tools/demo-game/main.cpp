// parvolo-demo-game [seconds]: a tiny game for the demo packages.
//
// Started under a file name that ends in "Settings.exe" it is the game's settings program: it
// appends "settings opened <pid>" to settings.log in its folder and ends at once.
//
// Appends "running <n>" to game.log in its own folder once a second and ends, with exit code
// 0, on the first of: a file named "quit" in its folder (removed on the way out), SIGTERM or
// SIGINT, or `seconds` (default 90) after its start. The last line of the log names the cue.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultSeconds = 90;
constexpr auto kCheckPeriod = std::chrono::milliseconds(50);

// SIGTERM and SIGINT stay blocked and are taken by the wait between checks: a signal that
// comes at any moment waits in the kernel until then, no handler runs.
sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

// The stop signal that came within `period`, or 0.
int WaitForStopSignal(const sigset_t& signals, std::chrono::milliseconds period) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  const timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(period - seconds).count())};
  const int signal = sigtimedwait(&signals, nullptr, &wait);
  return signal > 0 ? signal : 0;
}

// A whole positive number of seconds; the default for anything else.
int SecondsFrom(int argc, char** argv) {
  if (argc < 2) return kDefaultSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || seconds <= 0 || seconds > 24 * 3600) return kDefaultSeconds;
  return static_cast<int>(seconds);
}

fs::path OwnFile(const char* argv0) {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) exe = fs::absolute(argv0, error);
  return exe;
}

bool IsSettingsProgram(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string end = "Settings.exe";
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

void Log(const fs::path& file, const std::string& line) {
  std::ofstream out(file, std::ios::app);
  out << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t stop_signals = StopSignals();
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);

  const fs::path own_file = OwnFile(argv[0]);
  const fs::path folder = own_file.parent_path();
  if (IsSettingsProgram(own_file)) {
    Log(folder / "settings.log", "settings opened " + std::to_string(::getpid()));
    return 0;
  }
  const int seconds = SecondsFrom(argc, argv);
  const fs::path log = folder / "game.log";
  const fs::path quit = folder / "quit";
  Log(log, "started " + std::to_string(::getpid()) + " for " + std::to_string(seconds) + " s");

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::seconds(seconds);
  Clock::time_point next_tick = start;
  int ticks = 0;
  std::string cue;
  while (cue.empty()) {
    const Clock::time_point now = Clock::now();
    if (now >= next_tick) {
      Log(log, "running " + std::to_string(++ticks));
      next_tick += std::chrono::seconds(1);
    }
    std::error_code error;
    if (fs::exists(quit, error)) {
      fs::remove(quit, error);
      cue = "quit file";
    } else if (now >= end) {
      cue = "time";
    } else if (const int signal = WaitForStopSignal(stop_signals, kCheckPeriod); signal != 0) {
      cue = "signal " + std::to_string(signal);
    }
  }
  Log(log, "quit: " + cue);
  return 0;
}
