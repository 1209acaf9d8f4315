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
  // Whether a handler takes a request (several families share one endpoint, each taking its
  // own request codes).
  using Matcher = std::function<bool(const RecordedRequest& request)>;

  void Add(std::string_view service, std::string_view method, std::string_view path,
           Handler handler);
  // At the listener and path of an endpoint setting; false for an unknown setting.
  bool AddForSetting(std::string_view setting, std::string_view method, Handler handler);
  // At an endpoint, for the requests that matcher takes; tried in the order added, before the
  // endpoint's handler without a matcher.
  bool AddForSetting(std::string_view setting, std::string_view method, Matcher matcher,
                     Handler handler);
  // At the same path of every listener.
  void AddOnEveryService(std::string_view method, std::string_view path, Handler handler);

  // nullptr when nothing is registered there.
  const Handler* Find(std::string_view service, std::string_view method,
                      std::string_view path) const;
  // The first matching handler for the request, else the one without a matcher.
  const Handler* Find(std::string_view service, std::string_view method, std::string_view path,
                      const RecordedRequest& request) const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  struct MatchedHandler {
    Matcher matcher;
    Handler handler;
  };
  std::map<Key, Handler, std::less<>> handlers_;
  std::map<Key, std::vector<MatchedHandler>, std::less<>> matched_handlers_;
};

}  // namespace platform_sim
