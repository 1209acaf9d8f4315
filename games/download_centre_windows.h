// The windows the download centre shows; the main window provides them.
#pragma once

#include "platform/win/window_types.h"

namespace games {

// Private messages of the download-centre window (no parameters).
inline constexpr win::UINT WM_DOWNLOAD_CENTRE_SHOW_COMPLETED = win::WM_USER + 0x101;
inline constexpr win::UINT WM_DOWNLOAD_CENTRE_UPDATE_COUNT = win::WM_USER + 0x102;
inline constexpr win::UINT WM_DOWNLOAD_CENTRE_INSTALL_STATES = win::WM_USER + 0x103;

class IDownloadCentreWindows {
 public:
  virtual ~IDownloadCentreWindows() = default;
  // Creates the download-centre window over `parent`; null when it cannot be made.
  virtual win::HWND CreateDownloadCentre(win::HWND parent, bool isVipUser) = 0;
  // Centres and shows the window modally; returns when it is closed.
  virtual void RunModal(win::HWND window) = 0;
  virtual void DestroyDownloadCentre(win::HWND window) = 0;
  // Creates, centres and shows the clean-up window modally; it deletes itself when closed.
  virtual void RunCleanEnvironment(win::HWND parent) = 0;
};

}  // namespace games
