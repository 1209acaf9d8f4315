#include "tools/platform-sim/route_table.h"

#include "tools/platform-sim/service_table.h"

namespace platform_sim {

void RouteTable::Add(std::string_view service, std::string_view method, std::string_view path,
                     Handler handler) {
  handlers_[Key(service, method, path)] = std::move(handler);
}

bool RouteTable::AddForSetting(std::string_view setting, std::string_view method,
                               Handler handler) {
  const std::optional<Route> route = RouteForSetting(setting);
  if (!route) return false;
  Add(route->service, method, route->path, std::move(handler));
  return true;
}

void RouteTable::AddOnEveryService(std::string_view method, std::string_view path,
                                   Handler handler) {
  for (const ServiceDefinition& definition : ServiceDefinitions())
    Add(definition.service, method, path, handler);
}

const RouteTable::Handler* RouteTable::Find(std::string_view service, std::string_view method,
                                            std::string_view path) const {
  const auto found = handlers_.find(Key(service, method, path));
  return found != handlers_.end() ? &found->second : nullptr;
}

}  // namespace platform_sim
