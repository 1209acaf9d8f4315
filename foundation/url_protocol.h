// Whether our URL scheme is registered for this program.
#pragma once

#include <string>

namespace foundation {

inline constexpr char kUrlScheme[] = "tesselclient";

// True when HKEY_CLASSES_ROOT\<scheme> has a non-empty default value and the default value of
// HKEY_CLASSES_ROOT\<scheme>\Shell\Open\Command is exactly the program path + " %1".
// Narrow (ANSI) text.
bool IsUrlProtocolRegistered(const std::string& scheme, const std::string& program_path);

}  // namespace foundation
