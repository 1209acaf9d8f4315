/*
 * Publishes a client update by copying the installer into a served folder and pointing the
 * client-version service at its URL. The copy's error code decides failure; without a
 * ClientVersionFamily the URL is still returned, but no version is offered.
 */
#include "tools/platform-sim/client_update_offer.h"

#include <system_error>

#include "tools/platform-sim/families/client_version_family.h"

namespace platform_sim {

std::string OfferClientUpdate(Simulator& sim, const std::filesystem::path& folder, const ClientUpdateOffer& offer) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(offer.installer, folder / offer.file_name,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return {};
  sim.ServePackages(folder);
  const std::string url = sim.PackageUrl() + offer.file_name;
  if (auto* family = sim.Family<ClientVersionFamily>()) family->SetNewestClient(offer.version, url);
  return url;
}

}  // namespace platform_sim
