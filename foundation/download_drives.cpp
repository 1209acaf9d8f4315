#include "foundation/download_drives.h"

#include "platform/win/paths.h"

namespace foundation {

DriveSnapshot ReadLogicalDrives() {
  DriveSnapshot snapshot;
  snapshot.system_root = L"C:\\";
  for (const std::wstring& root : win::GetLogicalDriveStrings()) {
    LogicalDrive drive;
    drive.root = root;
    // Z: shows the whole host file system: never a place for games.
    drive.fixed = win::GetDriveType(root) == win::DRIVE_FIXED && root.rfind(L"Z:", 0) != 0;
    std::uint64_t free_to_caller = 0;
    // When the query fails, free_bytes stays empty, and the chooser treats that as zero.
    if (win::GetDiskFreeSpaceEx(root, &free_to_caller, nullptr, nullptr))
      drive.free_bytes = free_to_caller;
    snapshot.drives.push_back(drive);
  }
  return snapshot;
}

std::wstring ChooseDownloadDriveRoot(const DriveSnapshot& snapshot) {
  int fixed_count = 0;
  std::uint64_t best_free = 0;
  const std::wstring* best = nullptr;
  for (const LogicalDrive& drive : snapshot.drives) {
    if (!drive.fixed) continue;
    ++fixed_count;
    const std::uint64_t free = drive.free_bytes.value_or(0);
    // Strict > keeps the first of equals and never picks a drive with zero free bytes. Example: C:
    // 50 GB, D: 10 GB, E: 10 GB gives D:.
    if (drive.root != snapshot.system_root && free > best_free) {
      best_free = free;
      best = &drive.root;
    }
  }
  // The system drive counts toward fixed_count though it can never be best, so a lone fixed C:
  // returns the system root.
  if (fixed_count == 1 || best == nullptr) return snapshot.system_root;
  return *best;
}

}  // namespace foundation
