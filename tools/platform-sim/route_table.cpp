/*
 * Keeps handlers in three maps keyed by listener, method and path. Find tries the claimed handlers
 * of the request's key first, then the exact path, then the longest matching prefix. The setting
 * variants turn a setting into a route through the service table before adding.
 */
#include "tools/platform-sim/route_table.h"

#include "tools/platform-sim/service_table.h"

namespace platform_sim {

void RouteTable::Add(std::string_view service, std::string_view method, std::string_view path,
                     Handler handler) {
  // Adding again at the same key replaces the earlier handler.
  handlers_[Key(service, method, path)] = std::move(handler);
}

void RouteTable::AddPrefix(std::string_view service, std::string_view method,
                           std::string_view prefix, Handler handler) {
  prefix_handlers_[Key(service, method, prefix)] = std::move(handler);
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
  // The handler is copied into the entry of each listener, including "sites", which serves no
  // settings.
  for (const ServiceDefinition& definition : ServiceDefinitions())
    Add(definition.service, method, path, handler);
}

void RouteTable::AddClaimed(std::string_view service, std::string_view method,
                            std::string_view path, Claim claim, Handler handler) {
  // Claimed handlers pile up under a key; none is replaced, and they are tried in the order added.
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
  // The key is built from Path(), so the query string never affects which route matches.
  const Key key(request.service, request.method, request.Path());
  const auto claimed = claimed_.find(key);
  if (claimed != claimed_.end()) {
    for (const ClaimedHandler& entry : claimed->second)
      if (entry.claim(request)) return &entry.handler;
  }
  // When no claim accepts, the plain lookup runs: the exact route first, then the prefix routes.
  return Find(request.service, request.method, request.Path());
}

const RouteTable::Handler* RouteTable::Find(std::string_view service, std::string_view method,
                                            std::string_view path) const {
  const auto found = handlers_.find(Key(service, method, path));
  if (found != handlers_.end()) return &found->second;
  const Handler* best = nullptr;
  std::size_t best_length = 0;
  // Scans every prefix entry. With prefixes "/a" and "/a/b", path "/a/b/c" takes "/a/b" and path
  // "/a/x" takes "/a". An empty prefix matches any path of that listener and method.
  for (const auto& [key, handler] : prefix_handlers_) {
    const auto& [key_service, key_method, prefix] = key;
    if (key_service == service && key_method == method && path.substr(0, prefix.size()) == prefix &&
        (best == nullptr || prefix.size() > best_length)) {
      best = &handler;
      best_length = prefix.size();
    }
  }
  return best;
}

}  // namespace platform_sim
