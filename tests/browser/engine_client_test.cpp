// The engine client's own rules: switches, the error text and download file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browser/client_download_handler.h"
#include "browser/client_handler.h"
#include "browser/engine_switches.h"
#include "tests/support/scoped_root.h"

namespace browser {
namespace {

// One case: the switches, whether a ClientApp is expected, and the proxy type and config it should
// carry.
struct ProxyCase {
  std::vector<std::wstring> arguments;
  bool app;
  int type;
  const char* config;
};

class ProxySwitchTest : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxySwitchTest, MakesAClientAppOnlyForAUsableProxy) {
  InitEngineCommandLine(GetParam().arguments);
  web::EngineSettings settings;
  std::unique_ptr<ClientApp> app;
  ASSERT_TRUE(LoadEngineSettings(settings, app));
  ASSERT_EQ(app != nullptr, GetParam().app);
  // With no app there is no proxy to check.
  if (!app) return;
  EXPECT_EQ(app->proxy_type, GetParam().type);
  EXPECT_EQ(app->proxy_config, GetParam().config);
}

// No switch gives no app, and "direct" gives type 0. "named" needs a config, giving type 1, and
// "pac" gives type 2. "named" without a config and "socks" even with one give no app.
INSTANTIATE_TEST_SUITE_P(
    Switches, ProxySwitchTest,
    testing::Values(ProxyCase{{}, false, 0, ""}, ProxyCase{{L"--proxy-type=direct"}, true, 0, ""},
                    ProxyCase{{L"--proxy-type=named"}, false, 0, ""},
                    ProxyCase{{L"--proxy-type=named", L"--proxy-config=127.0.0.1:3128"}, true, 1, "127.0.0.1:3128"},
                    ProxyCase{{L"--proxy-type=pac", L"--proxy-config=http://h/p.pac"}, true, 2, "http://h/p.pac"},
                    ProxyCase{{L"--proxy-type=socks", L"--proxy-config=h:1"}, false, 0, ""}));

TEST(EngineSwitchTest, LogSeverityIsCaseSensitiveAndDefaultsToError) {
  InitEngineCommandLine({L"--log-severity=Verbose"});
  // The value is matched case-sensitively: "Verbose" gives 2, while "verbose" falls to -1.
  EXPECT_EQ(EngineLogSeverity(), 2);
  InitEngineCommandLine({L"--log-severity=verbose"});
  EXPECT_EQ(EngineLogSeverity(), -1);
  InitEngineCommandLine({L"--log-severity=disable"});
  EXPECT_EQ(EngineLogSeverity(), 99);
}

TEST(EngineSwitchTest, PageSettingsFollowTheSwitchesAndFileAccessIsAlwaysOff) {
  InitEngineCommandLine({L"--javascript-disabled", L"--image-load-disabled", L"--default-encoding=GBK"});
  web::ViewSettings settings;
  ASSERT_TRUE(LoadBrowserSettings(settings));
  EXPECT_FALSE(settings.javascript);
  EXPECT_FALSE(settings.images);
  // Local storage stays on although no switch asks for it.
  EXPECT_TRUE(settings.local_storage);
  EXPECT_EQ(settings.default_encoding, "GBK");
  EXPECT_FALSE(settings.file_access_from_file_urls);
  EXPECT_FALSE(settings.universal_access_from_file_urls);
  // No switch turns them on.
  InitEngineCommandLine({L"--allow-file-access-from-files", L"--allow-universal-access-from-files"});
  ASSERT_TRUE(LoadBrowserSettings(settings));
  EXPECT_FALSE(settings.file_access_from_file_urls);
  EXPECT_FALSE(settings.universal_access_from_file_urls);
}

TEST(LoadErrorTextTest, ExpiredFormAndFailedLoad) {
  // Code -400 gets its own text.
  EXPECT_NE(LoadErrorText(-400, "http://h/").find("Expired Form Data"), std::string::npos);
  const std::string text = LoadErrorText(-105, "http://h/<script>");
  // The URL is HTML-escaped, so "<script>" appears as "&lt;script&gt;" and the raw markup never
  // reaches the page.
  EXPECT_NE(text.find("Load of URL http://h/&lt;script&gt; failed with error code -105."), std::string::npos);
  EXPECT_EQ(text.find("<script>"), std::string::npos);
}

TEST(DownloadPathTest, TakenNamesGetTheNextNumberBeforeTheExtension) {
  test_support::ScopedRoot root;
  const auto folder = root.path() / "docs";
  std::filesystem::create_directories(folder);
  // Writes one byte so that the name counts as taken.
  auto touch = [](const std::filesystem::path& p) { std::ofstream(p) << "x"; };
  EXPECT_EQ(FreeDownloadPath(folder.string(), "report.txt"), (folder / "report.txt").string());
  touch(folder / "report.txt");
  // With "report.txt" taken, the number goes before the extension: "report (1).txt". Once that is
  // taken too, the next free name is "report (2).txt".
  EXPECT_EQ(FreeDownloadPath(folder.string(), "report.txt"), (folder / "report (1).txt").string());
  touch(folder / "report (1).txt");
  EXPECT_EQ(FreeDownloadPath(folder.string(), "report.txt"), (folder / "report (2).txt").string());
  // No extension: no dot is added; a path in the suggestion cannot leave the folder.
  EXPECT_EQ(FreeDownloadPath(folder.string(), "README"), (folder / "README").string());
  // Only the last component of the suggestion is kept, so "../../etc/passwd" becomes "passwd"
  // inside the folder.
  EXPECT_EQ(FreeDownloadPath(folder.string(), "../../etc/passwd"), (folder / "passwd").string());
  // An empty suggestion falls back to "download".
  EXPECT_EQ(FreeDownloadPath(folder.string(), ""), (folder / "download").string());
}

}  // namespace
}  // namespace browser
