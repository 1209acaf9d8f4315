// A newer client offered by the client-version service, with an installer the package
// service serves.
#pragma once

#include <filesystem>
#include <string>

#include "tools/platform-sim/simulator.h"

namespace platform_sim {

struct ClientUpdateOffer {
  std::string version;                      // as the service writes it
  std::filesystem::path installer;          // the program copied in as the installer
  std::string file_name = "ParvoloSetup.exe";
};

// Copies the installer into `folder`, serves that folder on the package service and has the
// client-version service offer the version with the installer's URL. Returns the URL; empty
// when the installer could not be copied.
std::string OfferClientUpdate(Simulator& sim, const std::filesystem::path& folder, const ClientUpdateOffer& offer);

}  // namespace platform_sim
