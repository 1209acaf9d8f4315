/*
 * Builds the set of request families the simulator registers. Each call creates new objects, so
 * every family starts from its default state.
 */
#include "tools/platform-sim/families/family_list.h"

#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/families/client_version_family.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/families/echo_family.h"
#include "tools/platform-sim/families/statistics_family.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/families/ip_location_family.h"
#include "tools/platform-sim/site_pages.h"

namespace platform_sim {

// Adding a family takes one include and one push_back here. Families appear in the returned vector
// in the order they are pushed.
std::vector<std::unique_ptr<ServiceFamily>> MakeServiceFamilies() {
  std::vector<std::unique_ptr<ServiceFamily>> families;
  families.push_back(std::make_unique<EchoFamily>());
  families.push_back(std::make_unique<UserCentreFamily>());
  families.push_back(std::make_unique<StatisticsFamily>());
  families.push_back(std::make_unique<AccountFamily>());
  families.push_back(std::make_unique<ClientVersionFamily>());
  families.push_back(std::make_unique<IpLocationFamily>());
  families.push_back(std::make_unique<CloudSaveFamily>());
  families.push_back(std::make_unique<CatalogueFamily>());
  families.push_back(std::make_unique<SitePagesFamily>());
  return families;
}

}  // namespace platform_sim
