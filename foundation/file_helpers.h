// Small file and folder helpers on Windows paths. Narrow paths are ANSI text.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// True when the path exists and is not a folder.
bool FileExists(const std::wstring& path);

// Creates every missing folder of the path, the last one included ("\" and "/" both
// separate). True when the folder exists at the end.
bool CreateDirectories(const std::wstring& path);

// Creates the folder (with its parents) when it is not an existing folder; true when it
// exists at the end.
bool EnsureFolder(const std::string& ansi_path);

// Deletes a folder with everything in it, or a file; the path is taken literally (no
// wildcards). False when nothing was there, the path is a drive root, or anything stayed.
bool DeleteFolder(const std::string& ansi_path);

// Replaces the file's contents with the text (created when missing). The file is replaced
// whole or not at all; false on failure.
bool WriteStringToFile(const std::string& ansi_path, const std::string& text);

// Bytes free to the caller on the drive the path begins with ("C:..."); `out` is written
// only on success.
bool GetDriveFreeBytes(const std::wstring& path, std::uint64_t& out);

}  // namespace foundation
