#include "platform/win/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/win/code_page.h"

namespace win {
namespace fs = std::filesystem;
namespace {

std::wstring Widen(const std::string& utf8) { return DecodeCodePage(kCodePageUtf8, utf8); }
std::string Narrow(const std::wstring& wide) { return EncodeCodePage(kCodePageUtf8, wide); }

wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

// Splits the part after "X:" into components, resolving "." and "..".
std::vector<std::wstring> Components(const std::wstring& rest) {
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

bool EqualsIgnoreCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

// The entry of `folder` named `name`, or one that differs only in letter case.
fs::path MatchComponent(const fs::path& folder, const std::wstring& name) {
  fs::path exact = folder / Narrow(name);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(exact, ec)) || !fs::is_directory(folder, ec)) return exact;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (EqualsIgnoreCase(Widen(entry.path().filename().string()), name)) return entry.path();
  }
  return exact;
}

}  // namespace

fs::path ParvoloRoot() {
  if (const char* root = std::getenv("PARVOLO_ROOT"); root != nullptr && *root != '\0') return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
    return fs::path(data) / "parvolo";
  return fs::path(HomeFolder()) / ".local" / "share" / "parvolo";
}

std::optional<fs::path> DriveFolder(wchar_t letter) {
  switch (Upper(letter)) {
    case L'C': return ParvoloRoot() / "drive_c";
    case L'Z': return fs::path("/");
    default: return std::nullopt;
  }
}

std::optional<fs::path> ToHostPath(const std::wstring& windows_path) {
  std::wstring path = windows_path;
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  if (path.size() < 2 || path[1] != L':') return std::nullopt;
  auto base = DriveFolder(path[0]);
  if (!base) return std::nullopt;
  fs::path host = *base;
  for (const std::wstring& part : Components(path.substr(2))) host = MatchComponent(host, part);
  return host;
}

std::wstring ToWindowsPath(const fs::path& host_path) {
  const fs::path absolute = fs::absolute(host_path).lexically_normal();
  auto in_drive = [&](wchar_t letter) -> std::optional<std::wstring> {
    auto folder = DriveFolder(letter);
    if (!folder) return std::nullopt;
    const fs::path base = fs::absolute(*folder).lexically_normal();
    const fs::path relative = absolute.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::wstring result = std::wstring(1, letter) + L":";
    for (const auto& part : relative) {
      if (part == ".") continue;
      result += L"\\" + Widen(part.string());
    }
    if (result.size() == 2) result += L"\\";
    return result;
  };
  if (auto c = in_drive(L'C')) return *c;
  return *in_drive(L'Z');
}

std::wstring UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
    return Widen(pw->pw_name);
  if (const char* user = std::getenv("USER"); user != nullptr) return Widen(user);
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

}  // namespace win
