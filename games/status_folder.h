// Where the downloads keep their status: the cache folder's "status\<task key>\".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace games {

// <local application data>\Parvolo\cache\ (Windows path, with the trailing backslash).
std::wstring CacheFolder();
// The cache folder + "status\" + the key (ANSI) + "\".
std::wstring StatusFolderOf(const std::string& taskKey);
// A Windows path on the host; empty when the path is not on a mapped drive.
std::optional<std::filesystem::path> HostPathOf(const std::wstring& windowsPath);

}  // namespace games
