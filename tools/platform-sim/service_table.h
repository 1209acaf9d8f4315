// The simulator's listeners, one per web-service host, and the endpoint settings each one
// serves. Endpoints that share a host in the platform share a listener here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "tools/platform-sim/reply.h"

namespace platform_sim {

struct ServiceDefinition {
  std::string_view service;                // listener name, e.g. "data"
  std::vector<std::string_view> settings;  // endpoint settings served there
};

const std::vector<ServiceDefinition>& ServiceDefinitions();

// The endpoint path of a setting after the host ("data.ashx", "cityjson?ie=utf-8"); empty
// for an unknown setting.
std::string_view EndpointPath(std::string_view setting);

// The listener and path that a setting's URL reaches; nullopt for an unknown setting.
std::optional<Route> RouteForSetting(std::string_view setting);

}  // namespace platform_sim
