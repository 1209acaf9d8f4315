// TEMPORARY stand-in until the application folders land; removed before the merge.
#include <filesystem>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "foundation/zip_archive.h"
#include "platform/win/paths.h"

namespace foundation {
namespace fs = std::filesystem;
std::wstring GetProgramPathW() { return win::GetModuleFileName(); }
std::string GetProgramPathA() { return WideToAnsi(GetProgramPathW()); }
// Keeps the trailing backslash, e.g. L"C:\\a\\b.exe" gives L"C:\\a\\"; a path without a backslash
// gives an empty string.
std::wstring GetParentFolder(const std::wstring& path) {
  const auto last = path.find_last_of(L'\\');
  return last == std::wstring::npos ? L"" : path.substr(0, last + 1);
}
std::wstring GetProgramFolderW() { return GetParentFolder(GetProgramPathW()); }
std::string GetProgramFolderA() { return WideToAnsi(GetProgramFolderW()); }
std::wstring GetProgramFileName(bool with_extension) {
  std::wstring name = GetProgramPathW().substr(GetProgramFolderW().size());
  // Cuts at the first dot, so L"a.b.exe" gives L"a".
  if (!with_extension) name = name.substr(0, name.find(L'.'));
  return name;
}
std::string GetProgramBaseNameA() { return WideToAnsi(GetProgramFileName(false)); }
// True when the folder exists afterwards, including when it already did; false when the path has
// no host path.
bool CreateDirectories(const std::wstring& path) {
  auto host = win::ToHostPath(path);
  std::error_code ec;
  if (!host) return false;
  fs::create_directories(*host, ec);
  return fs::is_directory(*host, ec);
}
bool FileExists(const std::wstring& path) {
  auto host = win::ToHostPath(path);
  std::error_code ec;
  // A directory counts as not existing.
  return host && fs::exists(*host, ec) && !fs::is_directory(*host, ec);
}
bool DeleteFolder(const std::string& ansi_path) {
  auto host = win::ToHostPath(AnsiToWide(ansi_path));
  std::error_code ec;
  // A folder that is missing, or that cannot be removed, gives false.
  return host && fs::remove_all(*host, ec) > 0;
}
// Creates the folder on every call; the folders built from it below are not created, except
// userdata.
std::wstring GetAppDataFolder() {
  std::wstring f = win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\Parvolo\\";
  CreateDirectories(f);
  return f;
}
// Unlike its siblings, the result has no trailing backslash.
std::wstring GetUserDataFolder() { std::wstring f = GetAppDataFolder() + L"userdata"; CreateDirectories(f); return f; }
std::wstring GetCacheFolder() { return GetAppDataFolder() + L"cache\\"; }
std::wstring GetLogFolder() { return GetAppDataFolder() + L"log\\"; }
std::wstring GetBrowserCacheFolder() { return GetAppDataFolder() + L"exchangecache\\"; }
bool UnzipToFolder(const std::wstring&, const std::wstring&) { return false; }
}  // namespace foundation
