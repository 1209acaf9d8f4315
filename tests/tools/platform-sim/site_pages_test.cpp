// The simulator's site pages: the pages list the catalogue's games with their own ids and
// buttons that call the client's hooks, each game has its launcher, detail and own page, and
// an address without a page gets none.
#include <gtest/gtest.h>

#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/site_pages.h"

namespace platform_sim {
namespace {

// The base address every generated link starts with; no connection is made in these tests, since
// pages are only generated as text.
constexpr char kBase[] = "http://127.0.0.1:1";

// Two catalogue games plus one entry that is not an object: the first name holds < and > to test
// escaping, and the second carries an English name for search, install type 2 and upload authority
// 1.
SiteContext Context() {
  SiteContext context;
  context.base = kBase;
  Json::Value first = CatalogueFamily::SampleGame(20001);
  first["NGD_ShortName"] = "星海<远航>";
  first["XG_ImageUrl"] = "http://127.0.0.1:2/images/StarVoyage-cover.png";
  first["NGD_UploadAuthority"] = 0;
  Json::Value second = CatalogueFamily::SampleGame(20005);
  second["NGD_ShortName"] = "天空要塞";
  second["EnglishName"] = "SkyFortress";
  second["NGD_InstallType"] = 2;
  second["NGD_UploadAuthority"] = 1;
  // The string entry is dropped, so the list holds the two games only.
  context.games = SiteGamesOf({first, second, Json::Value("not an entry")});
  return context;
}

// False for a missing page too, so content checks fail for an address without a page.
bool Has(const std::optional<std::string>& page, const std::string& text) {
  return page && page->find(text) != std::string::npos;
}

TEST(SitePagesTest, TheCatalogueGivesEachGameItsIdNamePictureAndKind) {
  const auto games = Context().games;
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].id, 20001);
  EXPECT_EQ(games[0].cover_url, "http://127.0.0.1:2/images/StarVoyage-cover.png");
  EXPECT_EQ(games[1].install_type, 2);
  // An upload authority of 1 turns cloud saves on and 0 leaves them off.
  EXPECT_TRUE(games[1].cloud_saves);
  EXPECT_FALSE(games[0].cloud_saves);
}

TEST(SitePagesTest, TheTabPagesListTheCataloguesGamesWithButtonsThatCallTheHooks) {
  const SiteContext context = Context();
  // Each of these addresses lists both catalogue games, including searches with an empty query.
  for (const std::string target :
       {"//Html/HomePage/HomePageHtml/homepage.html", "/shop/", "/shop-hk/", "/MyGame/NoGame?userid=",
        "/Search/SearchGame?gamename=", "/shop/Shop/SearchGoods.aspx?gName="}) {
    const auto page = SitePage(target, context);
    SCOPED_TRACE(target);
    ASSERT_TRUE(page);
    for (const char* id : {"20001", "20005"}) {
      EXPECT_TRUE(Has(page, std::string("id=\"game") + id + "\" data-game=\"" + id + "\""));
      // The & in each link appears as &amp;, since it is written inside an HTML attribute.
      EXPECT_TRUE(Has(page, std::string("href=\"tesselclient://install?type=game&amp;id=") + id + "\">安装"));
      EXPECT_TRUE(Has(page, std::string("href=\"client://rungame?id=") + id + "\">开始游戏"));
      EXPECT_TRUE(Has(page, std::string("href=\"client://rungame?id=") + id + "&amp;url=" + kBase + "/game/" + id +
                                ".html\">游戏主页"));
    }
    // The name is HTML-escaped; the raw form must appear nowhere.
    EXPECT_TRUE(Has(page, "星海&lt;远航&gt;"));
    EXPECT_FALSE(Has(page, "星海<远航>"));
    EXPECT_TRUE(Has(page, "src=\"http://127.0.0.1:2/images/StarVoyage-cover.png\""));
    // The second game's install type 2 and cloud saves appear as text on the card.
    EXPECT_TRUE(Has(page, "MSI 安装包 · 支持云存档"));
    EXPECT_TRUE(Has(page, "tessel_js.game().status(id)"));
    EXPECT_TRUE(Has(page, "tessel_js.this_machine().is_login()"));
  }
  EXPECT_TRUE(Has(SitePage("/News/NewsListDJ", context),
                  std::string("client://open_browser?url=") + kBase + "/news/20005.html\">《天空要塞》已经上线"));
  EXPECT_TRUE(Has(SitePage("/shop/", context),
                  std::string("client://goto_user_centre?url=") + kBase + "/points/MyBox/integal.aspx"));
  // The topics of the game asked for come first.
  const auto topics = SitePage("/bbs/topics.html?game_id=20005", context);
  ASSERT_TRUE(topics);
  EXPECT_LT(topics->find("《天空要塞》"), topics->find("《星海&lt;远航&gt;》"));
  EXPECT_TRUE(Has(topics, std::string("client://change_tab?tab=lib&amp;url=") + kBase + "//Html/HomePage"));
}

TEST(SitePagesTest, SearchFindsByNameProductNameOrIdAndSaysWhenNothingIsFound) {
  const SiteContext context = Context();
  struct Case {
    std::string target;
    bool first;
    bool second;
  };
  // Cases: a percent-encoded name part, the English name in lower case and cut short, a numeric id
  // on the goods search, and a query that matches nothing.
  for (const Case& c : std::vector<Case>{{"/Search/SearchGame?gamename=%E5%A4%A9%E7%A9%BA", false, true},
                                         {"/Search/SearchGame?gamename=skyfort", false, true},
                                         {"/shop/Shop/SearchGoods.aspx?gName=20001", true, false},
                                         {"/Search/SearchGame?gamename=nothing+here", false, false}}) {
    const auto page = SitePage(c.target, context);
    ASSERT_TRUE(page) << c.target;
    EXPECT_EQ(Has(page, "id=\"game20001\""), c.first) << c.target;
    EXPECT_EQ(Has(page, "id=\"game20005\""), c.second) << c.target;
    // The id="none" placeholder appears only when neither game matches.
    EXPECT_EQ(Has(page, "id=\"none\""), !c.first && !c.second) << c.target;
  }
  // The query's + is shown as a space inside the quotes.
  EXPECT_TRUE(Has(SitePage("/Search/SearchGame?gamename=nothing+here", context), "“nothing here”"));
}

TEST(SitePagesTest, EachGameHasItsLauncherDetailAndOwnPageAndAnUnknownGameNone) {
  const SiteContext context = Context();
  // The number in the launcher address selects the game whose name, id and hooks fill the page.
  const auto launcher = SitePage("/launcherhtml/launcher_20005.html", context);
  EXPECT_TRUE(Has(launcher, "<h2 id=\"name\">天空要塞</h2>"));
  EXPECT_TRUE(Has(launcher, "<title>天空要塞</title>"));
  EXPECT_TRUE(Has(launcher, "data-game=\"20005\""));
  EXPECT_TRUE(Has(launcher, "backgroud_image(20005)"));
  // The state in words, from the number the client answers.
  EXPECT_TRUE(Has(launcher, "['未安装', '已安装', '已安装', '正在下载', '正在安装', '运行中']"));
  EXPECT_TRUE(Has(launcher, std::string("client://change_tab?tab=bbs&amp;url=") + kBase + "/bbs/topics.html?game_id=20005"));
  EXPECT_TRUE(Has(SitePage("/Detail/GameDetail?gameid=20001", context), "id=\"game20001\""));
  EXPECT_TRUE(Has(SitePage("/game/20001.html?uid=u%401&name=ace", context), "欢迎，ace"));
  // A numbered page's number is one to nine decimal digits.
  EXPECT_TRUE(Has(SitePage("/game/000020001.html", context), "官方网站"));
  EXPECT_TRUE(Has(SitePage("/news/20005.html", context), "《天空要塞》已经上线"));
  // Refused: ids absent from the catalogue, a non-numeric or empty id, unknown pages, a sign, the
  // wrong suffix, a trailing slash, too many digits, and a launcher without its prefix.
  for (const char* target : {"/launcherhtml/launcher_10001.html", "/launcherhtml/launcher_x.html", "/game/1.html",
                             "/Detail/GameDetail?gameid=", "/news/7.html", "/nothing.html", "/account/",
                             "/game/.html", "/game/+20001.html", "/game/20001.htm", "/game/20001.html/",
                             "/game/0000020001.html", "/news/99999999999.html", "/launcherhtml/20005.html"})
    EXPECT_FALSE(SitePage(target, context)) << target;
}

// A game's launcher page lists the prerequisites its entry names (those the catalogue has),
// each with its size and whether the client has it installed; a game without any lists none.
TEST(SitePagesTest, TheLauncherPageListsTheGamesPrerequisitesWithTheirInstalledState) {
  // The prerequisite list is split on commas with spaces allowed; 30009, absent from the
  // catalogue, is dropped, leaving two.
  Json::Value game = CatalogueFamily::SampleGame(20007);
  game["NGD_ShortName"] = "符文工坊";
  game["NGD_RunEnvironments"] = "30001, 30009,30002";  // 30009 is not in the catalogue
  Json::Value runtime = CatalogueFamily::SampleGame(30001);
  runtime["NGD_ShortName"] = "运行<库>";
  runtime["GameSize"] = 3;
  Json::Value media = CatalogueFamily::SampleGame(30002);
  media["NGD_ShortName"] = "媒体组件";
  media["GameSize"] = 1;
  SiteContext context;
  context.base = kBase;
  // The second argument is the prerequisites' catalogue; the listed order follows the game's field
  // (30001 before 30002), not this list's order.
  context.games = SiteGamesOf({game, CatalogueFamily::SampleGame(20001)}, {media, runtime});
  ASSERT_EQ(context.games.size(), 2u);
  ASSERT_EQ(context.games[0].prerequisites.size(), 2u);
  EXPECT_EQ(context.games[0].prerequisites[0].id, 30001);
  EXPECT_EQ(context.games[0].prerequisites[1].name, "媒体组件");
  EXPECT_TRUE(context.games[1].prerequisites.empty());

  const auto launcher = SitePage("/launcherhtml/launcher_20007.html", context);
  EXPECT_TRUE(Has(launcher, "需要运行环境"));
  // Size comes from GameSize in MB, and the state reads not installed until the page's script asks
  // the client.
  EXPECT_TRUE(Has(launcher, "<li data-environment=\"30001\">运行&lt;库&gt;（3 MB）：<span class=\"environment-state\">未安装</span></li>"));
  EXPECT_TRUE(Has(launcher, "<li data-environment=\"30002\">媒体组件（1 MB）"));
  EXPECT_LT(launcher->find("30001\">"), launcher->find("30002\">"));
  EXPECT_TRUE(Has(launcher, "tessel_js.this_machine().is_environment_installed(id)"));
  const auto other = SitePage("/launcherhtml/launcher_20001.html", context);
  EXPECT_FALSE(Has(other, "data-environment="));
  EXPECT_FALSE(Has(other, "需要运行环境"));
}

// Sign-in succeeds only when both msg and a non-empty pwd are given.
TEST(SitePagesTest, TheWebLoginPageEndsTheSignInOnlyWithAUserAndADigest) {
  const SiteContext context = Context();
  const auto signed_in = SitePage("/LayerLogin/BoxLoginInfo.aspx?msg=u%401&pwd=0123abcd", context);
  EXPECT_TRUE(Has(signed_in, "client://login_finish?succeed=1"));
  EXPECT_TRUE(Has(signed_in, "登录完成"));
  // No query at all, or an empty pwd, gives the error hook and no success.
  for (const char* target : {"/LayerLogin/BoxLoginInfo.aspx", "/LayerLogin/BoxLoginInfo.aspx?msg=u&pwd="}) {
    const auto refused = SitePage(target, context);
    EXPECT_TRUE(Has(refused, "client://login_finish?error")) << target;
    EXPECT_FALSE(Has(refused, "succeed")) << target;
  }
}

// The missing page repeats the address it was asked for, HTML-escaped.
TEST(SitePagesTest, TheMissingPageNamesTheAddressEscaped) {
  const std::string page = MissingPage("/a<b>");
  EXPECT_NE(page.find("没有这个页面"), std::string::npos);
  EXPECT_NE(page.find("/a&lt;b&gt;"), std::string::npos);
}

}  // namespace
}  // namespace platform_sim
