// The main window's messages, as the game library names them.
#pragma once

#include "foundation/main_window_messages.h"

namespace games {

using foundation::kMainWindowClassName;
using foundation::WM_ADD_TO_DOWNLOAD_CENTRE;
using foundation::WM_DOWNLOAD_COUNT_CHANGED;
using foundation::WM_OPEN_DOWNLOAD_CENTRE;
using foundation::WM_GAME_EXITED;
using foundation::WM_GAME_STARTED;
using foundation::WM_INSTALL_FINISHED;
using foundation::WM_OPEN_GAME_PAGE;
using foundation::WM_UNINSTALL_FINISHED;

}  // namespace games
