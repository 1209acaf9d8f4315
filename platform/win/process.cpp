/*
 * Starts programs for the Windows-style calls. ShellExecuteEx and CreateProcessFromCommandLine
 * both resolve the file, classify it by its first bytes, build an argument vector (Windows
 * programs run through wine) and start it with SpawnProcess. Only ShellExecuteEx hands URLs,
 * folders and documents to the shell. The resulting ProcessHandle owns a State, guarded by its
 * mutex, whose Reap records the exit status once.
 */
#include "platform/win/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"
#include "platform/win/command_line.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"

extern char** environ;

namespace win {
namespace fs = std::filesystem;

struct ProcessHandle::State {
  pid_t pid = -1;
  int pidfd = -1;  // -1 when the kernel has no pidfd_open: waits then poll waitpid
  std::mutex lock;
  bool ended = false;
  int exit_code = 0;

  // Reaps the child when it has ended (blocking: waits for it). Caller holds `lock`.
  void Reap(bool block) {
    if (ended) return;
    int status = 0;
    pid_t result;
    do {
      result = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    // 0 means WNOHANG found the child still running, so nothing is recorded.
    if (result == 0) return;
    ended = true;
    if (result < 0) {
      exit_code = -1;  // reaped elsewhere; the code is lost
    } else if (WIFEXITED(status)) {
      exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // Example: a child killed by SIGKILL (9) reports 137.
      exit_code = 128 + WTERMSIG(status);
    }
  }
};

namespace {

// -1 when the build lacks pidfd_open or the kernel refuses it; Wait then falls back to polling
// waitpid.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool EndsWithIgnoreCase(const std::wstring& text, const std::wstring& suffix) {
  return EndsWithIgnoringCase(text, suffix);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A Windows path's host path, or that of the name without ".exe" when only that exists.
std::optional<fs::path> ResolveWindowsPath(const std::wstring& windows_path) {
  if (auto host = ToHostPath(windows_path); host && Exists(*host)) return host;
  // Example: "C:\tools\run.exe" resolves to C:\tools\run when only that file exists.
  if (EndsWithIgnoreCase(windows_path, L".exe")) {
    if (auto host = ToHostPath(windows_path.substr(0, windows_path.size() - 4)); host && Exists(*host))
      return host;
  }
  return std::nullopt;
}

bool IsAbsoluteWindowsPath(const std::wstring& path) {
  return path.rfind(L"\\\\?\\", 0) == 0 || (path.size() >= 2 && path[1] == L':');
}

std::wstring JoinWindowsPath(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// Finds the file to start: a Windows path, a path relative to the working folder (or the
// current folder), or a bare name in the working folder and then on PATH.
std::optional<fs::path> ResolveFile(const std::wstring& file, const std::wstring& directory) {
  if (IsAbsoluteWindowsPath(file)) return ResolveWindowsPath(file);
  const bool bare = file.find_first_of(L"\\/") == std::wstring::npos;
  std::wstring base = directory;
  // A bare name with no working folder goes straight to PATH; a relative path with separators is
  // tried against the current folder instead.
  if (base.empty() && !bare) {
    std::error_code ec;
    base = ToWindowsPath(fs::current_path(ec));
  }
  if (!base.empty()) {
    if (auto found = ResolveWindowsPath(JoinWindowsPath(base, file))) return found;
  }
  if (!bare) return std::nullopt;
  if (auto found = FindOnPath(WideToUtf8(file))) return found;
  if (EndsWithIgnoreCase(file, L".exe")) return FindOnPath(WideToUtf8(file.substr(0, file.size() - 4)));
  return std::nullopt;
}

enum class FileKind { kUnreadable, kNative, kWindows, kDocument };

// Reads at most 4 bytes: the ELF magic or "#!" runs natively, "MZ" is a Windows program, and
// anything else, an empty file included, counts as a document.
FileKind KindOf(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileKind::kUnreadable;
  char head[4] = {};
  const ssize_t got = read(fd, head, sizeof head);
  close(fd);
  if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return FileKind::kNative;
  if (got >= 2 && head[0] == '#' && head[1] == '!') return FileKind::kNative;
  if (got >= 2 && head[0] == 'M' && head[1] == 'Z') return FileKind::kWindows;
  return FileKind::kDocument;
}

// Names that promise a program rather than a document.
bool IsProgramName(const std::wstring& name) {
  return EndsWithIgnoreCase(name, L".exe") || EndsWithIgnoreCase(name, L".com");
}

// Any errno not listed, EACCES included, becomes ERROR_ACCESS_DENIED.
int WindowsErrorOf(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return ERROR_ACCESS_DENIED;
  }
}

bool Fail(ShellExecuteInfo& info, int error) {
  info.error = error;
  return false;
}

bool OpenWithShell(ShellExecuteInfo& info, const std::wstring& target) {
  if (!GetShell()->Open(target)) return Fail(info, ERROR_NO_ASSOCIATION);
  return true;
}

}  // namespace

ProcessHandle::ProcessHandle() = default;
ProcessHandle::ProcessHandle(ProcessHandle&&) noexcept = default;

// The old state moves into a local first, so the process this handle held is reaped or handed to
// the background thread when that local goes out of scope.
ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    ProcessHandle old(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

// A non-blocking Reap comes first; only a child still running gets the detached thread, which
// captures just the pid because the State is freed right after.
ProcessHandle::~ProcessHandle() {
  if (!state_) return;
  std::unique_lock lock(state_->lock);
  state_->Reap(false);
  if (!state_->ended) {
    // The process runs on; reap it when it ends so that it leaves no zombie.
    std::thread([pid = state_->pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  if (state_->pidfd >= 0) close(state_->pidfd);
}

ProcessHandle ProcessHandle::Adopt(pid_t pid) {
  ProcessHandle handle;
  handle.state_ = std::make_unique<State>();
  handle.state_->pid = pid;
  handle.state_->pidfd = OpenPidFd(pid);
  return handle;
}

bool ProcessHandle::Valid() const { return state_ != nullptr; }

pid_t ProcessHandle::Pid() const { return state_ ? state_->pid : -1; }

bool ProcessHandle::Wait() { return Wait(std::chrono::milliseconds::max()); }

// With a pidfd, poll waits for it to turn readable when the child ends, and a blocking Reap then
// collects the status at once. Without one, a non-blocking Reap is retried after sleeps of 1, 2,
// 4, 8, 16 and then 20 ms, each cut to the time left.
bool ProcessHandle::Wait(std::chrono::milliseconds timeout) {
  if (!state_) return false;
  using Clock = std::chrono::steady_clock;
  // milliseconds::max() marks no time-out; adding it to now() would overflow, hence the separate
  // time_point::max() deadline.
  const bool forever = timeout == std::chrono::milliseconds::max();
  const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
  {
    std::lock_guard lock(state_->lock);
    if (state_->ended) return true;
  }
  if (state_->pidfd >= 0) {
    while (true) {
      int wait_ms = -1;
      if (!forever) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // poll takes an int, so the time left is clamped; a deadline already passed gives 0, one
        // last check.
        wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
      }
      pollfd entry{state_->pidfd, POLLIN, 0};
      const int ready = poll(&entry, 1, wait_ms);
      if (ready > 0) break;
      if (ready == 0) return false;
      if (errno != EINTR) break;  // fall back to waitpid below
    }
    std::lock_guard lock(state_->lock);
    // If another thread reaped first, Reap returns at once on `ended`.
    state_->Reap(true);
    return true;
  }
  auto step = std::chrono::milliseconds(1);
  while (true) {
    {
      std::lock_guard lock(state_->lock);
      state_->Reap(false);
      if (state_->ended) return true;
    }
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(forever ? step : std::min<Clock::duration>(step, deadline - now));
    step = std::min(step * 2, std::chrono::milliseconds(20));
  }
}

std::optional<int> ProcessHandle::ExitCode() {
  if (!state_) return std::nullopt;
  std::lock_guard lock(state_->lock);
  state_->Reap(false);
  if (!state_->ended) return std::nullopt;
  return state_->exit_code;
}

bool ProcessHandle::Terminate() {
  if (!state_) return false;
  std::lock_guard lock(state_->lock);
  if (state_->ended) return false;
  // Not reaped yet, so the pid still names our child.
  return kill(state_->pid, SIGKILL) == 0;
}

std::optional<ProcessHandle> SpawnProcess(const fs::path& program, const std::vector<std::string>& argv,
                                          const fs::path& folder, int* error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Only the standard streams reach the child: files, sockets and pipes of ours (those other
  // libraries open without close-on-exec too) stay here.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t mask;
  sigemptyset(&mask);
  posix_spawnattr_setsigmask(&attributes, &mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Signals ignored in this process would stay ignored across exec (SIGPIPE, for one); resetting
  // these to default keeps the child from inheriting that.
  for (int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> arguments;
  // The pointers borrow from `argv`, which outlives the posix_spawn call.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  if (arguments.empty()) arguments.push_back(const_cast<char*>(program.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = -1;
  // glibc reports a failed exec (missing file, no permission, bad format) as the result.
  const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    if (error != nullptr) *error = result;
    return std::nullopt;
  }
  if (error != nullptr) *error = 0;
  return ProcessHandle::Adopt(pid);
}

// Splits PATH at ':' and skips empty entries such as the one in "a::b" or after a trailing ':'.
// The first regular file that this user may execute wins. With PATH unset,
// /usr/local/bin:/usr/bin:/bin is searched.
std::optional<fs::path> FindOnPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  const std::string folders = (path != nullptr) ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Resets the out fields first, so a reused info never carries an old process or error. The checks
// then run in order: verb, empty file, URL, working folder, resolution, folder target and file
// kind.
bool ShellExecuteEx(ShellExecuteInfo& info) {
  info.process = ProcessHandle();
  info.error = ERROR_SUCCESS;
  const std::wstring& verb = info.verb;
  if (!verb.empty() && !EqualIgnoringCase(verb, L"open") && !EqualIgnoringCase(verb, L"runas"))
    return Fail(info, ERROR_NO_ASSOCIATION);
  if (info.file.empty()) return Fail(info, ERROR_FILE_NOT_FOUND);
  if (IsUrl(info.file)) return OpenWithShell(info, info.file);

  fs::path folder;
  if (!info.directory.empty()) {
    auto host = ToHostPath(info.directory);
    std::error_code ec;
    // ShellExecute reports this ERROR_DIRECTORY as ERROR_PATH_NOT_FOUND.
    if (!host || !fs::is_directory(*host, ec)) return Fail(info, ERROR_DIRECTORY);
    folder = *host;
  }
  const auto file = ResolveFile(info.file, info.directory);
  if (!file) return Fail(info, ERROR_FILE_NOT_FOUND);
  std::error_code ec;
  if (fs::is_directory(*file, ec)) return OpenWithShell(info, ToWindowsPath(*file));

  std::vector<std::string> argv;
  fs::path program = *file;
  switch (KindOf(*file)) {
    case FileKind::kUnreadable:
      return Fail(info, ERROR_ACCESS_DENIED);
    case FileKind::kDocument:
      // A file named .exe or .com without a known header fails instead of being opened as a
      // document.
      if (IsProgramName(DecodeCodePage(kCodePageUtf8, file->filename().string()))) return Fail(info, ERROR_BAD_FORMAT);
      return OpenWithShell(info, ToWindowsPath(*file));
    case FileKind::kNative:
      argv.push_back(file->string());
      break;
    case FileKind::kWindows: {
      auto wine = FindOnPath("wine");
      if (!wine) return Fail(info, ERROR_BAD_FORMAT);
      program = *wine;
      argv = {"wine", file->string()};
      break;
    }
  }
  for (const std::wstring& parameter : SplitParameters(info.parameters)) argv.push_back(WideToUtf8(parameter));

  int error = 0;
  auto process = SpawnProcess(program, argv, folder, &error);
  if (!process) return Fail(info, WindowsErrorOf(error));
  // Without SEE_MASK_NOCLOSEPROCESS the handle is dropped here, and its destructor leaves the
  // running child to the background reaper.
  if ((info.mask & SEE_MASK_NOCLOSEPROCESS) != 0) info.process = std::move(*process);
  return true;
}

// `result` refers to the caller's error or to a local, so every path below sets just that one
// variable. Resolution uses no working folder.
std::optional<ProcessHandle> CreateProcessFromCommandLine(const std::wstring& command_line, int* error) {
  int ignored = 0;
  int& result = error != nullptr ? *error : ignored;
  result = ERROR_SUCCESS;
  const std::vector<std::wstring> arguments =
      command_line.empty() ? std::vector<std::wstring>() : CommandLineToArgv(command_line);
  if (arguments.empty() || arguments.front().empty()) {
    result = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  const auto file = ResolveFile(arguments.front(), L"");
  if (!file) {
    result = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  std::vector<std::string> argv;
  fs::path program = *file;
  std::error_code ec;
  const FileKind kind = fs::is_directory(*file, ec) ? FileKind::kDocument : KindOf(*file);
  switch (kind) {
    case FileKind::kUnreadable:
      result = ERROR_ACCESS_DENIED;
      return std::nullopt;
    case FileKind::kDocument:
      result = ERROR_BAD_FORMAT;
      return std::nullopt;
    case FileKind::kNative:
      argv.push_back(file->string());
      break;
    case FileKind::kWindows: {
      auto wine = FindOnPath("wine");
      if (!wine) {
        result = ERROR_BAD_FORMAT;
        return std::nullopt;
      }
      program = *wine;
      argv = {"wine", file->string()};
      break;
    }
  }
  // argv[0] is the resolved host path, not the name as typed; the other arguments pass on as
  // UTF-8.
  for (std::size_t i = 1; i < arguments.size(); ++i) argv.push_back(WideToUtf8(arguments[i]));
  int spawn_error = 0;
  auto process = SpawnProcess(program, argv, {}, &spawn_error);
  if (!process) result = WindowsErrorOf(spawn_error);
  return process;
}

// 42 stands for success, being above 32.
int ShellExecute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters,
                 const std::wstring& directory, int show) {
  ShellExecuteInfo info;
  info.verb = verb;
  info.file = file;
  info.parameters = parameters;
  info.directory = directory;
  info.show = show;
  if (ShellExecuteEx(info)) return 42;
  switch (info.error) {
    case ERROR_NO_ASSOCIATION: return 31;  // SE_ERR_NOASSOC
    case ERROR_DIRECTORY: return ERROR_PATH_NOT_FOUND;
    default: return info.error;
  }
}

}  // namespace win
