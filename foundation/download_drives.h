// The drives a default download folder can be placed on, and the choice among them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct LogicalDrive {
  std::wstring root;  // "D:\"
  bool fixed = false;  // DRIVE_FIXED
  std::optional<std::uint64_t> free_bytes;  // none when it cannot be read
};

struct DriveSnapshot {
  std::wstring system_root;  // the system folder up to and including its first "\"
  std::vector<LogicalDrive> drives;  // in GetLogicalDriveStrings order
};

// The machine's drives: C: (the system drive) is fixed. Z: shows the whole host file system
// and is not offered as a place for games.
DriveSnapshot ReadLogicalDrives();

// The root for the default download folder: the system root when it is the only fixed
// drive or no other fixed drive has free space; otherwise the fixed non-system drive with
// the most free space (the first of equals).
std::wstring ChooseDownloadDriveRoot(const DriveSnapshot& snapshot);

}  // namespace foundation
