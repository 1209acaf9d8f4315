/*
 * Serves the simulator's site pages. The route callback builds a SiteContext from the base address
 * and the catalogue's current games, and SitePage matches the request path against fixed addresses
 * and numbered patterns to choose a page builder. Started fills base_ and catalogue_; until it
 * runs, pages are built with an empty base and no games. A path that matches nothing, or a builder
 * that returns nullopt, gets MissingPage with status 404. SiteSettings gives the client the same
 * addresses that these routes answer.
 */
#include "tools/platform-sim/site_pages.h"

#include <sstream>
#include <string_view>

#include "foundation/query_helpers.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/site/account_pages.h"
#include "tools/platform-sim/site/game_pages.h"
#include "tools/platform-sim/site/page_frame.h"
#include "webservices/reply_reader.h"

namespace platform_sim {
namespace {

// A query value as text, URL-decoded; empty when absent.
std::string QueryText(const std::map<std::string, std::string>& query, const std::string& key) {
  // Decoding happens here, so builders receive plain text. A key that is present with an empty
  // value also gives an empty string.
  const auto found = query.find(key);
  return found == query.end() ? std::string() : foundation::UrlDecode(found->second);
}

// A missing key, or a value that GetQueryInt does not accept, gives 0. id is read only when the
// call reports success.
int QueryId(const std::map<std::string, std::string>& query, const std::string& key) {
  int id = 0;
  return foundation::GetQueryInt(query, key, id) ? id : 0;
}

// The number n of a path that is `prefix`, then n in one to nine decimal digits, then ".html".
std::optional<int> PageNumber(std::string_view path, std::string_view prefix) {
  constexpr std::string_view kEnd = ".html";
  if (!path.starts_with(prefix)) return std::nullopt;
  path.remove_prefix(prefix.size());
  if (!path.ends_with(kEnd)) return std::nullopt;
  path.remove_suffix(kEnd.size());
  if (path.empty() || path.size() > 9) return std::nullopt;
  int number = 0;
  for (const char c : path) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The comparison is exact and case-sensitive, so "/shop" does not match "/shop/".
bool IsAnyOf(const std::string& path, std::initializer_list<const char*> paths) {
  for (const char* p : paths)
    if (path == p) return true;
  return false;
}

}  // namespace

// The site addresses end with "/" so the client can append relative paths. The topics and
// web-login entries are whole page addresses instead. All of them point at the same listener and
// match routes in SitePage.
std::map<std::string, std::string> SiteSettings(const std::string& base) {
  return {{"GameCatalogueSiteUrl", base + "/"},
          {"LauncherPageSiteUrl", base + "/"},
          {"AccountSiteUrl", base + "/account/"},
          {"PointsSiteUrl", base + "/points/"},
          {"ShopSiteUrl", base + "/shop/"},
          {"HongKongShopSiteUrl", base + "/shop-hk/"},
          {"CustomerServiceSiteUrl", base + "/service/"},
          {"LoginSiteUrl", base + "/"},
          {"TopicsPageUrl", base + "/bbs/topics.html"},
          {"WebLoginPageUrl", base + "/LayerLogin/BoxLoginInfo.aspx"}};
}

// Entries that are not objects, or whose NGD_GameId is not integral, are skipped.
// NGD_RunEnvironments is split on commas, and each piece's leading number is looked up by
// NGD_GameId among environments; only the first match is added. So "3,7" with only environment 7
// present gives one prerequisite. A missing short name becomes "游戏 <id>".
std::vector<SiteGame> SiteGamesOf(const std::vector<Json::Value>& entries,
                                  const std::vector<Json::Value>& environments) {
  std::vector<SiteGame> games;
  for (const Json::Value& entry : entries) {
    if (!entry.isObject() || !entry["NGD_GameId"].isIntegral()) continue;
    SiteGame game;
    game.id = entry["NGD_GameId"].asInt();
    game.name = entry.get("NGD_ShortName", "").asString();
    if (game.name.empty()) game.name = "游戏 " + std::to_string(game.id);
    game.english_name = entry.get("EnglishName", "").asString();
    game.cover_url = entry.get("XG_ImageUrl", "").asString();
    game.icon_url = entry.get("NU_IconUrl", "").asString();
    game.cloud_saves = entry.get("NGD_UploadAuthority", 0).asInt() != 0;
    game.install_type = entry.get("NGD_InstallType", 0).asInt();
    std::stringstream named(webservices::ReadText(entry, "NGD_RunEnvironments"));
    for (std::string piece; std::getline(named, piece, ',');) {
      const std::int64_t id = webservices::LeadingNumber(piece);
      for (const Json::Value& environment : environments) {
        if (webservices::ReadNumber(environment, "NGD_GameId") != id) continue;
        game.prerequisites.push_back({static_cast<int>(id), webservices::ReadText(environment, "NGD_ShortName"),
                                      webservices::ReadInt32(environment, "GameSize")});
        break;
      }
    }
    games.push_back(std::move(game));
  }
  return games;
}

std::optional<std::string> SitePage(const std::string& target, const SiteContext& context) {
  // Everything after the first '?' is the query. With no '?', the whole target is the path and the
  // query map is empty.
  const std::size_t mark = target.find('?');
  std::string path = target.substr(0, mark);
  const auto query = foundation::ParseQueryString(mark == std::string::npos ? std::string() : target.substr(mark + 1));
  // The home page's address keeps a double slash after the host.
  while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);

  using namespace site;
  if (IsAnyOf(path, {"/", "/Html/HomePage/HomePageHtml/homepage.html"})) return HomePage(context);
  if (path == "/News/NewsListDJ") return NewsPage(context);
  if (IsAnyOf(path, {"/shop/", "/shop-hk/"})) return ShopPage(context);
  if (IsAnyOf(path, {"/shop/Shop/SearchGoods.aspx", "/shop-hk/Shop/SearchGoods.aspx"}))
    return SearchPage(context, QueryText(query, "gName"), true);
  if (path == "/Search/SearchGame") return SearchPage(context, QueryText(query, "gamename"), false);
  if (path == "/bbs/topics.html") return TopicsPage(context, QueryId(query, "game_id"));
  if (path == "/Detail/GameDetail") return DetailPage(context, QueryId(query, "gameid"));
  if (path == "/MyGame/NoGame") return NoGamesPage(context);
  // The kind passed on is the last path segment: "Play", "Imprower" or "Install".
  if (IsAnyOf(path, {"/MyGame/Play", "/MyGame/Imprower", "/MyGame/Install"}))
    return MyGamePage(context, path.substr(path.rfind('/') + 1));
  if (path == "/LayerLogin/BoxLoginInfo.aspx")
    return WebLoginPage(context, QueryText(query, "msg"), QueryText(query, "pwd"));
  if (path == "/LayerLogin/BoxLoginInCookie.aspx") return CookieLoginPage(context);
  if (path == "/account/MyBox/index.aspx") return AccountPage(context);
  if (path == "/account/MyBox/password.aspx") return PasswordPage(context);
  if (path == "/account/MyBox/vip.aspx") return VipPage(context);
  if (path == "/points/MyBox/integal.aspx") return PointsPage(context);
  if (path == "/account/parvologame/mainland/authentication.html") return PasswordRecoveryPage();
  if (IsAnyOf(path, {"/service/", "/service/Customer/HomeIndex.aspx"})) return CustomerServicePage();
  // Numbered routes return the builder's optional unchanged. An id the catalogue lacks, or a news
  // number that is neither a notice nor a game, therefore also ends as a 404.
  if (const auto id = PageNumber(path, "/launcherhtml/launcher_")) return LauncherPage(context, *id);
  if (const auto id = PageNumber(path, "/game/")) return GamePage(context, *id, QueryText(query, "name"));
  if (const auto n = PageNumber(path, "/news/")) return NewsArticle(context, *n);
  return std::nullopt;
}

std::string MissingPage(const std::string& path) {
  return site::Page("没有这个页面", "<h2 id=\"missing\">没有这个页面</h2><p>模拟平台上没有 " + site::Escape(path) +
                                        " 这个地址（HTTP 404）。</p>");
}

// base_ and catalogue_ are written under mutex_ because Context reads them from the route
// callback.
void SitePagesFamily::Started(const Simulator& simulator) {
  std::lock_guard lock(mutex_);
  base_ = simulator.BaseUrl(kSitesService);
  catalogue_ = simulator.Family<CatalogueFamily>();
}

// The two fields are copied under the lock, and the catalogue is read after the lock is released.
// Each request sees the catalogue's games at that moment without holding mutex_ during the
// conversion.
SiteContext SitePagesFamily::Context() {
  SiteContext context;
  CatalogueFamily* catalogue = nullptr;
  {
    std::lock_guard lock(mutex_);
    context.base = base_;
    catalogue = catalogue_;
  }
  if (catalogue != nullptr) context.games = SiteGamesOf(catalogue->Games(), catalogue->Environments());
  return context;
}

// One prefix route answers every GET on the sites listener. SitePage gets the full target
// including the query, but MissingPage gets only the path, so a 404 page shows no query text.
void SitePagesFamily::Register(RouteTable& routes) {
  routes.AddPrefix(kSitesService, "GET", "/", [this](const RecordedRequest& request) {
    Reply reply;
    reply.content_type = "text/html; charset=utf-8";
    if (auto page = SitePage(request.target, Context())) {
      reply.body = *page;
    } else {
      reply.status = 404;
      reply.body = MissingPage(std::string(request.Path()));
    }
    return reply;
  });
}

}  // namespace platform_sim
