// The update dialog's own messages and timer. They stay inside the update program.
#pragma once

#include "platform/win/window_types.h"

namespace updater {

inline constexpr win::UINT kWmApp = 0x8000;
inline constexpr win::UINT WM_UPDATE_NOT_NEEDED = kWmApp + 3000;
// wParam: the version text (const wchar_t*, valid during the call).
inline constexpr win::UINT WM_UPDATE_VERSION = kWmApp + 3001;
inline constexpr win::UINT WM_UPDATE_DOWNLOADING = kWmApp + 3002;
inline constexpr win::UINT WM_UPDATE_FAILED = kWmApp + 3004;
inline constexpr win::UINT WM_UPDATE_INSTALLER_STARTED = kWmApp + 3005;

inline constexpr win::UINT_PTR TIMER_DOWNLOAD_PROGRESS = 1001;
inline constexpr win::UINT kDownloadProgressMs = 500;

}  // namespace updater
