// Demo packages installed by the game installer programs: a RAR archive (stored entries) or
// a Windows Installer package (built with wixl) holding the demo game and its payload.
#pragma once

#include <filesystem>
#include <string>

namespace platform_sim {

inline constexpr int kDemoInstallRar = 1;
inline constexpr int kDemoInstallMsi = 2;

// The package's file name inside its folder: "<ProductName>.rar" or "<ProductName>.msi".
std::string InstallerPackageFile(const std::string& product_name, int install_type);

// Writes the package into `folder` from the game program and payload bytes; for an MSI
// package the per-game key's "Path" and "GUID" are among its registry values. False with
// `error` set on failure.
bool WriteInstallerPackage(const std::filesystem::path& folder, const std::string& product_name,
                           const std::string& game_name, int game_id, int install_type,
                           const std::filesystem::path& game_program, const std::string& payload,
                           std::string& error);

}  // namespace platform_sim
