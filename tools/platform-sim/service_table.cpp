/*
 * Maps listener names to the endpoint settings they serve, and turns a setting into a route.
 * EndpointPath looks the setting up in the platform's endpoint table; RouteForSetting then finds
 * the listener that lists the setting and builds the route's path from that endpoint path.
 */
#include "tools/platform-sim/service_table.h"

#include <string>

#include "webservices/service_settings.h"

namespace platform_sim {

namespace ws = webservices;

const std::vector<ServiceDefinition>& ServiceDefinitions() {
  // A function-local static, built once on the first call.
  static const std::vector<ServiceDefinition> definitions = {
      {"account", {ws::kAccountServiceUrl}},
      {"points", {ws::kPointsServiceUrl}},
      {"shop", {ws::kShopServiceUrl}},
      {"data", {ws::kDataServiceUrl, ws::kEditServiceUrl}},
      {"customer-service", {ws::kCustomerServiceDataUrl, ws::kCustomerServiceEditUrl}},
      {"community", {ws::kCommunityMessagesUrl}},
      {"login-check", {ws::kLoginCheckUrl}},
      {"statistics", {ws::kStatisticsServiceUrl}},
      {"documents", {ws::kDocumentListUrl, ws::kDocumentUploadUrl}},
      {"public-ip", {ws::kPublicIpServiceUrl}},
      {"geo-ip", {ws::kGeoIpServiceUrl}},
      {"sites", {}},  // the web pages of the page views (site_pages.h)
  };
  return definitions;
}

std::string_view EndpointPath(std::string_view setting) {
  for (const ws::ServiceEndpointPath& endpoint : ws::kServiceEndpointPaths)
    if (endpoint.setting == setting) return endpoint.path;
  return {};
}

std::optional<Route> RouteForSetting(std::string_view setting) {
  const std::string_view path = EndpointPath(setting);
  // An unknown setting gives an empty path and nullopt. A setting that is in the endpoint table
  // but that no listener lists also ends in nullopt.
  if (path.empty()) return std::nullopt;
  for (const ServiceDefinition& definition : ServiceDefinitions()) {
    for (std::string_view served : definition.settings) {
      if (served == setting)
        return Route{std::string(definition.service),
                     "/" + std::string(path.substr(0, path.find('?')))};
    }
  }
  return std::nullopt;
}

}  // namespace platform_sim
