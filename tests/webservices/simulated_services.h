// A fixture for the request functions: the platform simulator on loopback, its endpoints
// made current, and helpers to script replies and read the bodies that went out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_urls.h"

namespace webservices {

class SimulatedServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(sim_));
  }
  void TearDown() override { test_support::StopSimulatedServices(sim_); }

  // The next request to the endpoint gets this body (every request with always).
  void Script(std::string_view setting, std::string body, bool always = false) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    if (always) reply.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(sim_.Script(setting, reply));
  }
  // Every attempt at the endpoint loses its connection: the client gets an empty reply.
  void Drop(std::string_view setting) {
    platform_sim::ScriptedReply reply;
    reply.delivery = platform_sim::Delivery::DropConnection;
    reply.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(sim_.Script(setting, reply));
  }

  std::vector<std::string> Bodies(std::string_view setting) const {
    std::vector<std::string> bodies;
    for (const auto& request : sim_.RequestsTo(setting)) bodies.push_back(request.body);
    return bodies;
  }
  std::string OnlyBody(std::string_view setting) const {
    const std::vector<std::string> bodies = Bodies(setting);
    EXPECT_EQ(bodies.size(), 1u) << setting;
    return bodies.empty() ? std::string() : bodies.back();
  }

  platform_sim::Simulator sim_;
};

}  // namespace webservices
