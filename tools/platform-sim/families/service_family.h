// A request family of the simulator: its state and the routes that answer it. Each family
// lives in its own files and is listed in family_list.cpp.
#pragma once

#include "tools/platform-sim/route_table.h"

namespace platform_sim {

class Simulator;

class ServiceFamily {
 public:
  virtual ~ServiceFamily() = default;
  // Registers the family's handlers. Handlers run on the listeners' threads, concurrently:
  // a family guards its own state.
  virtual void Register(RouteTable& routes) = 0;
  // Called once every listener runs (to learn their addresses).
  virtual void Started(const Simulator& /*simulator*/) {}
};

}  // namespace platform_sim
