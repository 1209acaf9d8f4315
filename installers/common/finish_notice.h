// The finish notice: WM_INSTALLER_DONE posted to the main window.
#pragma once

#include <string>

namespace installers {

// The game id as atoi reads it: the leading decimal digits (after blanks and a sign), 0 when
// there are none.
long GameIdOf(const std::string& argument);

// Posts WM_INSTALLER_DONE (wParam the game id, lParam 0) to the first top-level window of the
// main window's class; false when there is none.
bool PostInstallerDone(const std::string& game_id_argument);

}  // namespace installers
