// Windows paths over the host file system.
//
// The system's code keeps Windows paths ("C:\Users\...\AppData\Local\Parvolo\"); this layer
// maps them onto host paths through a drive table kept in <root>/drives.ini. By default C: is
// <root>/drive_c and Z: is "/"; a host path outside every other drive is seen as Z:\...
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace win {

// <root>: $PARVOLO_ROOT, else $XDG_DATA_HOME/parvolo, else ~/.local/share/parvolo.
std::filesystem::path ParvoloRoot();

// Maps a Windows path ("C:\dir\file", "c:/dir", "\\?\C:\dir") to a host path. ".." and "."
// components are resolved without leaving the drive. A component whose exact name is absent
// matches an existing entry that differs only in letter case. Empty when the drive is not
// mapped or the path is not absolute.
std::optional<std::filesystem::path> ToHostPath(const std::wstring& windows_path);

// Maps a host path to its Windows form ("C:\..." inside drive C's folder, "Z:\..." otherwise).
std::wstring ToWindowsPath(const std::filesystem::path& host_path);

// The host folder of a drive letter ('C'), if mapped.
std::optional<std::filesystem::path> DriveFolder(wchar_t letter);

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

}  // namespace win
