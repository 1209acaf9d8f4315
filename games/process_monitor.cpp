/*
 * Polls the process list on a worker thread and turns it into started and exited reports for
 * watched executable names. Watch fills watchedExes_; each Scan matches a fresh snapshot against
 * it, reports every match as started and records it in runningExes_, then ReapExited reports and
 * drops the entries the snapshot no longer holds. The scan, the callbacks and both maps live under
 * mutex_, while stopMutex_, stopSignal_ and stopping_ only decide when the loop wakes and when it
 * ends.
 */
#include "games/process_monitor.h"

#include <unistd.h>

#include <algorithm>

#include "foundation/thread_guard.h"
#include "platform/win/process_list.h"

namespace games {
namespace {

// This user's processes: another user's program of the same name is not our game.
std::vector<std::wstring> HostProcessNames() {
  std::vector<std::wstring> names;
  const uid_t self = getuid();
  for (win::ProcessEntry& entry : win::ListProcesses())
    if (entry.uid == self) names.push_back(std::move(entry.exe_file));
  return names;
}

}  // namespace

ProcessMonitor::ProcessMonitor(std::chrono::milliseconds period, ProcessNames processNames)
    : period_(period),
      processNames_(processNames ? std::move(processNames) : ProcessNames(HostProcessNames)),
      worker_([this] { Run(); }) {}

ProcessMonitor::~ProcessMonitor() { Stop(); }

void ProcessMonitor::SetCallbacks(Callback started, Callback exited) {
  std::lock_guard lock(mutex_);
  started_ = std::move(started);
  exited_ = std::move(exited);
}

void ProcessMonitor::Watch(const std::wstring& exeName, int gameId) {
  std::lock_guard lock(mutex_);
  watchedExes_.try_emplace(exeName, gameId);
}

bool ProcessMonitor::IsRunning(const std::wstring& exeName) const {
  const std::vector<std::wstring> names = Snapshot();
  return std::find(names.begin(), names.end(), exeName) != names.end();
}

std::vector<std::wstring> ProcessMonitor::Snapshot() const { return processNames_(); }

void ProcessMonitor::Scan() {
  std::lock_guard lock(mutex_);
  if (watchedExes_.empty()) return;
  snapshot_ = Snapshot();
  for (const std::wstring& name : snapshot_) {
    const auto watched = watchedExes_.find(name);
    // A game id of 0 is never reported or tracked; a name listed twice in the snapshot is reported
    // as started twice.
    if (watched == watchedExes_.end() || watched->second == 0) continue;
    if (started_) started_(watched->second);
    runningExes_[name] = watched->second;
  }
  ReapExited();
}

void ProcessMonitor::ReapExited() {
  for (auto entry = runningExes_.begin(); entry != runningExes_.end();) {
    if (std::find(snapshot_.begin(), snapshot_.end(), entry->first) != snapshot_.end()) {
      ++entry;
      continue;
    }
    if (exited_) exited_(entry->second);
    entry = runningExes_.erase(entry);
  }
}

// Nothing is watched when the monitor is made, so the first scan waits one period.
void ProcessMonitor::Run() {
  std::unique_lock stopLock(stopMutex_);
  // With the predicate, wait_for returns true only once stopping_ is set, which ends the loop; a
  // plain timeout returns false and runs one scan.
  while (!stopSignal_.wait_for(stopLock, period_, [this] { return stopping_; })) {
    // Released during the scan so that Stop, even when called from a callback on this thread, can
    // take stopMutex_ without waiting for the scan or deadlocking.
    stopLock.unlock();
    foundation::RunCaught("process watcher", [this] { Scan(); });
    stopLock.lock();
  }
}

void ProcessMonitor::Stop() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  if (!worker_.joinable()) return;
  // Joining the calling thread would throw std::system_error, so a Stop made from the worker
  // detaches it instead.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();  // asked from a callback: the loop ends after it returns
  } else {
    worker_.join();
  }
}

}  // namespace games
