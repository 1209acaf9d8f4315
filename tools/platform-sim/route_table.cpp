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

bool RouteTable::AddForSetting(std::string_view setting, std::string_view method,
                               Matcher matcher, Handler handler) {
  const std::optional<Route> route = RouteForSetting(setting);
  if (!route) return false;
  matched_handlers_[Key(route->service, method, route->path)].push_back(
      {std::move(matcher), std::move(handler)});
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

const RouteTable::Handler* RouteTable::Find(std::string_view service, std::string_view method,
                                            std::string_view path,
                                            const RecordedRequest& request) const {
  const auto matched = matched_handlers_.find(Key(service, method, path));
  if (matched != matched_handlers_.end()) {
    for (const MatchedHandler& candidate : matched->second)
      if (candidate.matcher && candidate.matcher(request)) return &candidate.handler;
  }
  return Find(service, method, path);
}

}  // namespace platform_sim
