// Where the process-wide settings store keeps its file.
#pragma once

#include <string>

namespace foundation {

// <local application data>\Parvolo\userdata\setting.ini; the folder is created when missing.
std::wstring DefaultSettingFilePath();

}  // namespace foundation
