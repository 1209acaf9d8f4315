#include "games/status_folder.h"

#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace games {

std::wstring CacheFolder() {
  return win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\Parvolo\\cache\\";
}

std::wstring StatusFolderOf(const std::string& taskKey) {
  return CacheFolder() + L"status\\" + win::DecodeCodePage(win::kCodePageAnsi, taskKey) + L"\\";
}

std::optional<std::filesystem::path> HostPathOf(const std::wstring& windowsPath) {
  if (windowsPath.empty()) return std::nullopt;
  return win::ToHostPath(windowsPath);
}

}  // namespace games
