// The client-version check at start-up and the start of the update program.
#pragma once

#include <chrono>
#include <string>

namespace parvolo {

inline constexpr wchar_t kUpdateProgram[] = L"ParvoloUpdate.exe";

// The longest the start-up check holds the start: one request, no retries. A check without
// an answer only postpones an update to the next start.
inline constexpr std::chrono::milliseconds kStartupCheckBound{4000};
// The environment variable that shortens that bound (milliseconds; tests set it).
inline constexpr char kStartupCheckBoundVariable[] = "PARVOLO_STARTUP_CHECK_MS";

enum class UpdateCheck { kNewer, kCurrent, kNoAnswer };

// Asks the service, within `bound` in all, whether it offers a client version newer than this
// program's file version.
UpdateCheck CheckForUpdate(std::chrono::milliseconds bound);

// Starts program folder + "ParvoloUpdate.exe" without parameters; true when it started.
bool LaunchUpdater(const std::wstring& program_folder);

}  // namespace parvolo
