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

void RouteTable::AddClaimed(std::string_view service, std::string_view method,
                            std::string_view path, Claim claim, Handler handler) {
  claimed_[Key(service, method, path)].push_back({std::move(claim), std::move(handler)});
}

bool RouteTable::AddClaimedForSetting(std::string_view setting, std::string_view method,
                                      Claim claim, Handler handler) {
  const std::optional<Route> route = RouteForSetting(setting);
  if (!route) return false;
  AddClaimed(route->service, method, route->path, std::move(claim), std::move(handler));
  return true;
}

const RouteTable::Handler* RouteTable::Find(const RecordedRequest& request) const {
  const Key key(request.service, request.method, request.Path());
  const auto claimed = claimed_.find(key);
  if (claimed != claimed_.end()) {
    for (const ClaimedHandler& entry : claimed->second)
      if (entry.claim(request)) return &entry.handler;
  }
  const auto found = handlers_.find(key);
  return found != handlers_.end() ? &found->second : nullptr;
}

const RouteTable::Handler* RouteTable::Find(std::string_view service, std::string_view method,
                                            std::string_view path) const {
  const auto found = handlers_.find(Key(service, method, path));
  return found != handlers_.end() ? &found->second : nullptr;
}

}  // namespace platform_sim
