/*
 * Builds the cache and status-folder paths and maps Windows paths to host paths.
 */
#include "games/status_folder.h"

#include "foundation/app_folders.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace games {

std::wstring CacheFolder() { return foundation::GetCacheFolder(); }

std::wstring StatusFolderOf(const std::string& taskKey) {
  // For the key "g_10005" this is the cache folder followed by status\g_10005\; the key is decoded
  // from the ANSI code page.
  return CacheFolder() + L"status\\" + win::DecodeCodePage(win::kCodePageAnsi, taskKey) + L"\\";
}

std::optional<std::filesystem::path> HostPathOf(const std::wstring& windowsPath) {
  if (windowsPath.empty()) return std::nullopt;
  return win::ToHostPath(windowsPath);
}

}  // namespace games
