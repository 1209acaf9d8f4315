// The simulator's site pages: every address the client builds from the site settings has a
// page, and the pages reach the client through its hooks and script functions.
#include <gtest/gtest.h>

#include "tools/platform-sim/site_pages.h"

namespace platform_sim {
namespace {

TEST(SitePagesTest, EveryTabAndLauncherAddressHasAPage) {
  const auto settings = SiteSettings("http://127.0.0.1:1");
  auto path_of = [](const std::string& url) { return url.substr(std::string("http://127.0.0.1:1").size()); };
  const std::string catalogue = path_of(settings.at("GameCatalogueSiteUrl"));
  for (const std::string& path :
       {catalogue + "/Html/HomePage/HomePageHtml/homepage.html", catalogue + "News/NewsListDJ",
        path_of(settings.at("ShopSiteUrl")), path_of(settings.at("HongKongShopSiteUrl")),
        path_of(settings.at("TopicsPageUrl")), path_of(settings.at("WebLoginPageUrl")),
        path_of(settings.at("LauncherPageSiteUrl")) + "launcherhtml/launcher_10001.html"}) {
    EXPECT_TRUE(SitePage(path.substr(path.find_first_not_of('/') - 1))) << path;
  }
  EXPECT_FALSE(SitePage("/launcherhtml/launcher_x.html"));
  EXPECT_FALSE(SitePage("/nothing.html"));
}

TEST(SitePagesTest, PagesUseTheHooksAndScriptFunctions) {
  const std::string home = *SitePage("/Html/HomePage/HomePageHtml/homepage.html");
  EXPECT_NE(home.find("tesselclient://install?type=game&id=10001"), std::string::npos);
  EXPECT_NE(home.find("client://rungame?id=10001"), std::string::npos);
  EXPECT_NE(home.find("tessel_js.this_machine().is_login()"), std::string::npos);
  const std::string launcher = *SitePage("/launcherhtml/launcher_10002.html");
  EXPECT_NE(launcher.find("tessel_js.game().status(id)"), std::string::npos);
  EXPECT_NE(launcher.find("backgroud_image"), std::string::npos);
  EXPECT_NE(SitePage("/LayerLogin/BoxLoginInfo.aspx")->find("client://login_finish?succeed=1"), std::string::npos);
}

}  // namespace
}  // namespace platform_sim
