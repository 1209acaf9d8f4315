// One simulator per root: an exclusive lock on <root>/platform-sim/platform-sim.lock, held
// while the simulator runs, with the holder's process id in the file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace platform_sim {

class RootLock {
 public:
  explicit RootLock(const std::filesystem::path& root);
  ~RootLock();
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // The process that holds the lock when this one could not take it (when it says).
  std::optional<pid_t> holder() const { return holder_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  std::optional<pid_t> holder_;
};

}  // namespace platform_sim
