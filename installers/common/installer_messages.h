// The installers' own window messages (they never leave the installer's process) and the
// finish notice they post to the main window.
#pragma once

#include "foundation/main_window_messages.h"
#include "platform/win/window_types.h"

namespace installers {

inline constexpr win::UINT WM_INSTALLER_EVENT = 0x502;  // WM_USER + 0x102
inline constexpr win::WPARAM INSTALLER_EVENT_DONE = 0x503;
inline constexpr win::WPARAM INSTALLER_EVENT_FAILED = 0x504;
inline constexpr win::WPARAM INSTALLER_EVENT_SCANNED = 0x505;
inline constexpr win::WPARAM INSTALLER_EVENT_EXTRACT_ERROR = 0xF;

// Progress handed from a worker to the window's thread (codes of our own choosing).
// The bar and the percentage label: lParam the percentage (signed).
inline constexpr win::WPARAM INSTALLER_EVENT_PERCENT = 0x506;
// The status label: lParam a std::wstring* that the window's thread takes over and deletes.
inline constexpr win::WPARAM INSTALLER_EVENT_STATUS_TEXT = 0x507;
// The bar alone: lParam its value.
inline constexpr win::WPARAM INSTALLER_EVENT_BAR = 0x508;
// The pre-scan could not read the archive: lParam the result code.
inline constexpr win::WPARAM INSTALLER_EVENT_SCAN_FAILED = 0x509;

inline constexpr win::UINT WM_INSTALLER_DONE = foundation::WM_INSTALLER_DONE;  // 0x8FA5

}  // namespace installers
