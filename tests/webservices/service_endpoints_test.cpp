/*
 * Tests the loading of the service settings file. String members become URLs keyed by their
 * setting names, while the CA file, the cipher key and IV, and the local address are held in
 * fields of their own. A file that is missing, is not JSON or holds no object gives no value.
 */
#include "webservices/service_endpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "webservices/service_settings.h"

namespace webservices {
namespace {

class ServiceEndpointsTest : public testing::Test {
 protected:
  // Each call overwrites the same file in the directory named by the data-root environment
  // variable, which must be set for these tests.
  std::filesystem::path Write(const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "s.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }
};

TEST_F(ServiceEndpointsTest, ReadsUrlsAndTheTrustedAuthorities) {
  const auto endpoints = LoadServiceEndpoints(Write(R"({
      "AccountServiceUrl": "http://127.0.0.1:4000/HandlerIndex.ashx",
      "DataServiceUrl": "https://localhost:4001/data.ashx",
      "TrustedCaFile": "/tmp/ca.pem",
      "PointsServiceUrl": 5})"));
  ASSERT_TRUE(endpoints.has_value());
  EXPECT_EQ(endpoints->Url(kAccountServiceUrl), "http://127.0.0.1:4000/HandlerIndex.ashx");
  EXPECT_EQ(endpoints->Url(kDataServiceUrl), "https://localhost:4001/data.ashx");
  EXPECT_EQ(endpoints->trusted_ca_file, "/tmp/ca.pem");
  // A member that is not text is dropped rather than read as a number, and the CA file entry is
  // not counted among the URLs.
  EXPECT_EQ(endpoints->Url(kPointsServiceUrl), "");  // not text
  EXPECT_EQ(endpoints->Url(kShopServiceUrl), "");    // absent
  EXPECT_EQ(endpoints->urls.count("TrustedCaFile"), 0u);
}

TEST_F(ServiceEndpointsTest, ImplementationSettingsAreKeptApartFromTheUrls) {
  const auto with = LoadServiceEndpoints(Write(
      R"({"DesKey": "abcdefgh", "DesIv": "", "DataServiceUrl": "http://h/d", "BitTorrentLocalAddress": "127.0.0.9"})"));
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(with->des_key, std::optional<std::string>("abcdefgh"));
  // These optional fields tell an absent setting from an empty one; a non-text value counts as
  // absent.
  EXPECT_EQ(with->des_iv, std::optional<std::string>(""));  // present, though empty
  EXPECT_EQ(with->bittorrent_local_address, std::optional<std::string>("127.0.0.9"));
  // Of the four settings, only DataServiceUrl goes into the URL map.
  EXPECT_EQ(with->urls.size(), 1u);

  const auto without = LoadServiceEndpoints(Write(R"({"DataServiceUrl": "http://h/d", "DesKey": 8})"));
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->des_key.has_value());
  EXPECT_FALSE(without->des_iv.has_value());
  EXPECT_FALSE(without->bittorrent_local_address.has_value());
}

TEST_F(ServiceEndpointsTest, RejectsFilesThatAreMissingOrNoObject) {
  EXPECT_FALSE(LoadServiceEndpoints("/nonexistent/services.json").has_value());
  EXPECT_FALSE(LoadServiceEndpoints(Write("[\"http://x\"]")).has_value());
  EXPECT_FALSE(LoadServiceEndpoints(Write("not json")).has_value());
}

TEST_F(ServiceEndpointsTest, DefaultPathLiesInTheDataRoot) {
  EXPECT_EQ(DefaultServiceEndpointsPath(),
            std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "services.json");
}

}  // namespace
}  // namespace webservices
