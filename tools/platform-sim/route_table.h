// The ordinary replies of the simulator: request families register a handler per listener,
// method and path.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/reply.h"

namespace platform_sim {

class RouteTable {
 public:
  using Handler = std::function<Reply(const RecordedRequest& request)>;

  void Add(std::string_view service, std::string_view method, std::string_view path,
           Handler handler);
  // At the listener and path of an endpoint setting; false for an unknown setting.
  bool AddForSetting(std::string_view setting, std::string_view method, Handler handler);
  // At the listener and path of an endpoint setting, for the requests whose "JsonData="
  // object has this code (json_data.h); the families that share an endpoint each add their
  // codes. A request with a code nobody added gets 404 with an empty body. False for an
  // unknown setting.
  bool AddForJsonDataCode(std::string_view setting, std::string_view code, Handler handler);
  // At the same path of every listener.
  void AddOnEveryService(std::string_view method, std::string_view path, Handler handler);

  // nullptr when nothing is registered there.
  const Handler* Find(std::string_view service, std::string_view method,
                      std::string_view path) const;

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, Handler, std::less<>> handlers_;
  // (listener, path) -> code -> handler, behind the dispatching handler at that route.
  std::map<std::pair<std::string, std::string>, std::map<std::string, Handler, std::less<>>>
      coded_handlers_;
};

}  // namespace platform_sim
