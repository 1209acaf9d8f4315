// The two outside IP services: the public-IP service (PublicIpServiceUrl) answers with a
// script text holding the caller's address, the geo-IP service (GeoIpServiceUrl) with the
// place and provider of an address given as "ip=".
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

struct SimIpPlace {
  std::string country;
  std::string area;
  std::string region;
  std::string city;
  std::string county;
  std::string isp;
};

class IpLocationFamily : public ServiceFamily {
 public:
  IpLocationFamily();

  void Register(RouteTable& routes) override;

  // The address the public-IP service reports (default "203.0.113.7").
  void SetPublicAddress(std::string address);
  // The place of an address; an address without one gets code 1 and an error text.
  void SetPlace(const std::string& address, SimIpPlace place);

 private:
  std::mutex mutex_;
  std::string public_address_ = "203.0.113.7";
  std::map<std::string, SimIpPlace> places_;
};

}  // namespace platform_sim
