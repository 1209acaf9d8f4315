// The small pure parts of the update program: the resume file's name, the percentage text,
// version equality and where an installer may come from.
#include <gtest/gtest.h>

#include "updater/installer_check.h"
#include "updater/installer_source.h"
#include "updater/update_cache.h"
#include "updater/update_dialog.h"

namespace updater {
namespace {

TEST(UrlHashTest, IsTheDjb2RecurrenceFromZeroOverTheBytes) {
  const struct {
    std::string url;
    std::uint32_t hash;
  } cases[] = {
      {"", 0u},
      {"a", 97u},
      {"ab", 97u * 33u + 98u},
      // Wraps around at 32 bits and takes bytes above 127 as unsigned.
      {"http://127.0.0.1:8080/ParvoloSetup.exe", 3327565514u},
      {"http://例子.cn/安装.exe", 1055308721u},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlHash(c.url), c.hash) << c.url;
}

TEST(UrlHashTest, TheResumeFileNameIsTheUnsignedDecimalHash) {
  // The hash is above 2^31: no sign appears.
  EXPECT_EQ(ResumeFileName("C:\\cache\\update_cache\\", "http://127.0.0.1:8080/ParvoloSetup.exe"),
            "C:\\cache\\update_cache\\3327565514.resume");
  EXPECT_EQ(ResumeFileName("C:\\u\\", "a"), "C:\\u\\97.resume");
}

TEST(PercentTextTest, HasTwoDigitsAtLeast) {
  const struct {
    int percent;
    const wchar_t* text;
  } cases[] = {{0, L"00%"}, {7, L"07%"}, {42, L"42%"}, {100, L"100%"}};
  for (const auto& c : cases) EXPECT_EQ(PercentText(c.percent), c.text) << c.percent;
}

TEST(IsSameVersionTest, ComparesPartsAsNumbers) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"1.0.2.0", L"1.0.2.0", true},  {L"1.0.2.0", L"1.0.2", true},    {L"1.0.02.0", L"1.0.2.0", true},
      {L"1.0.2.0", L"1.0.3.0", false}, {L"1.0.2.0", L"1.0.2.1", false}, {L"", L"1.0.2.0", false},
      {L"1.0.2.0", L"", false},        {L"1.0.2a", L"1.0.2", false},    {L"...", L"0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSameVersion(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(InstallerSourceTest, OnlyTheExactOriginOfAServiceOverHttpsOrLoopbackHttp) {
  webservices::ServiceEndpoints endpoints;
  endpoints.urls["DataServiceUrl"] = "http://127.0.0.1:4000/data.ashx";
  endpoints.urls["PackageServiceUrl"] = "https://Packages.Example.test:8443/";
  endpoints.urls["PictureServiceUrl"] = "https://pictures.example.test/";
  endpoints.urls["MirrorUrl"] = "http://192.0.2.10:8080/";
  endpoints.urls["SixUrl"] = "http://[::1]:4001/";
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:4000/ParvoloSetup.exe", true},
      {"HTTPS://packages.example.test:8443/setup/ParvoloSetup.exe", true},
      {"https://pictures.example.test:443/ParvoloSetup.exe", true},
      {"https://pictures.example.test/ParvoloSetup.exe", true},
      {"http://[::1]:4001/ParvoloSetup.exe", true},
      {"http://127.0.0.1:5000/ParvoloSetup.exe", false},          // another port of the host
      {"http://127.0.0.1/ParvoloSetup.exe", false},               // the scheme's port
      {"https://127.0.0.1:4000/ParvoloSetup.exe", false},         // another scheme
      {"https://packages.example.test/setup/ParvoloSetup.exe", false},
      {"http://packages.example.test:8443/ParvoloSetup.exe", false},
      {"http://pictures.example.test/ParvoloSetup.exe", false},
      {"http://192.0.2.10:8080/ParvoloSetup.exe", false},         // plain http, not loopback
      {"http://packages.example.test.evil.test/ParvoloSetup.exe", false},
      {"http://localhost:4000/ParvoloSetup.exe", false},
      {"http://127.0.0.1:4000@evil.test/ParvoloSetup.exe", false},
      {"ftp://127.0.0.1:4000/ParvoloSetup.exe", false},
      {"file:///etc/passwd", false},
      {"//127.0.0.1:4000/ParvoloSetup.exe", false},
      {"127.0.0.1:4000/ParvoloSetup.exe", false},
      {"http://127.0.0.1:4000/Parvolo Setup.exe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckInstallerSource(c.url, endpoints).empty(), c.allowed) << c.url;
  EXPECT_FALSE(CheckInstallerSource("http://127.0.0.1/a.exe", webservices::ServiceEndpoints{}).empty());
}

TEST(InstallerSourceTest, LoopbackAddresses) {
  for (const char* host : {"127.0.0.1", "127.255.0.9", "[::1]"}) EXPECT_TRUE(IsLoopbackAddress(host)) << host;
  for (const char* host : {"", "localhost", "128.0.0.1", "127.0.0.256", "127.0.0.1.evil.test", "127.0.0", "[::2]",
                           "10.0.0.1", "+127.0.0.1"})
    EXPECT_FALSE(IsLoopbackAddress(host)) << host;
}

}  // namespace
}  // namespace updater
