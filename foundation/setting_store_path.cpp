#include "foundation/setting_store_path.h"

#include <filesystem>
#include <system_error>

#include "platform/win/paths.h"

namespace foundation {

std::wstring DefaultSettingFilePath() {
  const std::wstring folder =
      win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\Parvolo\\userdata";
  if (auto host = win::ToHostPath(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(*host, ignored);
  }
  return folder + L"\\setting.ini";
}

}  // namespace foundation
