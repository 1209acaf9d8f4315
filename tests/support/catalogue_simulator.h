// A platform simulator whose endpoints the request functions use, with short time-outs, and
// pictures it serves on the data listener.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace test_support {

// A fixture that starts the simulated services before each test and stops them after it.
// catalogue_ stays null until SetUp has found the catalogue family, so tests use it only inside
// their bodies.
class CatalogueSimulatorTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp, so the test body does not run against services that never
    // started.
    ASSERT_TRUE(StartSimulatedServices(simulator_));
    UseShortTimeouts();
    catalogue_ = simulator_.Family<platform_sim::CatalogueFamily>();
    ASSERT_NE(catalogue_, nullptr);
  }
  void TearDown() override { StopSimulatedServices(simulator_); }

  void ScriptDataReply(std::string body) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    // Only the body is set, so delivery and use keep their defaults.
    ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  }
  void ScriptDroppedConnection() {
    platform_sim::ScriptedReply reply;
    reply.delivery = platform_sim::Delivery::DropConnection;
    // Always makes every request to the data service drop, including any retries.
    reply.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  }
  std::size_t DataRequestCount() const {
    return simulator_.RequestsTo(webservices::kDataServiceUrl).size();
  }
  // A picture served by the simulator at path on the data listener; returns its URL.
  std::string ServePicture(const std::string& path, const std::string& bytes,
                           platform_sim::ScriptUse use = platform_sim::ScriptUse::Always) {
    platform_sim::ScriptedReply reply;
    reply.body = bytes;
    reply.content_type = "image/png";
    reply.use = use;
    simulator_.Script(platform_sim::Route{"data", path}, reply);
    // The URL joins the data listener's base URL with path, so a path of /p.png gives that base
    // followed by /p.png.
    return simulator_.BaseUrl("data") + path;
  }
  std::size_t RequestsTo(const std::string& path) const {
    // Counts the requests the simulator recorded for path, for example to see whether a picture
    // was fetched again.
    return simulator_.RequestsTo(platform_sim::Route{"data", path}).size();
  }

  platform_sim::Simulator simulator_;
  platform_sim::CatalogueFamily* catalogue_ = nullptr;
};

}  // namespace test_support
