// The kinds, states and install methods of a product record.
#pragma once

#include "foundation/product_types.h"

namespace games {

// ProductType: what a product is.
using foundation::kProductEnvironment;
using foundation::kProductGame;
using foundation::kProductPatch;
using foundation::kProductTools;
using foundation::kUnknownProductType;
using foundation::ProductTypeFromName;

// ProductStatus: the record's `status`.
inline constexpr int kStatusNotInstalled = 0;
inline constexpr int kStatusInstalled = 1;
inline constexpr int kStatusInstalledOther = 2;  // never set by the client; counts as installed
inline constexpr int kStatusDownloading = 3;     // downloading or queued
inline constexpr int kStatusInstalling = 4;      // its installer program is running
inline constexpr int kStatusRunning = 5;

// InstallType: how a product is installed.
inline constexpr int kInstallOwnSetup = 0;  // its own setup program; folder found in the registry
inline constexpr int kInstallRar = 1;       // RAR package, installed by Caskel.exe
inline constexpr int kInstallMsi = 2;       // MSI package, installed by Tarrow.exe

// Game ids start here.
inline constexpr int kFirstGameId = 10000;

}  // namespace games
