// The main window's messages, as the game library names them.
#pragma once

#include "foundation/main_window_messages.h"

namespace games {

using foundation::kDownloadTipClassName;
using foundation::kMainWindowClassName;
using foundation::WM_ADD_TO_DOWNLOAD_CENTRE;
using foundation::WM_CLOSE_DOWNLOAD_CENTRE;
using foundation::WM_CLOSE_DOWNLOAD_TIP;
using foundation::WM_DOWNLOAD_COUNT_CHANGED;
using foundation::WM_DOWNLOAD_NO_SPACE;
using foundation::WM_DOWNLOAD_NOT_STARTED;
using foundation::WM_DOWNLOAD_RECORD_READY;
using foundation::WM_GAME_EXITED;
using foundation::WM_GAME_STARTED;
using foundation::WM_GAME_TILE_MASKS;
using foundation::WM_GAME_UPDATE_CHECKED;
using foundation::WM_INSTALL_FINISHED;
using foundation::WM_INSTALLER_NOT_STARTED;
using foundation::WM_OPEN_DOWNLOAD_CENTRE;
using foundation::WM_OPEN_GAME_PAGE;
using foundation::WM_RECENT_GAMES_CHANGED;
using foundation::WM_RUN_OR_INSTALL_GAME;
using foundation::WM_UNINSTALL_FINISHED;
using foundation::WM_UNINSTALL_GAME;
using foundation::WM_USER_DATA_LOADED;
using foundation::WM_USER_LOGGED_IN;
using foundation::WM_VIEW_GAME;

}  // namespace games
