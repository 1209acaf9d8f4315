/*
 * Starts programs through ShellExecuteEx and waits for each started process on a detached thread
 * of its own. That thread owns the process handle and calls the caller's callback once the process
 * ends. RunProcessAsync takes the same path, wrapping its callback so the exit code is dropped.
 */
#include "foundation/run_process.h"

#include <glog/logging.h>

#include <thread>
#include <utility>

#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "platform/win/process.h"

namespace foundation {

bool RunProcessAsync(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
                     bool elevate, std::function<void()> on_exit, int* error) {
  return RunProcessAsyncWithExitCode(
      file, parameters, folder, elevate, [on_exit = std::move(on_exit)](std::optional<int>) { on_exit(); }, error);
}

bool RunProcessAsyncWithExitCode(const std::wstring& file, const std::wstring& parameters,
                                 const std::wstring& folder, bool elevate,
                                 std::function<void(std::optional<int>)> on_exit, int* error) {
  win::ShellExecuteInfo info;
  info.mask = win::SEE_MASK_NOCLOSEPROCESS;
  info.verb = elevate ? L"runas" : L"open";
  info.file = file;
  info.parameters = parameters;
  info.directory = folder;
  info.show = win::SW_SHOWDEFAULT;
  const bool started = win::ShellExecuteEx(info);
  // `error` is written before the result is checked, so a successful start sets it too.
  if (error != nullptr) *error = info.error;
  if (!started) return false;
  // The thread takes the process handle and the callback by move and is detached. The caller never
  // joins it, and on_exit runs on it, not on the calling thread.
  std::thread([process = std::move(info.process), on_exit = std::move(on_exit), name = WideToUtf8(file)]() mutable {
    std::optional<int> code;
    if (process.Valid() && process.Wait()) {
      code = process.ExitCode();
      // A program that failed or was ended by a signal (128 + its number) says so here.
      if (code && *code != 0) LOG(WARNING) << "program " << name << " ended with exit code " << *code;
    }
    // Reached also when there is no process or the wait failed; code then stays nullopt.
    RunCaught("process waiter", [&] { on_exit(code); });
  }).detach();
  return true;
}

}  // namespace foundation
