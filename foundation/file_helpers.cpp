/*
 * Implements the file helpers over Windows-style ANSI paths by decoding them to wide text. For
 * deletion and writing, they are mapped to host paths and handled with std::filesystem and POSIX
 * calls. A write goes to a temporary file in the target's folder, which is then renamed over the
 * target, so readers see either the old or the new contents. Deletion refuses drive roots, both
 * mapped drive folders and the host's own root.
 */
#include "foundation/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/win/code_page.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

std::wstring FromAnsi(const std::string& text) { return win::DecodeCodePage(win::kCodePageAnsi, text); }

bool IsDriveRoot(const fs::path& host) {
  const fs::path normal = host.lexically_normal();
  // Each drive folder is compared both as stored and with a trailing separator, since
  // lexically_normal keeps a trailing slash and the two forms differ.
  for (const auto& [letter, drive] : win::ReadDriveTable()) {
    if (normal == drive.folder.lexically_normal() ||
        normal == (drive.folder / "").lexically_normal())
      return true;
  }
  // Also refuses the host's own root, such as "/".
  return normal == normal.root_path();
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A zero count is treated as failure too, so a write that makes no progress cannot loop
    // forever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileExists(const std::wstring& path) {
  const std::uint32_t attributes = win::GetFileAttributes(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool CreateDirectories(const std::wstring& path) {
  if (path.empty()) return false;
  // i > 0 skips a leading separator, which would give an empty prefix. The result of each
  // CreateDirectory is ignored; only the final check decides, so prefixes that already exist do no
  // harm.
  for (size_t i = 0; i < path.size(); ++i) {
    if ((path[i] == L'\\' || path[i] == L'/') && i > 0) win::CreateDirectory(path.substr(0, i));
  }
  // A path ending in a separator was already created whole by the loop.
  if (path.back() != L'\\' && path.back() != L'/') win::CreateDirectory(path);
  return win::IsExistingFolder(path);
}

bool EnsureFolder(const std::string& ansi_path) {
  const std::wstring path = FromAnsi(ansi_path);
  return win::IsExistingFolder(path) || CreateDirectories(path);
}

bool DeleteFolder(const std::string& ansi_path) {
  const auto host = win::ToHostPath(FromAnsi(ansi_path));
  if (!host || IsDriveRoot(*host)) return false;
  std::error_code ec;
  // symlink_status makes a dangling link count as present, and remove_all then deletes the link
  // itself rather than its target.
  if (!fs::exists(fs::symlink_status(*host, ec))) return false;
  fs::remove_all(*host, ec);
  // The second check confirms that nothing is left under the name.
  return !ec && !fs::exists(fs::symlink_status(*host, ec));
}

bool WriteStringToFile(const std::string& ansi_path, const std::string& text) {
  const auto host = win::ToHostPath(FromAnsi(ansi_path));
  // An empty filename means the path ends in a separator, so it names a folder, not a file.
  if (!host || host->filename().empty()) return false;
  struct stat st {};
  if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  // The temporary file sits beside the target, so rename stays on one file system and replaces the
  // target in one step.
  std::string temp = (host->parent_path() / ".write-XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  const bool written = WriteAll(fd, text);
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed and the target is left untouched.
  if (!written || !closed || std::rename(temp.c_str(), host->c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool GetDriveFreeBytes(const std::wstring& path, std::uint64_t& out) {
  // Only the first two characters are asked about, so "C:\games" queries "C:".
  if (path.size() < 2) return false;
  std::uint64_t free_to_caller = 0;
  if (!win::GetDiskFreeSpaceEx(path.substr(0, 2), &free_to_caller, nullptr, nullptr)) return false;
  out = free_to_caller;
  return true;
}

}  // namespace foundation
