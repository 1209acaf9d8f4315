// The launchers of an installed game that the Linux desktop shows (desktop entries, see
// platform/win/game_desktop_entry.h), besides the shortcuts in the Windows view's desktop
// folder. They start the game with the client program beside this program.
#pragma once

#include <string>

namespace foundation {

// Makes the game's launchers; false (with a log line) when none could be made.
bool PutGameLaunchers(int game_id, const std::wstring& game_name, const std::wstring& icon_file);

// Removes them (when there are any).
void RemoveGameLaunchers(int game_id);

}  // namespace foundation
