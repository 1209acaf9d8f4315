/*
 * Returns the picture cache path under local application data after creating the folder. Creation
 * failures are ignored and the path is returned regardless.
 */
#include "games/image_cache_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/win/paths.h"

namespace games {

std::wstring ImageCacheFolder() {
  const std::wstring folder =
      win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\Parvolo\\image_cache\\";
  if (const auto host = win::ToHostPath(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(*host, ignored);
  }
  return folder;
}

}  // namespace games
