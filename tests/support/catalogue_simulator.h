// A platform simulator whose endpoints the request functions use, with short time-outs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_urls.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"
#include "webservices/transfer_settings.h"

namespace test_support {

class CatalogueSimulatorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(webservices::InitializeCurl());
    ASSERT_TRUE(simulator_.Start());
    webservices::ServiceEndpoints endpoints;
    for (const auto& [name, url] : simulator_.Settings()) endpoints.urls[name] = url;
    webservices::SetServiceEndpoints(endpoints);
    webservices::TransferSettings settings;
    settings.connect_timeout = std::chrono::milliseconds(1000);
    settings.total_timeout = std::chrono::milliseconds(3000);
    webservices::SetTransferSettings(settings);
    catalogue_ = simulator_.Family<platform_sim::CatalogueFamily>();
    ASSERT_NE(catalogue_, nullptr);
  }
  void TearDown() override {
    simulator_.Stop();
    webservices::SetServiceEndpoints({});
  }

  void ScriptDataReply(std::string body) {
    platform_sim::ScriptedReply reply;
    reply.body = std::move(body);
    ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  }
  void ScriptDroppedConnection() {
    platform_sim::ScriptedReply reply;
    reply.delivery = platform_sim::Delivery::DropConnection;
    reply.use = platform_sim::ScriptUse::Always;
    ASSERT_TRUE(simulator_.Script(webservices::kDataServiceUrl, reply));
  }
  std::size_t DataRequestCount() const {
    return simulator_.RequestsTo(webservices::kDataServiceUrl).size();
  }

  platform_sim::Simulator simulator_;
  platform_sim::CatalogueFamily* catalogue_ = nullptr;
};

}  // namespace test_support
