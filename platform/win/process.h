// Starting programs: posix_spawn with an argument vector (never a shell), a process handle
// that waits and reports the exit code, and ShellExecuteEx over both.
//
// A file to start is a Windows path (mapped with ToHostPath) or a bare name looked up in the
// working folder and then on PATH; "X.exe" resolves to "X" when only the latter exists. ELF
// programs and "#!" scripts run directly, Windows programs (an "MZ" header) through `wine`
// when it is on PATH. URLs, folders and documents go to the shell (platform/win/shell.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/error_codes.h"
#include "platform/win/show_window.h"

namespace win {

// A started process. Move-only; a handle that goes away before the process has been waited
// for leaves the reaping to a background thread, so the process runs on and never stays a
// zombie. Wait and ExitCode may be called from several threads at once.
class ProcessHandle {
 public:
  ProcessHandle();
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&&) noexcept;
  ProcessHandle& operator=(ProcessHandle&&) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // Takes over a child process of this process.
  static ProcessHandle Adopt(pid_t pid);

  bool Valid() const;
  pid_t Pid() const;
  // Waits until the process has ended; true when it has. No time-out: waits as long as needed.
  bool Wait();
  bool Wait(std::chrono::milliseconds timeout);
  // The exit code once the process has ended; empty while it runs. A process ended by a
  // signal reports 128 + the signal number.
  std::optional<int> ExitCode();
  // Ends the process (SIGKILL); false when it has already been waited for.
  bool Terminate();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Starts `program` (a host path) with `argv` (argv[0] included) in `folder` (empty: the
// current folder). Signals start with their default handling and an empty mask. Empty when
// the start fails; `error` (if given) then holds the errno of the failure.
std::optional<ProcessHandle> SpawnProcess(const std::filesystem::path& program,
                                          const std::vector<std::string>& argv,
                                          const std::filesystem::path& folder = {},
                                          int* error = nullptr);

// The host path of a program name found on PATH (no separators in `name`).
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

inline constexpr unsigned SEE_MASK_DEFAULT = 0x0;
inline constexpr unsigned SEE_MASK_NOCLOSEPROCESS = 0x40;

struct ShellExecuteInfo {
  unsigned mask = SEE_MASK_DEFAULT;
  std::wstring verb;        // "open" (or empty) or "runas" (the same user: no elevation here)
  std::wstring file;        // Windows path, bare program name, URL, folder or document
  std::wstring parameters;  // one Windows command-line string, split into arguments
  std::wstring directory;   // working folder as a Windows path; empty: the current folder
  int show = SW_SHOWDEFAULT;  // accepted; there is no window to show here
  // Out: with SEE_MASK_NOCLOSEPROCESS, the started process (invalid when the shell opened
  // the target without a process of ours).
  ProcessHandle process;
  // Out: ERROR_SUCCESS or the reason of the failure.
  int error = ERROR_SUCCESS;
};

// ShellExecuteExW: true when the program started (or the shell took the target). Every
// failure (missing file, unknown format, not executable, missing working folder) is reported
// here, before the call returns.
bool ShellExecuteEx(ShellExecuteInfo& info);

// CreateProcessW with only a command line: split by the Windows rules, the first argument
// names the program (a Windows path or a bare name, found as ShellExecuteEx finds one), the
// others are its arguments. Only programs start; a document or folder fails with
// ERROR_BAD_FORMAT. No shell reads the line. Empty on failure; `error` (if given) then holds
// the Windows error code.
std::optional<ProcessHandle> CreateProcessFromCommandLine(const std::wstring& command_line,
                                                          int* error = nullptr);

// ShellExecuteW: a value above 32 on success, else the error code (at most 32).
int ShellExecute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                 const std::wstring& directory, int show);

}  // namespace win
