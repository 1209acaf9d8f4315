#include "tools/platform-sim/route_table.h"

#include "tools/platform-sim/json_data.h"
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

bool RouteTable::AddForJsonDataCode(std::string_view setting, std::string_view code,
                                    Handler handler) {
  const std::optional<Route> route = RouteForSetting(setting);
  if (!route) return false;
  auto key = std::make_pair(route->service, route->path);
  auto [codes, first] = coded_handlers_.try_emplace(key);
  codes->second[std::string(code)] = std::move(handler);
  if (first) {
    // The handler map's node stays where it is: the dispatcher may keep its address.
    const auto* table = &codes->second;
    Add(route->service, "POST", route->path, [table](const RecordedRequest& request) {
      const auto found = table->find(JsonDataCode(JsonDataOf(request.body)));
      if (found == table->end()) return Reply{.status = 404, .body = {}};
      return found->second(request);
    });
  }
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
