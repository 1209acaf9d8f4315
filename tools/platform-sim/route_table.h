// The ordinary replies of the simulator: request families register a handler per listener,
// method and path.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/reply.h"

namespace platform_sim {

class RouteTable {
 public:
  using Handler = std::function<Reply(const RecordedRequest& request)>;
  // Whether a handler answers this request (several families share one endpoint, each
  // answering its own request codes).
  using Claim = std::function<bool(const RecordedRequest& request)>;

  void Add(std::string_view service, std::string_view method, std::string_view path,
           Handler handler);
  // At the listener and path of an endpoint setting; false for an unknown setting.
  bool AddForSetting(std::string_view setting, std::string_view method, Handler handler);
  // At every path of the listener that begins with prefix (when no exact route matches;
  // the longest prefix wins).
  void AddPrefix(std::string_view service, std::string_view method, std::string_view prefix,
                 Handler handler);
  // At the same path of every listener.
  void AddOnEveryService(std::string_view method, std::string_view path, Handler handler);

  // A handler for the requests that claim accepts, tried before the route's plain handler,
  // in the order added.
  void AddClaimed(std::string_view service, std::string_view method, std::string_view path,
                  Claim claim, Handler handler);
  bool AddClaimedForSetting(std::string_view setting, std::string_view method, Claim claim,
                            Handler handler);

  // nullptr when nothing is registered there.
  const Handler* Find(std::string_view service, std::string_view method,
                      std::string_view path) const;
  // The first claimed handler that accepts the request, else the plain handler of its
  // listener, method and path, else the longest prefix route; nullptr when there is none.
  const Handler* Find(const RecordedRequest& request) const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  struct ClaimedHandler {
    Claim claim;
    Handler handler;
  };
  std::map<Key, Handler, std::less<>> handlers_;
  std::map<Key, Handler, std::less<>> prefix_handlers_;
  std::map<Key, std::vector<ClaimedHandler>, std::less<>> claimed_;
};

}  // namespace platform_sim
