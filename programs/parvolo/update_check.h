// The client-version check at start-up and the start of the update program.
#pragma once

#include <string>

namespace parvolo {

inline constexpr wchar_t kUpdateProgram[] = L"ParvoloUpdate.exe";

// True when the service offers a client version newer than this program's file version.
bool IsUpdateNeeded();

// Starts program folder + "ParvoloUpdate.exe" without parameters; true when it started.
bool LaunchUpdater(const std::wstring& program_folder);

}  // namespace parvolo
