// What the log folder and the crash report folder keep between runs: the logs of the last
// runs, bounded by count and size, and the newest crash reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace foundation {

struct LogRetention {
  std::size_t runs = 10;                    // runs kept, the one starting included
  std::uintmax_t totalBytes = 50ull << 20;  // what the earlier runs' logs may hold
  std::size_t crashReports = 10;            // newest reports kept
};

// The bounds the program uses.
inline constexpr LogRetention kLogRetention{};

// Before a run starts logging into `folder`: removes the files of the oldest runs until at
// most runs - 1 earlier runs remain and they hold at most totalBytes; the newest earlier
// run is always kept. A run is the set of glog files of one process (same process id);
// other files count as a run each, sub-folders are left alone. The folder is created when
// missing; false when it does not exist afterwards.
bool RotateLogFolder(const std::filesystem::path& folder, const LogRetention& retention);

// Keeps the `keep` newest regular files of the crash report folder and removes the others.
void PruneCrashReports(const std::filesystem::path& folder, std::size_t keep);

}  // namespace foundation
