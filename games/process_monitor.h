// Watches the executables of the games the client started: a worker thread takes a process
// snapshot every period while something is watched, reports each watched name it sees as
// started (again on every scan) and reports it as exited once it is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace games {

class ProcessMonitor {
 public:
  using Callback = std::function<void(int gameId)>;
  // The executable file names of the running processes (replaceable for tests).
  using ProcessNames = std::function<std::vector<std::wstring>()>;

  static constexpr std::chrono::seconds kDefaultPeriod{30};

  // Starts the worker thread. An empty source lists this user's processes of the host.
  explicit ProcessMonitor(std::chrono::milliseconds period = kDefaultPeriod,
                          ProcessNames processNames = {});
  // Stops and joins the worker.
  ~ProcessMonitor();
  ProcessMonitor(const ProcessMonitor&) = delete;
  ProcessMonitor& operator=(const ProcessMonitor&) = delete;

  // The callbacks run on the worker thread with the monitor's lock held.
  void SetCallbacks(Callback started, Callback exited);

  // Watches an executable file name for a game; an existing name keeps its id.
  void Watch(const std::wstring& exeName, int gameId);
  // A fresh snapshot holds a process of exactly this name (case counts).
  bool IsRunning(const std::wstring& exeName) const;

  // One pass of the worker (nothing while no name is watched), then ReapExited.
  void Scan();
  // Ends the worker; safe to call more than once.
  void Stop();

 private:
  void Run();
  void ReapExited();
  std::vector<std::wstring> Snapshot() const;

  std::map<std::wstring, int> watchedExes_;
  std::map<std::wstring, int> runningExes_;
  Callback started_;
  Callback exited_;
  mutable std::mutex mutex_;
  std::vector<std::wstring> snapshot_;
  std::chrono::milliseconds period_;
  ProcessNames processNames_;
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once everything else is set
};

}  // namespace games
