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

// Starts libcurl and the simulator and makes the simulator the process's services.
inline testing::AssertionResult StartSimulatedServices(platform_sim::Simulator& simulator) {
  if (!webservices::InitializeCurl()) return testing::AssertionFailure() << "libcurl did not start";
  if (!simulator.Start()) return testing::AssertionFailure() << "the simulator did not start";
  UseSimulatorEndpoints(simulator);
  return testing::AssertionSuccess();
}

// A one-second connect time-out and the total time-out given, so a test that goes wrong fails
// fast.
inline void UseShortTimeouts(std::chrono::milliseconds total_timeout = std::chrono::milliseconds(3000)) {
  webservices::TransferSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(1000);
  settings.total_timeout = total_timeout;
  webservices::SetTransferSettings(settings);
}

inline void StopSimulatedServices(platform_sim::Simulator& simulator) {
  simulator.Stop();
  webservices::SetServiceEndpoints({});
}

}  // namespace test_support
