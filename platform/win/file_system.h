// Small file-system calls in the Win32 shape, on Windows paths (mapped through paths.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace win {

inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;

// GetFileAttributes: FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_ARCHIVE for a file,
// plus READONLY (no write permission for the owner) and HIDDEN (a name starting with ".");
// INVALID_FILE_ATTRIBUTES when the path does not exist or is not on a mapped drive.
std::uint32_t GetFileAttributes(const std::wstring& path);

// Whether the path is an existing folder / exists at all.
bool IsExistingFolder(const std::wstring& path);
bool PathExists(const std::wstring& path);

// CreateDirectory: creates one folder; false when it exists already or its parent is missing.
bool CreateDirectory(const std::wstring& path);

// RemoveDirectory: removes an empty folder.
bool RemoveDirectory(const std::wstring& path);

// DeleteFile: removes a file (not a folder).
bool DeleteFile(const std::wstring& path);

// What a file search reports for one name.
struct FindData {
  std::wstring name;           // the name on disk
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;      // 0 for folders
  std::time_t last_write = 0;  // seconds since the epoch (UTC)
};

// GetFileAttributesEx-like: the data of one path (its name is the last component).
std::optional<FindData> GetFileInformation(const std::wstring& path);

// FindFirstFile/FindNextFile: the entries that match the pattern's last component ("*" and
// "?" as wildcards, letter case ignored) in the folder the pattern names. As on Windows, a
// folder other than a drive root also lists "." and "..". The order is by name, letter case
// ignored. Empty (no value) when the search finds nothing.
std::optional<std::vector<FindData>> FindFiles(const std::wstring& pattern);

// Sets the last-access and last-write times of a file or folder.
bool SetFileLastWriteTime(const std::wstring& path, std::time_t last_write);

}  // namespace win
