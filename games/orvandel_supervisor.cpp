/*
 * Runs one background thread that, once per interval, looks for the program's file name in the
 * process list and calls the current callback while it is found. The callback is copied under the
 * mutex and called with the mutex released, so SetCallback and Stop can run while it executes.
 * Stop sets the stopping flag, wakes the wait and joins the thread, or detaches it when Stop is
 * called from the callback on that thread.
 */
#include "games/orvandel_supervisor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/win/process_list.h"

namespace games {
namespace {

std::wstring FileNamePart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The name itself, or for "X.exe" also "X": programs here are built without the suffix.
bool IsProcessRunning(const std::wstring& name) {
  static constexpr std::wstring_view kExe = L".exe";
  // For "Game.exe" bare is "Game"; a name without the suffix, or exactly ".exe", stays as it is,
  // and then both comparisons test the same string.
  const std::wstring bare = name.size() > kExe.size() && name.ends_with(kExe)
                                ? name.substr(0, name.size() - kExe.size())
                                : name;
  const std::vector<win::ProcessEntry> processes = win::ListProcesses();
  return std::any_of(processes.begin(), processes.end(), [&](const win::ProcessEntry& entry) {
    return entry.exe_file == name || entry.exe_file == bare;
  });
}

}  // namespace

class OrvandelSupervisor::Impl {
 public:
  Impl(const std::wstring& programPath, std::chrono::milliseconds interval)
      : programPath(programPath), programName(FileNamePart(programPath)), interval(interval) {}

  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      std::function<void()> current = callback;
      lock.unlock();
      // Without a callback the process list is not read at all; the first check runs right after
      // Start, before any wait.
      if (current && IsProcessRunning(programName)) current();
      lock.lock();
      // The predicate makes the wait return at once when stopping was set before it began, so a
      // Stop issued while the callback ran is not lost.
      signal.wait_for(lock, interval, [this] { return stopping; });
    }
  }

  const std::wstring programPath;
  const std::wstring programName;
  const std::chrono::milliseconds interval;
  std::mutex mutex;
  std::condition_variable signal;
  std::function<void()> callback;
  bool stopping = false;
  bool started = false;
  std::thread thread;
};

OrvandelSupervisor::OrvandelSupervisor(const std::wstring& programPath,
                                       std::chrono::milliseconds interval)
    : impl_(std::make_unique<Impl>(programPath, interval)) {}

OrvandelSupervisor::~OrvandelSupervisor() { Stop(); }

void OrvandelSupervisor::SetCallback(std::function<void()> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->callback = std::move(callback);
}

void OrvandelSupervisor::Start() {
  std::lock_guard lock(impl_->mutex);
  // started and stopping are never cleared, so once stopped a supervisor cannot be started again.
  if (impl_->started) return;
  impl_->started = true;
  // The thread reaches the Impl through a raw pointer; the destructor's Stop joins it before impl_
  // is freed when it runs on another thread.
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

void OrvandelSupervisor::Stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->signal.notify_all();
  // Stop before Start, or a second Stop, finds no joinable thread and only leaves stopping set.
  if (!impl_->thread.joinable()) return;
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();  // asked from the callback: the loop ends after it returns
  } else {
    impl_->thread.join();
  }
}

const std::wstring& OrvandelSupervisor::ProgramPath() const { return impl_->programPath; }

const std::wstring& OrvandelSupervisor::ProgramName() const { return impl_->programName; }

}  // namespace games
