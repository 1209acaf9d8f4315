/*
 * Takes a non-blocking exclusive flock on the lock file. On success it writes this process's id
 * into the file; on failure it reads the id the holder wrote. When open fails it stays unheld and
 * names no holder.
 */
#include "tools/platform-sim/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform_sim {

RootLock::RootLock(const std::filesystem::path& root) : file_(root / "platform-sim" / "platform-sim.lock") {
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // LOCK_NB makes a second simulator on the same root fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid > 0) holder_ = static_cast<pid_t>(pid);
    ::close(fd);
    return;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Truncating first removes any longer id left in the file by an earlier holder.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The lock holds without the note of its holder.
  }
  fd_ = fd;
}

// Closing the descriptor releases the flock.
RootLock::~RootLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform_sim
