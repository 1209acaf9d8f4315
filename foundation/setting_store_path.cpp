/*
 * Builds the settings file path by appending "\setting.ini" to the user data folder.
 */
#include "foundation/setting_store_path.h"

#include "foundation/app_folders.h"

namespace foundation {

std::wstring DefaultSettingFilePath() { return GetUserDataFolder() + L"\\setting.ini"; }

}  // namespace foundation
