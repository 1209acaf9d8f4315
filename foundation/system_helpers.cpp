/*
 * Finds processes by reading /proc on the host. ProcessIds lists the numeric entries in ascending
 * order, and each process's name comes from its exe link and from the first NUL-separated field of
 * its cmdline. IsProcessRunning matches names only. FindOwnProcess also requires the caller's real
 * user id and, when given a folder, converts it and each candidate program path to host paths and
 * checks containment. Is64BitWindows maps uname's machine string onto the architecture constants.
 */
#include "foundation/system_helpers.h"

#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/path_case.h"
#include "platform/win/paths.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

constexpr unsigned kArchitectureAmd64 = 9;
constexpr unsigned kArchitectureIa64 = 6;
constexpr unsigned kArchitectureArm64 = 12;
constexpr unsigned kArchitectureIntel = 0;
constexpr unsigned kArchitectureUnknown = 0xFFFF;

// Text read from /proc is decoded as UTF-8.
std::wstring Widen(const std::string& utf8) { return win::DecodeCodePage(win::kCodePageUtf8, utf8); }

// The last component of a path written with "/" or "\".
std::wstring BaseName(const std::wstring& path) {
  const auto last = path.find_last_of(L"/\\");
  return last == std::wstring::npos ? path : path.substr(last + 1);
}

bool NameMatches(const std::wstring& wanted, const std::wstring& name) {
  if (name.empty()) return false;
  if (win::path_case::Equal(wanted, name)) return true;
  constexpr std::wstring_view kExe = L".exe";
  // The second test lets "Game.exe" match a process named "Game", each part compared under
  // path_case rules; the size check rejects a wanted name that is only ".exe".
  return wanted.size() > kExe.size() &&
         win::path_case::Equal(std::wstring_view(wanted).substr(wanted.size() - kExe.size()), kExe) &&
         win::path_case::Equal(std::wstring_view(wanted).substr(0, wanted.size() - kExe.size()), name);
}

std::string ExecutablePath(const fs::path& process) {
  std::error_code ec;
  std::string target = fs::read_symlink(process / "exe", ec).string();
  if (ec) return "";
  constexpr std::string_view kDeleted = " (deleted)";
  // The kernel appends " (deleted)" to the exe link once the file is removed or replaced;
  // stripping it keeps the path and name matchable.
  if (target.size() > kDeleted.size() && target.ends_with(kDeleted))
    target.resize(target.size() - kDeleted.size());
  return target;
}

std::wstring ExecutableName(const fs::path& process) { return BaseName(Widen(ExecutablePath(process))); }

std::string FirstArgument(const fs::path& process) {
  std::ifstream in(process / "cmdline", std::ios::binary);
  std::string first;
  // cmdline separates arguments with NULs, so reading up to the first one gives argv[0]; an empty
  // or unreadable file gives an empty string.
  if (!in || !std::getline(in, first, '\0')) return "";
  return first;
}

std::wstring FirstArgumentName(const fs::path& process) { return BaseName(Widen(FirstArgument(process))); }

// The real user id of the process (the "Uid:" line of its status); none when unreadable.
std::optional<uid_t> RealUserOf(const fs::path& process) {
  std::ifstream in(process / "status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::size_t at = 4;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    uid_t uid = 0;
    const auto [ptr, error] = std::from_chars(line.data() + at, line.data() + line.size(), uid);
    // A missing number gives none rather than 0, so a bad line never compares equal to the
    // caller's uid.
    if (error != std::errc() || ptr == line.data() + at) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

// The host path of a program path as a process names it: a host path as it is, a Windows
// path through the drive mapping; empty otherwise.
fs::path HostPathOf(const std::string& path) {
  if (path.empty()) return {};
  if (path[0] == '/') return path;
  // A bare name such as "game.exe" carries no location, so it gives an empty path and cannot pass
  // the folder test.
  if (path.find('\\') == std::string::npos && path.find(':') == std::string::npos) return {};
  return win::ToHostPath(Widen(path)).value_or(fs::path());
}

// True when `file` lies inside `folder` (both host paths, symbolic links resolved, names
// compared as the drives compare them).
bool IsInside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  const fs::path d = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di) {
    if (di->empty()) continue;  // the end of a folder written with a closing separator
    if (fi == f.end() || !win::path_case::Equal(Widen(di->string()), Widen(fi->string()))) return false;
    ++fi;
  }
  // The file needs at least one component beyond the folder, so the folder does not count as
  // inside itself.
  return fi != f.end();
}

std::vector<std::uint32_t> ProcessIds() {
  std::vector<std::uint32_t> ids;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    std::uint32_t id = 0;
    auto [ptr, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    // Only all-digit names are process ids; entries such as "self" fail the full-length check, and
    // 0 is dropped.
    if (error == std::errc() && ptr == name.data() + name.size() && id != 0) ids.push_back(id);
  }
  // Sorting makes "first" mean the lowest id, as directory order is unspecified.
  std::sort(ids.begin(), ids.end());
  return ids;
}

unsigned NativeArchitecture() {
  utsname info{};
  if (uname(&info) != 0) return kArchitectureUnknown;
  const std::string_view machine = info.machine;
  if (machine == "x86_64" || machine == "amd64") return kArchitectureAmd64;
  if (machine == "ia64") return kArchitectureIa64;
  if (machine == "aarch64" || machine == "arm64") return kArchitectureArm64;
  // Matches names shaped like i386 to i686: four characters, "i", any character, then "86".
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return kArchitectureIntel;
  return kArchitectureUnknown;
}

}  // namespace

std::uint32_t IsProcessRunning(const std::wstring& exe_name) {
  if (exe_name.empty()) return 0;
  for (const std::uint32_t id : ProcessIds()) {
    const fs::path process = fs::path("/proc") / std::to_string(id);
    if (NameMatches(exe_name, ExecutableName(process)) ||
        NameMatches(exe_name, FirstArgumentName(process)))
      return id;
  }
  return 0;
}

std::uint32_t FindOwnProcess(const std::wstring& exe_name, const std::wstring& folder) {
  if (exe_name.empty()) return 0;
  std::optional<fs::path> host_folder;
  if (!folder.empty()) {
    host_folder = win::ToHostPath(folder);
    if (!host_folder) return 0;  // a folder outside the drives holds no process
  }
  const uid_t self = getuid();
  for (const std::uint32_t id : ProcessIds()) {
    const fs::path process = fs::path("/proc") / std::to_string(id);
    // An unreadable uid gives an empty optional, which compares unequal to self, so that process
    // is skipped.
    if (RealUserOf(process) != self) continue;
    const std::string executable = ExecutablePath(process);
    const std::string first = FirstArgument(process);
    // The exe link is already a host path; argv[0] may be a Windows path, so it goes through
    // HostPathOf.
    const std::pair<std::wstring, fs::path> programs[] = {{BaseName(Widen(executable)), fs::path(executable)},
                                                          {BaseName(Widen(first)), HostPathOf(first)}};
    for (const auto& [name, path] : programs) {
      if (!NameMatches(exe_name, name)) continue;
      // Without a folder the name alone decides; with one, an empty host path never matches.
      if (!host_folder || (!path.empty() && IsInside(path, *host_folder))) return id;
    }
  }
  return 0;
}

bool Is64BitWindows() {
  const unsigned architecture = NativeArchitecture();
  return architecture == kArchitectureAmd64 || architecture == kArchitectureIa64;
}

}  // namespace foundation
