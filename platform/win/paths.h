// Windows paths over the host file system.
//
// The system's code keeps Windows paths ("C:\Users\...\AppData\Local\Parvolo\"); this layer
// maps them onto host paths through a drive table kept in <root>/drives.ini. By default C: is
// <root>/drive_c and Z: is "/"; a host path outside every other drive is seen as Z:\...
//
// drives.ini holds one section per drive letter; entries there add drives or change the
// defaults, and anything unreadable in it is ignored. Lines starting with ";" or "#" are
// comments.
//   [D:]
//   path = /srv/games
//   type = removable
//   free = 1048576
//   total = 4194304
// path: the host folder (a relative one lies below <root>); type: fixed (default), removable,
// remote, cdrom or ramdisk; free: bytes reported free instead of the host's (tests); total:
// total bytes reported with `free` (default: `free`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace win {

// <root>: $PARVOLO_ROOT, else $XDG_DATA_HOME/parvolo, else ~/.local/share/parvolo.
std::filesystem::path ParvoloRoot();

// Drive types (GetDriveType).
inline constexpr unsigned DRIVE_UNKNOWN = 0;
inline constexpr unsigned DRIVE_NO_ROOT_DIR = 1;
inline constexpr unsigned DRIVE_REMOVABLE = 2;
inline constexpr unsigned DRIVE_FIXED = 3;
inline constexpr unsigned DRIVE_REMOTE = 4;
inline constexpr unsigned DRIVE_CDROM = 5;
inline constexpr unsigned DRIVE_RAMDISK = 6;

struct Drive {
  std::filesystem::path folder;  // absolute host folder
  unsigned type = DRIVE_FIXED;
  std::optional<std::uint64_t> free_bytes;   // overrides the host's free space
  std::optional<std::uint64_t> total_bytes;  // used only with free_bytes
};

// Upper-case drive letter -> drive.
using DriveTable = std::map<wchar_t, Drive>;

// The defaults (C: and Z:) with the entries of <root>/drives.ini applied over them.
DriveTable ReadDriveTable();

// Writes the whole table to <root>/drives.ini (atomically); false on failure.
bool WriteDriveTable(const DriveTable& table);

// Adds or replaces one drive in <root>/drives.ini; false on failure or a letter outside A-Z.
bool SetDrive(wchar_t letter, const Drive& drive);

// The host folder of a drive letter ('C' or 'c'), if mapped.
std::optional<std::filesystem::path> DriveFolder(wchar_t letter);

// Maps a Windows path ("C:\dir\file", "c:/dir", "\\?\C:\dir") to a host path. ".." and "."
// components are resolved without leaving the drive. A component whose exact name is absent
// matches an existing entry that differs only in letter case. Empty when the drive is not
// mapped or the path is not absolute.
std::optional<std::filesystem::path> ToHostPath(const std::wstring& windows_path);

// Maps a host path to its Windows form on the drive whose folder holds it most closely
// ("C:\..." inside drive C's folder, "Z:\..." for the rest by default); empty when no drive
// holds it.
std::wstring ToWindowsPath(const std::filesystem::path& host_path);

// GetLogicalDriveStrings: the roots of the mapped drives ("C:\", "Z:\"), in letter order.
std::vector<std::wstring> GetLogicalDriveStrings();

// GetDriveType of the drive a path begins with ("C:\", "C:", "c:\dir"); DRIVE_NO_ROOT_DIR
// when the drive is not mapped or the text names no drive.
unsigned GetDriveType(const std::wstring& root_path);

// GetDiskFreeSpaceEx: bytes free to the caller, total bytes and total free bytes of the drive
// that holds `path` (an existing folder or a drive such as "C:"), from the drive table's
// override or else statvfs of the mapped folder. Null outputs are skipped; false (nothing
// written) when the path is not on a mapped drive or cannot be examined.
bool GetDiskFreeSpaceEx(const std::wstring& path, std::uint64_t* free_to_caller,
                        std::uint64_t* total, std::uint64_t* total_free);

// The user name the special folders use.
std::wstring UserName();

// CSIDL values the system uses.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_APPDATA = 0x001a;

// SHGetFolderPathW: the special folder as a Windows path without a trailing separator;
// empty for an unknown CSIDL. The folder is created on the host when missing.
std::wstring SHGetFolderPath(int csidl);

// The running program's full path as a Windows path (GetModuleFileNameW).
std::wstring GetModuleFileName();

// The running program's folder as a Windows path ending with "\"; empty when unknown.
std::wstring GetModuleFolder();

}  // namespace win
