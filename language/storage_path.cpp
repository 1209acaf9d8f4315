/*
 * Builds the folder, user-data and setting.ini paths of the language library by plain string
 * joining, with no file system access.
 */
#include "language/storage_path.h"

namespace language {

// Example: "C:\Data" with module "D:\apps\game.launcher.exe" gives "C:\Data/game\".
std::wstring MakeAppStoragePath(const std::wstring& local_folder, const std::wstring& module_path) {
  std::wstring path = local_folder;
  if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'/';
  const auto separator = module_path.find_last_of(L'\\');
  std::wstring name = separator == std::wstring::npos ? module_path : module_path.substr(separator + 1);
  // Cuts at the first '.', so "a.b.exe" gives "a".
  name = name.substr(0, name.find(L'.'));
  return path + name + L"\\";
}

std::wstring MakeUserDataPath(const std::wstring& storage_path) { return storage_path + L"userdata"; }

std::wstring MakeSettingFilePath(const std::wstring& user_data_path) { return user_data_path + L"\\setting.ini"; }

}  // namespace language
