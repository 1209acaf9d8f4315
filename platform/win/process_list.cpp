/*
 * Lists running processes by walking the numeric folders of /proc and reading each one's exe link,
 * cmdline, stat and status files. ListProcesses drives the walk, and ProcessFileName turns the exe
 * link target and argv[0] into the single file name shown. The file helpers read a /proc file
 * whole and yield empty text when it cannot be opened. A process that ends during the walk
 * therefore reads as empty: it is skipped when no name can be formed, or kept with parent 0 and
 * uid -1.
 */
#include "platform/win/process_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/win/code_page.h"

namespace win {
namespace fs = std::filesystem;
namespace {

// Either separator splits, so "C:\\Games\\Game.exe" gives "Game.exe". A path with no separator
// comes back whole, and one ending in a separator gives an empty name.
std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsWineLoader(const std::string& name) {
  return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

bool EndsWithExe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // Lowercased first so that "GAME.EXE" matches too.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

std::string ReadFile(const fs::path& path) {
  // O_CLOEXEC keeps the descriptor out of any child started meanwhile. A failed open, such as a
  // vanished process or no permission, yields empty text.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = ReadOpenFile(fd);
  ::close(fd);
  return text;
}

// The parent pid from /proc/<pid>/stat ("pid (comm) state ppid ..."; comm may hold blanks).
pid_t ParentOf(const fs::path& folder) {
  const std::string stat = ReadFile(folder / "stat");
  const size_t close = stat.rfind(')');
  // Searching from the right copes with a ')' inside comm. The ppid begins four characters after
  // it: a space, the one-letter state and another space. A short or unreadable stat gives 0.
  if (close == std::string::npos || close + 4 > stat.size()) return 0;
  return static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
}

// The real user id from /proc/<pid>/status ("Uid:\treal\teffective..."); -1 when unreadable.
uid_t RealUserOf(const fs::path& folder) {
  const std::string status = ReadFile(folder / "status");
  // The first number after the five-character "Uid:" tag is the real uid; strtoul skips the tab
  // before it.
  const size_t line = status.find("\nUid:");
  if (line == std::string::npos) return static_cast<uid_t>(-1);
  char* end = nullptr;
  const char* start = status.c_str() + line + 5;
  const unsigned long uid = std::strtoul(start, &end, 10);
  return end == start ? static_cast<uid_t>(-1) : static_cast<uid_t>(uid);
}

}  // namespace

std::string ReadOpenFile(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    // Reads in 4 KiB chunks until end of file, when read returns 0. EINTR retries, and any other
    // error ends the loop with the text gathered so far.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return text;
    }
  }
}

std::wstring ProcessFileName(const std::string& exe_target, const std::string& argv0) {
  std::string exe = exe_target;
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  std::string name = LastComponent(exe);
  const std::string argv0_name = LastComponent(argv0);
  // Example: exe "/usr/bin/wine64-preloader" with argv0 "C:\\Games\\Game.exe" gives "Game.exe". An
  // unreadable exe link leaves the name empty and also falls back to argv[0].
  if (name.empty() || (IsWineLoader(name) && EndsWithExe(argv0_name))) name = argv0_name;
  return DecodeCodePage(kCodePageUtf8, name);
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> processes;
  std::error_code ec;
  // An error from opening or advancing the iterator ends the walk, and what was gathered so far is
  // returned.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string pid_text = entry.path().filename().string();
    if (pid_text.empty() || pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    const std::string exe = fs::read_symlink(entry.path() / "exe", link_error).string();
    const std::string cmdline = ReadFile(entry.path() / "cmdline");
    // cmdline arguments are separated by NULs, so argv[0] runs up to the first NUL, or is the
    // whole text when there is none.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    const std::wstring name = ProcessFileName(exe, argv0);
    if (name.empty()) continue;  // gone, or a kernel thread
    ProcessEntry process;
    process.pid = static_cast<pid_t>(std::strtol(pid_text.c_str(), nullptr, 10));
    process.parent_pid = ParentOf(entry.path());
    process.uid = RealUserOf(entry.path());
    process.exe_file = name;
    processes.push_back(std::move(process));
  }
  return processes;
}

}  // namespace win
