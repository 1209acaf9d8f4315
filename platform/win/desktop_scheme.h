// The desktop's side of a URL scheme registration: a desktop entry in the user's
// applications folder whose Exec line starts a program with the URL as one argument, made
// the default handler of "x-scheme-handler/<scheme>" (xdg-mime) and entered into the desktop
// database where update-desktop-database exists.
#pragma once

#include <filesystem>
#include <string>

namespace win {

// $XDG_DATA_HOME/applications, else $HOME/.local/share/applications.
std::filesystem::path UserApplicationsFolder();

// The file name of the desktop entry that opens `scheme` ("parvolo-<scheme>.desktop").
std::string SchemeDesktopEntryName(const std::string& scheme);

// The Exec line for `program`: its path (quoted by the desktop-entry rules when it holds a
// blank or another reserved character), then "%u", so the URL is one argument.
std::string DesktopExecLine(const std::filesystem::path& program);

// The whole desktop entry that opens `scheme` with `program`.
std::string SchemeDesktopEntry(const std::string& scheme, const std::filesystem::path& program);

// True when the user's entry for `scheme` holds exactly the entry for `program` and the
// user's mimeapps.list makes it the default handler of the scheme.
bool IsDesktopSchemeHandler(const std::string& scheme, const std::filesystem::path& program);

// Writes the entry (when it differs), makes it the default handler with xdg-mime and updates
// the desktop database of the applications folder when update-desktop-database is on PATH.
// False with the cause in `failure` when a step fails.
bool RegisterDesktopSchemeHandler(const std::string& scheme, const std::filesystem::path& program,
                                  std::string* failure);

}  // namespace win
