// Whether our URL scheme is registered for this program.
#pragma once

#include <string>

namespace foundation {

inline constexpr char kUrlScheme[] = "tesselclient";

// The open command of the scheme: the program path in quotes, then the URL as one quoted
// argument ("<path>" "%1"), so a folder with blanks still names the program.
std::string MakeUrlProtocolCommand(const std::string& program_path);

// True when HKEY_CLASSES_ROOT\<scheme> has a non-empty default value and the default value of
// HKEY_CLASSES_ROOT\<scheme>\Shell\Open\Command is exactly MakeUrlProtocolCommand of the
// program path. Narrow (ANSI) text.
bool IsUrlProtocolRegistered(const std::string& scheme, const std::string& program_path);

// The registry's registration and the desktop's (the default handler of the scheme is our
// desktop entry for the program's host file) are both in place.
bool IsUrlSchemeInPlace(const std::string& scheme, const std::string& program_path);

}  // namespace foundation
