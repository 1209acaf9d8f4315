/*
 * Carries out Win32 file calls with POSIX calls. Each call converts the Windows path through
 * ToHostPath and fails when the path has no host form, and attributes and find data come from stat
 * results. FindFiles splits the pattern at its last separator. It then either looks up one exact
 * name or lists the host folder, matching names with path_case, adding . and .. outside drive
 * roots, and sorting by name.
 */
#include "platform/win/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/win/code_page.h"
#include "platform/win/path_case.h"
#include "platform/win/paths.h"

namespace win {
namespace fs = std::filesystem;
namespace {

std::uint32_t AttributesOf(const struct stat& st, const std::string& name) {
  std::uint32_t attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Only the owner's write bit decides read-only; group and other bits are ignored.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // A name starting with a dot is hidden except "." and "..": ".git" is hidden, while "." is not
  // because its size is 1.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

FindData DataOf(const struct stat& st, const std::string& name) {
  FindData data;
  data.name = Utf8ToWide(name);
  data.attributes = AttributesOf(st, name);
  data.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  // Whole seconds only; the nanoseconds of the modification time are dropped.
  data.last_write = st.st_mtim.tv_sec;
  return data;
}

// The pattern split at its last separator: folder part (without it) and name part.
bool SplitPattern(const std::wstring& pattern, std::wstring& folder, std::wstring& name) {
  const auto last = pattern.find_last_of(L"\\/");
  if (last == std::wstring::npos) return false;
  folder = pattern.substr(0, last);
  name = pattern.substr(last + 1);
  // "C:\*.txt" splits to folder "C:", which gets its separator back so it names the drive root. A
  // pattern with no separator at all is rejected.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  return true;
}

}  // namespace

std::uint32_t GetFileAttributes(const std::wstring& path) {
  const auto host = ToHostPath(path);
  struct stat st {};
  // stat follows links, so a link reports its target's attributes, but the link's own name decides
  // HIDDEN.
  if (!host || ::stat(host->c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(st, host->filename().string());
}

bool IsExistingFolder(const std::wstring& path) {
  const std::uint32_t attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PathExists(const std::wstring& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool CreateDirectory(const std::wstring& path) {
  const auto host = ToHostPath(path);
  return host && ::mkdir(host->c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::wstring& path) {
  const auto host = ToHostPath(path);
  return host && ::rmdir(host->c_str()) == 0;
}

bool DeleteFile(const std::wstring& path) {
  const auto host = ToHostPath(path);
  struct stat st {};
  // lstat rather than stat: a link to a folder is unlinked like a file, while a real folder is
  // refused.
  if (!host || ::lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(host->c_str()) == 0;
}

std::optional<FindData> GetFileInformation(const std::wstring& path) {
  const auto host = ToHostPath(path);
  struct stat st {};
  if (!host || ::stat(host->c_str(), &st) != 0) return std::nullopt;
  return DataOf(st, host->filename().string());
}

std::optional<std::vector<FindData>> FindFiles(const std::wstring& pattern) {
  std::wstring folder, name;
  if (!SplitPattern(pattern, folder, name) || name.empty()) return std::nullopt;
  const auto host_folder = ToHostPath(folder);
  if (!host_folder) return std::nullopt;

  std::vector<FindData> found;
  if (name.find_first_of(L"*?") == std::wstring::npos) {
    // A single name without wildcards is looked up directly, and "." and ".." are refused here.
    if (name == L"." || name == L"..") return std::nullopt;
    if (auto one = GetFileInformation(folder + L"\\" + name)) found.push_back(*one);
    return found.empty() ? std::nullopt : std::optional(found);
  }

  struct stat st {};
  if (::stat(host_folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  const auto drive = DriveFolder(folder[0]);
  const bool is_drive_root = drive && host_folder->lexically_normal() == drive->lexically_normal();
  // directory_iterator never yields . and .., so they are added by hand, ahead of the sorted
  // entries, unless the folder is a drive root.
  if (!is_drive_root) {
    for (const char* dot : {".", ".."}) {
      struct stat dot_st {};
      if (path_case::MatchesPattern(name, Utf8ToWide(dot)) &&
          ::stat((*host_folder / dot).c_str(), &dot_st) == 0)
        found.push_back(DataOf(dot_st, dot));
    }
  }
  std::error_code ec;
  std::vector<FindData> entries;
  for (const auto& entry : fs::directory_iterator(*host_folder, ec)) {
    const std::string entry_name = entry.path().filename().string();
    if (!path_case::MatchesPattern(name, Utf8ToWide(entry_name))) continue;
    struct stat entry_st {};
    if (::stat(entry.path().c_str(), &entry_st) != 0) continue;  // dangling link
    entries.push_back(DataOf(entry_st, entry_name));
  }
  // An iteration error discards everything found, matched dot entries included.
  if (ec) return std::nullopt;
  // Compares upper-cased characters first. Names equal apart from case fall back to length, then
  // to exact order, so the order is fixed: "abc" comes before "ABD" (C < D), "ab" before "ABC",
  // and "A" before "a".
  std::sort(entries.begin(), entries.end(), [](const FindData& a, const FindData& b) {
    const size_t common = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < common; ++i) {
      const wchar_t x = path_case::Upper(a.name[i]), y = path_case::Upper(b.name[i]);
      if (x != y) return x < y;
    }
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  found.insert(found.end(), entries.begin(), entries.end());
  if (found.empty()) return std::nullopt;
  return found;
}

bool SetFileLastWriteTime(const std::wstring& path, std::time_t last_write) {
  const auto host = ToHostPath(path);
  if (!host) return false;
  // Access and modification times both get the same whole second, and flag 0 makes utimensat
  // follow a link to its target.
  const timespec times[2] = {{last_write, 0}, {last_write, 0}};
  return ::utimensat(AT_FDCWD, host->c_str(), times, 0) == 0;
}

}  // namespace win
