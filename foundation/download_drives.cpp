#include "foundation/download_drives.h"

#include <sys/statvfs.h>

#include "platform/win/paths.h"

namespace foundation {

DriveSnapshot ReadLogicalDrives() {
  DriveSnapshot snapshot;
  snapshot.system_root = L"C:\\";
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const auto folder = win::DriveFolder(letter);
    if (!folder) continue;
    LogicalDrive drive;
    drive.root = std::wstring(1, letter) + L":\\";
    drive.fixed = letter != L'Z';
    struct statvfs info {};
    if (::statvfs(folder->c_str(), &info) == 0)
      drive.free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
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
    if (drive.root != snapshot.system_root && free > best_free) {
      best_free = free;
      best = &drive.root;
    }
  }
  if (fixed_count == 1 || best == nullptr) return snapshot.system_root;
  return *best;
}

}  // namespace foundation
