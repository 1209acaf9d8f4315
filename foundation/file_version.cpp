/*
 * Finds the host file behind a Windows-style module path and reads its version resource. Absolute
 * paths are checked as given, and relative paths with a folder part are checked against the
 * current folder. Bare names are tried in the program's folder, the system folder, the Windows
 * folder and the current folder, in that order. Each candidate is also tried without a ".exe"
 * ending. GetFileVersion and GetFixedFileVersion both go through ReadResource, so they resolve
 * files the same way.
 */
#include "foundation/file_version.h"

#include <cstdio>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"
#include "platform/win/system_information.h"
#include "platform/win/version_resource.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;

bool IsBareName(const std::wstring& path) {
  // A colon counts as a separator, so "C:x.dll" is not a bare name.
  return path.find_first_of(L"\\/:") == std::wstring::npos;
}

bool IsAbsolute(const std::wstring& path) {
  // A drive letter ("C:...") or a "\\" prefix makes a path absolute; "C:x" without a backslash
  // counts as well.
  return (path.size() >= 2 && path[1] == L':') || path.rfind(L"\\\\", 0) == 0;
}

std::wstring FolderOf(const std::wstring& windows_path) {
  const auto separator = windows_path.find_last_of(L"\\/");
  // A path with no separator gives an empty folder, so the joined candidate starts with "\".
  return separator == std::wstring::npos ? std::wstring() : windows_path.substr(0, separator);
}

std::optional<fs::path> ExistingFile(const std::wstring& windows_path) {
  const auto host = win::ToHostPath(windows_path);
  std::error_code error;
  // Only regular files count; a folder of the same name is not taken as a module.
  if (host && fs::is_regular_file(*host, error)) return host;
  return std::nullopt;
}

// The path itself, else the same path without ".exe" (programs are built without it).
std::optional<fs::path> ExistingProgram(const std::wstring& windows_path) {
  if (auto file = ExistingFile(windows_path)) return file;
  // size > 4 keeps a path of just ".exe" from being stripped to an empty name.
  if (windows_path.size() > 4 && win::EndsWithIgnoringCase(windows_path, L".exe"))
    return ExistingFile(windows_path.substr(0, windows_path.size() - 4));
  return std::nullopt;
}

std::optional<win::VersionResource> ReadResource(const std::wstring& path) {
  const auto file = ResolveModuleFile(path);
  if (!file) return std::nullopt;
  return win::ReadVersionResource(*file);
}

}  // namespace

std::optional<fs::path> ResolveModuleFile(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  // The error-code overload returns an empty path instead of throwing when the current folder
  // can't be read.
  const std::wstring current = win::ToWindowsPath(fs::current_path(error));
  if (IsAbsolute(path)) return ExistingProgram(path);
  if (!IsBareName(path)) return ExistingProgram(current + L"\\" + path);

  const std::vector<std::wstring> folders = {FolderOf(win::GetModuleFileName()),
                                             win::GetSystemDirectory(),
                                             win::GetWindowsDirectory(), current};
  for (const auto& folder : folders)
    if (auto file = ExistingProgram(folder + L"\\" + path)) return file;
  return std::nullopt;
}

std::wstring GetFileVersion(const std::wstring& path) {
  const auto resource = ReadResource(path);
  if (!resource) return {};
  std::optional<std::string> version;
  for (const auto& [language, code_page] : resource->translations) {
    char block[9];
    // A translation names its string block as eight lowercase hex digits: language 0x0409 with
    // code page 1200 (0x04B0) gives "040904b0".
    std::snprintf(block, sizeof block, "%04x%04x", language, code_page);
    // Later translations overwrite earlier ones, so the last one that has a FileVersion wins.
    if (auto text = resource->QueryString(block, "FileVersion")) version = std::move(text);
  }
  if (!version) return {};
  return win::DecodeCodePage(win::kCodePageUtf8, *version);
}

bool GetFixedFileVersion(const std::wstring& path, std::uint32_t& ms, std::uint32_t& ls) {
  const auto resource = ReadResource(path);
  if (!resource) return false;
  ms = resource->file_version_ms;
  ls = resource->file_version_ls;
  return true;
}

int CompareFileVersions(std::uint32_t ms_a, std::uint32_t ls_a, std::uint32_t ms_b,
                        std::uint32_t ls_b) {
  const std::uint64_t a = std::uint64_t(ms_a) << 32 | ls_a;
  const std::uint64_t b = std::uint64_t(ms_b) << 32 | ls_b;
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace foundation
