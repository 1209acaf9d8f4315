// The exit codes of the installer programs (Caskel, Tarrow), as the client reads them.
#pragma once

namespace foundation {

// The game is installed.
inline constexpr int kInstallerExitInstalled = 0;
// No window could be made: nothing was installed and nobody was told.
inline constexpr int kInstallerExitNoWindow = 2;
// Nothing was installed (refused, failed or cancelled); the installer told the person itself.
inline constexpr int kInstallerExitNotInstalled = 3;

}  // namespace foundation
