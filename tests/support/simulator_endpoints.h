// Points the request families at a running simulator: its endpoint settings become the
// process-wide ones.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_urls.h"
#include "webservices/transfer_settings.h"

namespace test_support {

inline void UseSimulatorEndpoints(const platform_sim::Simulator& simulator) {
  webservices::ServiceEndpoints endpoints;
  for (const auto& [setting, url] : simulator.Settings()) endpoints.urls[setting] = url;
  webservices::SetServiceEndpoints(endpoints);
}

// Starts the simulator and makes it the process's services, with a one-second connect
// time-out and the total time-out given, so a test that goes wrong fails fast.
inline testing::AssertionResult StartSimulatedServices(
    platform_sim::Simulator& simulator,
    std::chrono::milliseconds total_timeout = std::chrono::milliseconds(3000)) {
  if (!webservices::InitializeCurl()) return testing::AssertionFailure() << "libcurl did not start";
  if (!simulator.Start()) return testing::AssertionFailure() << "the simulator did not start";
  UseSimulatorEndpoints(simulator);
  webservices::TransferSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(1000);
  settings.total_timeout = total_timeout;
  webservices::SetTransferSettings(settings);
  return testing::AssertionSuccess();
}

inline void StopSimulatedServices(platform_sim::Simulator& simulator) {
  simulator.Stop();
  webservices::SetServiceEndpoints({});
}

}  // namespace test_support
