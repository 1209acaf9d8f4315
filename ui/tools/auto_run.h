// Starting with the desktop session: the per-user Run value "Parvolo" (the program path and
// " --autorun") and, kept in step with it, the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/<program>.desktop (~/.config when the variable is unset).
#pragma once

#include <filesystem>
#include <string>

namespace client_ui {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"Parvolo";

// On: the Run value and the autostart entry are written; off: both are removed. False when
// the key cannot be opened or created, the program path cannot be read, or a write or
// delete fails.
bool SetAutoRun(bool on);

// Deletes every Run value whose data names this program's file, and the autostart entry.
void RemoveRunEntries();

// The autostart entry's path for this program.
std::filesystem::path AutostartEntryPath();

}  // namespace client_ui
