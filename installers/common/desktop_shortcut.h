// The desktop shortcut of an installed game: the Internet shortcut "<short name>.url" in the
// user's desktop folder, and beside it a desktop entry "<short name>.desktop" that opens the
// same tesselclient:// URL with the desktop's URL handler.
#pragma once

#include <string>

namespace installers {

// "tesselclient://rungame/?id=<id>".
std::wstring GameUrl(const std::wstring& game_id);

// The .url file's text (ANSI lines ended by CR LF).
std::string InternetShortcutText(const std::wstring& game_id, const std::wstring& icon_file);

// The desktop entry's text (UTF-8).
std::string DesktopEntryText(const std::wstring& short_name, const std::wstring& game_id,
                             const std::wstring& icon_file);

// Writes both files into the desktop folder (which is not created when missing). True when
// the .url file was written. A short name that is no plain file name (holding a separator,
// a drive colon, or only dots) writes nothing.
bool CreateDesktopShortcut(const std::wstring& short_name, const std::wstring& game_id,
                           const std::wstring& icon_file);

}  // namespace installers
