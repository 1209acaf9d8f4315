// "/echo" on every listener: answers a POST or GET with the request's body, and counts the
// echoes (the simplest stateful family).
#pragma once

#include <atomic>
#include <cstddef>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

class EchoFamily : public ServiceFamily {
 public:
  static constexpr const char* kPath = "/echo";

  void Register(RouteTable& routes) override;
  std::size_t echo_count() const { return echo_count_.load(); }

 private:
  std::atomic<std::size_t> echo_count_{0};
};

}  // namespace platform_sim
