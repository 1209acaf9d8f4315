/*
 * Translates between Windows paths and host paths through the drive table, and derives the root,
 * the user name and the special folders from the environment and the user account. ToHostPath
 * resolves dot components as text, then walks the host tree one component at a time; a missing
 * exact name may match an entry that differs only in case. ToWindowsPath picks the drive whose
 * folder holds the path most deeply.
 */
#include "platform/win/paths.h"

#include <cstdlib>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/path_case.h"
#include "platform/win/user_account.h"

namespace win {
namespace fs = std::filesystem;
namespace {

std::string HomeFolder() {
  // $HOME first, then the account's home, then /tmp.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const std::string& home = CurrentUserAccount().home; !home.empty()) return home;
  return "/tmp";
}

// Splits the part after "X:" into components, resolving "." and "..".
std::vector<std::wstring> Components(const std::wstring& rest) {
  // Example: "\dir\.\x\..\..\..\f" gives just "f". A ".." on an empty list is dropped, so a path
  // never climbs above its drive, and empty components from doubled separators vanish.
  std::vector<std::wstring> parts;
  std::wstring current;
  auto flush = [&] {
    if (current.empty() || current == L".") {
    } else if (current == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(current);
    }
    current.clear();
  };
  for (wchar_t c : rest) {
    if (c == L'\\' || c == L'/') flush();
    else current.push_back(c);
  }
  flush();
  return parts;
}

// The entry of `folder` named `name`, or else the first (in byte order) of those that differ
// only in letter case.
fs::path MatchComponent(const fs::path& folder, const std::wstring& name) {
  fs::path exact = folder / WideToUtf8(name);
  std::error_code ec;
  // An exact entry wins even as a dangling link (symlink_status). A folder that is not an existing
  // directory gets the exact name, so components below a missing one are taken as given.
  if (fs::exists(fs::symlink_status(exact, ec)) || !fs::is_directory(folder, ec)) return exact;
  std::optional<fs::path> best;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!path_case::Equal(Utf8ToWide(entry.path().filename().string()), name)) continue;
    // Among case variants the smallest file name in byte order wins, so directory order does not
    // decide.
    if (!best || entry.path().filename() < best->filename()) best = entry.path();
  }
  return best.value_or(exact);
}

}  // namespace

fs::path ParvoloRoot() {
  if (const char* root = std::getenv("PARVOLO_ROOT"); root != nullptr && *root != '\0') return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
    return fs::path(data) / "parvolo";
  return fs::path(HomeFolder()) / ".local" / "share" / "parvolo";
}

std::optional<fs::path> ToHostPath(const std::wstring& windows_path) {
  std::wstring path = windows_path;
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  if (path.size() < 2 || path[1] != L':') return std::nullopt;
  // An embedded NUL is refused, since host file calls take NUL-terminated names.
  if (path.find(L'\0') != std::wstring::npos) return std::nullopt;
  auto base = DriveFolder(path[0]);
  if (!base) return std::nullopt;
  fs::path host = *base;
  for (const std::wstring& part : Components(path.substr(2))) host = MatchComponent(host, part);
  return host;
}

std::wstring ToWindowsPath(const fs::path& host_path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(host_path, ec).lexically_normal();
  if (ec) return L"";
  // The drive whose folder holds the path most closely (most components) wins.
  std::optional<wchar_t> best_letter;
  fs::path best_relative;
  size_t best_depth = 0;
  for (const auto& [letter, drive] : ReadDriveTable()) {
    const fs::path base = fs::absolute(drive.folder, ec).lexically_normal();
    if (ec) continue;
    const fs::path relative = absolute.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") continue;
    // Example: with C: at /data/drive_c (3 elements) and Z: at / (1), /data/drive_c/x gives C:\x.
    // Equal depths keep the lower letter, as the map iterates in letter order.
    const size_t depth = static_cast<size_t>(std::distance(base.begin(), base.end()));
    if (!best_letter || depth > best_depth) {
      best_letter = letter;
      best_relative = relative;
      best_depth = depth;
    }
  }
  if (!best_letter) return L"";
  std::wstring result = std::wstring(1, *best_letter) + L":";
  for (const auto& part : best_relative) {
    if (part == "." || part.empty()) continue;
    result += L"\\" + Utf8ToWide(part.string());
  }
  // The drive folder itself yields a relative ".", which is skipped above, so only "C:" remains
  // and becomes "C:\".
  if (result.size() == 2) result += L"\\";
  return result;
}

std::wstring UserName() {
  if (const std::string& name = CurrentUserAccount().name; !name.empty()) return Utf8ToWide(name);
  if (const char* user = std::getenv("USER"); user != nullptr) return Utf8ToWide(user);
  return L"user";
}

std::wstring SHGetFolderPath(int csidl) {
  const std::wstring profile = L"C:\\Users\\" + UserName();
  std::wstring folder;
  switch (csidl) {
    case CSIDL_LOCAL_APPDATA: folder = profile + L"\\AppData\\Local"; break;
    case CSIDL_APPDATA: folder = profile + L"\\AppData\\Roaming"; break;
    case CSIDL_DESKTOPDIRECTORY: folder = profile + L"\\Desktop"; break;
    case CSIDL_PERSONAL: folder = profile + L"\\Documents"; break;
    default: return L"";
  }
  if (auto host = ToHostPath(folder)) {
    std::error_code ec;
    // Creation failures are ignored; the Windows path is returned either way.
    fs::create_directories(*host, ec);
  }
  return folder;
}

std::wstring GetModuleFileName() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return L"";
  return ToWindowsPath(self);
}

std::wstring GetModuleFolder() {
  const std::wstring path = GetModuleFileName();
  const auto last = path.find_last_of(L'\\');
  // Keeps the trailing backslash: "C:\Games\app.exe" gives "C:\Games\".
  return last == std::wstring::npos ? L"" : path.substr(0, last + 1);
}

}  // namespace win
