// Quiet removal of the legacy product that earlier clients were installed as.
#pragma once

#include <string>

namespace foundation {

inline constexpr wchar_t kLegacyProductCode[] = L"{7487CB46-8924-4798-BCA6-B367DC1FE7DC}";

// Every "/X" becomes "/q /X", left to right; the search goes on after the inserted text.
std::wstring MakeQuietUninstallCommand(const std::wstring& command);

// Runs the legacy product's quiet uninstall command when its "UninstallString" is set, and
// waits until it ends; its exit code is not looked at. The command is split into a program
// and its arguments by the Windows rules and started directly, without a shell. False when
// nothing ran.
bool RemoveLegacyProduct();

}  // namespace foundation
