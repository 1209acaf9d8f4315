// Where the language library keeps its choice: the folders above setting.ini, made from the
// local application data folder and the running program's path.
#pragma once

#include <string>

namespace language {

// `local_folder` + "/" (unless it ends with "\" or "/") + the program's base name (the file
// name after the last "\", up to its first ".") + "\".
std::wstring MakeAppStoragePath(const std::wstring& local_folder, const std::wstring& module_path);

// The storage folder + "userdata".
std::wstring MakeUserDataPath(const std::wstring& storage_path);

// The user-data folder + "\setting.ini".
std::wstring MakeSettingFilePath(const std::wstring& user_data_path);

}  // namespace language
