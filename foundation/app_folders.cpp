/*
 * Builds the client's folder paths by appending fixed subfolder names to the local
 * application-data folder or to the program folder. Each getter that wraps its path in Created
 * makes sure the folder exists before it returns the path.
 */
#include "foundation/app_folders.h"

#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace foundation {
namespace {

// Returns the same path it was given, so callers get it whether the folder was just made or
// already there.
std::wstring Created(const std::wstring& folder) {
  if (!win::IsExistingFolder(folder)) CreateDirectories(folder);
  return folder;
}

}  // namespace

std::wstring GetAppDataFolder() {
  return Created(GetSpecialFolder(win::CSIDL_LOCAL_APPDATA) + L"Parvolo\\");
}

std::wstring GetUserDataFolder() { return Created(GetAppDataFolder() + L"userdata"); }

std::wstring GetImageCacheFolder() { return Created(GetAppDataFolder() + L"image_cache\\"); }

std::wstring GetCacheFolder() { return GetAppDataFolder() + L"cache\\"; }

std::wstring GetDefaultImageFolder() { return Created(GetProgramFolderW() + L"default_img\\"); }

std::wstring GetLogFolder() { return GetAppDataFolder() + L"log\\"; }

std::wstring GetBrowserCacheFolder() { return GetAppDataFolder() + L"exchangecache\\"; }

}  // namespace foundation
