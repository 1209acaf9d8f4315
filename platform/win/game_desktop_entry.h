// A game's launcher where the Linux desktop shows it: a desktop entry in the user's
// applications folder ($XDG_DATA_HOME/applications) and, where the user has a desktop folder
// (XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop, as xdg-user-dir
// finds it), a copy there. The entry starts the game through the client: the client program
// with the game's "tesselclient://rungame/?id=<id>" command, or, without a program (or one
// whose path holds a '%', which GLib's launcher does not find), the desktop's handler of that
// URL (xdg-open). Exec arguments are quoted by platform/win/desktop_entry_text.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace win {

// The user's desktop folder when it exists (and is not the home folder itself).
std::optional<std::filesystem::path> UserDesktopFolder();

// "parvolo-game-<id>.desktop".
std::string GameDesktopEntryName(int game_id);

struct GameLauncher {
  int game_id = 0;
  std::string name;                            // UTF-8, shown by the desktop
  std::optional<std::filesystem::path> client;  // the client program; none: xdg-open
  std::optional<std::filesystem::path> icon;    // a picture file
};

// The entry's text; nullopt when the name is empty or holds a control character.
std::optional<std::string> GameDesktopEntry(const GameLauncher& launcher);

// Writes the entry into the applications folder (made when missing) and the desktop folder
// (when there is one), executable as desktops want launchers. False with the cause in
// `failure` when the entry could not be made in the applications folder.
bool WriteGameDesktopEntries(const GameLauncher& launcher, std::string* failure);

// True when the game's entry is in the applications folder.
bool HasGameDesktopEntry(int game_id);

// Removes the game's entries from both folders; the number removed.
int RemoveGameDesktopEntries(int game_id);

}  // namespace win
