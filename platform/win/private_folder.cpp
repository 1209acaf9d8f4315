/*
 * Makes the folder with mode 0700 when it is missing, then judges it with lstat.
 * PrivateFolderRefusal returns the reason for refusing, empty when the folder passes, and
 * EnsurePrivateFolder turns that into a bool and a log line.
 */
#include "platform/win/private_folder.h"

#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace win {

std::string PrivateFolderRefusal(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  // EEXIST is not a failure: an existing folder is checked as it stands and its mode is never
  // changed.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::string("it cannot be made: ") + std::strerror(errno);
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "it is a link, not a folder";
  if (!S_ISDIR(info.st_mode)) return "it is not a folder";
  if (info.st_uid != ::geteuid()) return "it belongs to user " + std::to_string(info.st_uid);
  // Any group or other permission bit refuses the folder; mode 0750 gives "its mode is 0750, not
  // 0700".
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("its mode is ") + mode + ", not 0700";
  }
  return {};
}

bool EnsurePrivateFolder(const std::filesystem::path& folder) {
  const std::string refusal = PrivateFolderRefusal(folder);
  if (refusal.empty()) return true;
  LOG(ERROR) << "the folder " << folder.string() << " is not trusted for local channels: " << refusal;
  return false;
}

}  // namespace win
