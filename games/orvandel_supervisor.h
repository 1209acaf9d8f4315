// Looks after the outside platform program "Orvandel.exe" in the program folder: while it
// runs, the callback (which makes its window the IPC peer) runs once per interval.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace games {

class OrvandelSupervisor {
 public:
  OrvandelSupervisor(const std::wstring& programPath, std::chrono::milliseconds interval);
  // Stops and joins the thread when it runs.
  ~OrvandelSupervisor();
  OrvandelSupervisor(const OrvandelSupervisor&) = delete;
  OrvandelSupervisor& operator=(const OrvandelSupervisor&) = delete;

  void SetCallback(std::function<void()> callback);
  // Starts the supervising thread (once); Stop ends it.
  void Start();
  void Stop();

  const std::wstring& ProgramPath() const;
  // The file-name part of the program path.
  const std::wstring& ProgramName() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace games
