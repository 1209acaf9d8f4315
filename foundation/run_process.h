// Starting another program through the shell and hearing when it has ended.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace foundation {

// Starts `file` (a Windows path or program name) with `parameters` (one command-line string)
// in `folder`, with the verb "runas" when `elevate` is set and "open" otherwise. False when the
// start fails; `on_exit` is then never called. Otherwise `on_exit` runs on a thread of its own
// once the process has ended (at once when the shell opened the target without a process of
// ours). The exit code is not passed on (only logged when not 0). `error`, when given, receives the Windows error of a
// failed start (ERROR_SUCCESS otherwise).
bool RunProcessAsync(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
                     bool elevate, std::function<void()> on_exit, int* error = nullptr);

// The same, with the program's exit code passed to `on_exit` (128 + the signal's number for a
// program ended by a signal); nullopt when there is none to tell (a target the shell opened
// without a process of ours).
bool RunProcessAsyncWithExitCode(const std::wstring& file, const std::wstring& parameters,
                                 const std::wstring& folder, bool elevate,
                                 std::function<void(std::optional<int>)> on_exit, int* error = nullptr);

}  // namespace foundation
