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

bool EnsurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder.parent_path(), ignored);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    LOG(ERROR) << "cannot make the private folder " << folder.string() << ": " << std::strerror(errno);
    return false;
  }
  struct stat info {};
  std::string refusal;
  if (::lstat(folder.c_str(), &info) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    refusal = "it is not a folder";
  } else if (info.st_uid != ::geteuid()) {
    refusal = "it belongs to user " + std::to_string(info.st_uid);
  } else if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    refusal = std::string("its mode is ") + mode + ", not 0700";
  }
  if (refusal.empty()) return true;
  LOG(ERROR) << "the folder " << folder.string() << " is not trusted for local channels: " << refusal;
  return false;
}

}  // namespace win
