// The fixed disk's serial (sysfs, else the /dev/disk/by-id names) and the SMBIOS values.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/win/system_information.h"
#include "platform/win/sysfs_text.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// Block devices that are not disks: loop, RAM and compressed-RAM disks, device-mapper and
// software RAID volumes, optical and floppy drives, network block devices.
bool IsNonDiskName(const std::string& name) {
  // Prefix matches, so "loop0" and "nbd12" are excluded, as is any other name that starts with one
  // of these.
  static constexpr std::array<std::string_view, 8> kPrefixes = {"loop", "ram", "zram", "dm-",
                                                                "md",   "sr",  "fd",   "nbd"};
  return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                     [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
}

bool IsFixedDisk(const fs::path& block) {
  const std::string name = block.filename().string();
  if (IsNonDiskName(name)) return false;
  // A missing removable file reads as "" and does not exclude the device.
  if (sysfs::ReadTrimmedOrEmpty(block / "removable") == "1") return false;
  std::error_code error;
  const fs::path real = fs::canonical(block, error);
  // canonical resolves the sysfs link to the device's real location; if resolution fails, the
  // device is not excluded on this ground.
  if (!error && real.string().find("/devices/virtual/") != std::string::npos) return false;
  // Only a block entry with a device link counts as a disk.
  return fs::exists(block / "device", error);
}

// The serial part of a /dev/disk/by-id name: "ata-<model>_<serial>" gives <serial>,
// "virtio-<serial>" gives <serial>.
std::string SerialFromIdName(const std::string& id_name) {
  // "ata-Model_X_S123" gives "S123" and "virtio-abc" gives "abc"; a name without '-' makes find
  // return npos, and npos + 1 wraps to 0, so the whole name is used.
  const std::string rest = id_name.substr(id_name.find('-') + 1);
  const auto underscore = rest.rfind('_');
  return underscore == std::string::npos ? rest : rest.substr(underscore + 1);
}

std::string SerialFromDiskIds(const fs::path& by_id, const std::string& disk) {
  static constexpr std::array<std::string_view, 5> kBuses = {"nvme-", "ata-", "scsi-",
                                                             "virtio-", "mmc-"};
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(by_id, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code link_error;
    const fs::path target = fs::read_symlink(entry.path(), link_error);
    // The link target's last component must be the disk's own name, so links to partitions such as
    // "sda1" are dropped.
    if (link_error || target.filename() != disk) continue;  // partitions and other disks
    // NVMe names of these two forms are skipped; only other "nvme-" names are kept.
    if (name.rfind("nvme-eui.", 0) == 0 || name.rfind("nvme-nvme.", 0) == 0) continue;
    if (std::any_of(kBuses.begin(), kBuses.end(),
                    [&](std::string_view bus) { return name.rfind(bus, 0) == 0; }))
      names.push_back(name);
  }
  // Sorting makes the choice repeatable, and the alphabetical order of the names decides which bus
  // is tried first, for example "ata-" before "nvme-".
  std::sort(names.begin(), names.end());
  for (const auto& name : names)
    if (std::string serial = SerialFromIdName(name); !serial.empty()) return serial;
  return {};
}

}  // namespace

std::string HostSystemInformation::DiskSerial() {
  std::vector<fs::path> blocks;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(locations_.sys / "block", error))
    blocks.push_back(entry.path());
  // Sorted so that "sda" is considered before "sdb" regardless of directory order.
  std::sort(blocks.begin(), blocks.end());

  for (const auto& block : blocks) {
    if (!IsFixedDisk(block)) continue;
    // The device's own serial file is tried first, then the block entry's, then the by-id names.
    for (const fs::path& file : {block / "device" / "serial", block / "serial"})
      if (std::string serial = sysfs::ReadTrimmedOrEmpty(file); !serial.empty()) return serial;
    if (std::string serial =
            SerialFromDiskIds(locations_.dev / "disk" / "by-id", block.filename().string());
        !serial.empty())
      return serial;
  }
  return {};
}

// A missing or unreadable file gives "".
std::string HostSystemInformation::DmiValue(const char* name) const {
  return sysfs::ReadTrimmedOrEmpty(locations_.sys / "class" / "dmi" / "id" / name);
}

std::string HostSystemInformation::BaseboardSerial() { return DmiValue("board_serial"); }

std::string HostSystemInformation::BaseboardProduct() { return DmiValue("board_name"); }

// Reads product_serial.
std::string HostSystemInformation::BiosSerial() { return DmiValue("product_serial"); }

}  // namespace win
