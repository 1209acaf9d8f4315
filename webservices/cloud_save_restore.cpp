// UnzipIntoParent: the restored save folder is made beside the live one and swapped in whole.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <glog/logging.h>

#include "foundation/text_conversions.h"
#include "foundation/zip_archive.h"
#include "platform/win/paths.h"
#include "webservices/cloud_save_files.h"

namespace webservices {
namespace {
namespace fs = std::filesystem;

bool FsyncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Every folder below (and with) `top` on disk, so that the names in them are.
bool FsyncFolders(const fs::path& top) {
  std::error_code ec;
  if (!FsyncPath(top, O_DIRECTORY)) return false;
  for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec) && !FsyncPath(it->path(), O_DIRECTORY))
      return false;
  }
  return !ec;
}

// A hidden folder beside the save folder, removed with what it holds when it goes.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& beside) {
    std::string pattern =
        (beside.parent_path() / ("." + beside.filename().string() + ".restore-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A copy of the live folder (its files hard links where the file system allows: unpacking
// replaces a file by renaming a new one over its name, so the live files stay untouched).
bool CopyLiveFolder(const fs::path& live, const fs::path& copy) {
  std::error_code ec;
  if (!fs::exists(live, ec)) return fs::create_directory(copy, ec);
  const auto shape = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
  fs::copy(live, copy, shape | fs::copy_options::create_hard_links, ec);
  if (!ec) return true;
  fs::remove_all(copy, ec);
  fs::copy(live, copy, shape, ec);
  return !ec;
}

// Puts `fresh` in the place of `live`; the old folder ends at `fresh`'s name (when there was
// one), to be removed with the staging folder.
bool SwapIn(const fs::path& fresh, const fs::path& live) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(live, ec))) return ::rename(fresh.c_str(), live.c_str()) == 0;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, live.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // No atomic exchange on this file system: two renames.
  const fs::path old = fresh.parent_path() / ".old";
  if (::rename(live.c_str(), old.c_str()) != 0) return false;
  if (::rename(fresh.c_str(), live.c_str()) == 0) return true;
  ::rename(old.c_str(), live.c_str());
  return false;
}

}  // namespace

bool UnzipIntoParent(const std::string& zip_path, const std::string& folder) {
  const std::size_t last = folder.find_last_of("\\/");
  if (last == std::string::npos || last + 1 == folder.size()) return false;
  const std::wstring own_name = foundation::AnsiToWide(folder.substr(last + 1));
  const auto live = win::ToHostPath(foundation::AnsiToWide(folder));
  if (!live || !win::ToHostPath(foundation::AnsiToWide(zip_path))) return false;

  std::error_code ec;
  fs::create_directories(live->parent_path(), ec);
  StagingFolder staging(*live);
  if (!staging.ok()) {
    LOG(WARNING) << "Cloud save restore: no staging folder beside " << live->string();
    return false;
  }
  const fs::path fresh = staging.path() / live->filename();
  if (!CopyLiveFolder(*live, fresh)) {
    LOG(WARNING) << "Cloud save restore: could not copy " << live->string();
    return false;
  }
  foundation::UnzipOptions options;
  options.top_folder = own_name;
  options.flush_files = true;
  if (!foundation::UnzipToFolder(foundation::AnsiToWide(zip_path),
                                 win::ToWindowsPath(staging.path()), options)) {
    LOG(WARNING) << "Cloud save restore: " << zip_path << " could not be unpacked whole; "
                 << live->string() << " is left as it was";
    return false;
  }
  if (!FsyncFolders(fresh) || !SwapIn(fresh, *live) || !FsyncPath(live->parent_path(), O_DIRECTORY)) {
    LOG(WARNING) << "Cloud save restore: could not put the restored folder in place of "
                 << live->string() << " (" << std::strerror(errno) << ")";
    return false;
  }
  return true;
}

}  // namespace webservices
