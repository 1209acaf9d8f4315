// Points the request families at a running simulator: its endpoint settings become the
// process-wide ones.
#pragma once

#include "tools/platform-sim/simulator.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_urls.h"

namespace test_support {

inline void UseSimulatorEndpoints(const platform_sim::Simulator& simulator) {
  webservices::ServiceEndpoints endpoints;
  for (const auto& [setting, url] : simulator.Settings()) endpoints.urls[setting] = url;
  webservices::SetServiceEndpoints(endpoints);
}

}  // namespace test_support
