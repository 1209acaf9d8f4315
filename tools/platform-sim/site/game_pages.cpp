#include "tools/platform-sim/site/game_pages.h"

#include <algorithm>
#include <cctype>

#include "tools/platform-sim/site/page_frame.h"

namespace platform_sim::site {
namespace {

// The pointer points into context.games and stays valid only as long as that vector is unchanged.
const SiteGame* FindGame(const SiteContext& context, int id) {
  for (const SiteGame& game : context.games)
    if (game.id == id) return &game;
  return nullptr;
}

std::string Lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127 valid for tolower. In the default locale only
  // ASCII letters change, so UTF-8 names pass through unchanged.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Matches(const SiteGame& game, const std::string& query) {
  const std::string q = Lower(query);
  // The name must contain the query exactly, case included. The English name is compared
  // case-insensitively, and the id must equal the whole query. A query of "12" finds game 12 and
  // any name containing "12".
  return game.name.find(query) != std::string::npos || Lower(game.english_name).find(q) != std::string::npos ||
         std::to_string(game.id) == query;
}

std::string ChangeTab(const std::string& tab, const std::string& address, const std::string& words) {
  // The tab value is inserted unescaped; callers pass fixed tab names such as "lib" or "bbs".
  return "<a class=\"button\" href=\"client://change_tab?tab=" + tab + "&amp;url=" + Escape(address) + "\">" + words +
         "</a>";
}

// An empty span for the client-side script to fill in.
std::string Installed() { return "<p>已安装的游戏：<span id=\"installed\"></span></p>"; }

// The game's prerequisites, each with its size and whether the client has it installed.
std::string Prerequisites(const SiteGame& game) {
  if (game.prerequisites.empty()) return "";
  std::string list;
  for (const SitePrerequisite& item : game.prerequisites)
    list += "<li data-environment=\"" + std::to_string(item.id) + "\">" + Escape(item.name) + "（" +
            std::to_string(item.size_mb) + " MB）：<span class=\"environment-state\">未安装</span></li>";
  return "<h3>运行环境</h3><ul id=\"environments\">" + list + "</ul>";
}

}  // namespace

std::string HomePage(const SiteContext& context) {
  return Page("帕沃洛游戏盒子 首页",
              "<h2>游戏库</h2>" + GameCards(context.games, context.base) + Installed());
}

std::string NewsPage(const SiteContext& context) {
  // Each news item opens "/news/<n>.html" in the browser, with n being 1, 2 or a game id.
  auto item = [&](int n, const std::string& title) {
    return "<li><a href=\"client://open_browser?url=" + Escape(context.base + "/news/" + std::to_string(n) + ".html") +
           "\">" + Escape(title) + "</a></li>";
  };
  std::string list = item(1, "欢迎来到游戏盒子") + item(2, "新游戏上线");
  for (const SiteGame& game : context.games) list += item(game.id, "《" + game.name + "》已经上线");
  return Page("新闻", "<h2>新闻</h2><ul id=\"news\">" + list + "</ul>");
}

std::optional<std::string> NewsArticle(const SiteContext& context, int n) {
  // Numbers 1 and 2 always give the fixed articles, even when a game has one of those ids.
  if (n == 1) return Page("欢迎来到游戏盒子", "<h2>欢迎来到游戏盒子</h2><p>在游戏库里选一个游戏，按“安装”下载并安装它。</p>");
  if (n == 2)
    return Page("新游戏上线", "<h2>新游戏上线</h2><p>游戏库里有 " + std::to_string(context.games.size()) + " 个游戏。</p>");
  const SiteGame* game = FindGame(context, n);
  if (game == nullptr) return std::nullopt;
  return Page("《" + game->name + "》已经上线",
              "<h2>《" + Escape(game->name) + "》已经上线</h2><p>" + KindWords(*game) + "。</p>" + GameCard(*game, context.base));
}

std::string ShopPage(const SiteContext& context) {
  return Page("商城", "<h2>商城</h2><p>点数充值请到积分中心：<a id=\"centre\" href=\"client://goto_user_centre?url=" +
                          Escape(context.base + "/points/MyBox/integal.aspx") +
                          "\">积分中心</a> · <a href=\"client://open_dlg?id=1\">消息中心</a></p>" +
                          GameCards(context.games, context.base));
}

std::string TopicsPage(const SiteContext& context, int game_id) {
  std::vector<const SiteGame*> order;
  // The chosen game comes first and the others follow in context order. An unknown id leaves the
  // plain context order.
  if (const SiteGame* chosen = FindGame(context, game_id)) order.push_back(chosen);
  for (const SiteGame& game : context.games)
    if (game.id != game_id) order.push_back(&game);
  std::string list;
  for (const SiteGame* game : order)
    list += "<li data-game=\"" + std::to_string(game->id) + "\"><b>《" + Escape(game->name) + "》玩家交流</b>（" +
            "<span class=\"state\">未安装</span>） " +
            ChangeTab("lib", context.base + "/Detail/GameDetail?gameid=" + std::to_string(game->id), "游戏详情") + "</li>";
  return Page("话题", "<h2>话题</h2><ul id=\"topics\">" + list + "</ul><p>" +
                          ChangeTab("lib", HomeAddress(context.base), "回到游戏库") + "</p>");
}

std::string SearchPage(const SiteContext& context, const std::string& query, bool shop) {
  std::vector<SiteGame> found;
  for (const SiteGame& game : context.games)
    if (query.empty() || Matches(game, query)) found.push_back(game);
  const std::string where = shop ? "商城" : "游戏库";
  std::string body = "<h2>" + where + "搜索：“" + Escape(query) + "”</h2>";
  // The query appears escaped in both the heading and the "nothing found" text.
  if (found.empty()) body += "<p id=\"none\">" + where + "里没有找到“" + Escape(query) + "”。</p>";
  else body += "<p>找到 " + std::to_string(found.size()) + " 个游戏。</p>" + GameCards(found, context.base);
  return Page(where + "搜索", body);
}

std::optional<std::string> LauncherPage(const SiteContext& context, int id) {
  const SiteGame* game = FindGame(context, id);
  if (game == nullptr) return std::nullopt;
  const std::string ids = std::to_string(id);
  return Page(game->name, "<div data-game=\"" + ids + "\"><h2 id=\"name\">" + Escape(game->name) +
                              "</h2><p>状态：<span class=\"state\" id=\"status\">未安装</span> · " + KindWords(*game) +
                              "</p>" + (game->cover_url.empty() ? "" : "<img id=\"cover\" src=\"" + Escape(game->cover_url) + "\" width=\"120\" height=\"160\">") +
                              "<p><a class=\"button\" href=\"client://rungame?id=" + ids +
                              "\">开始游戏</a> <a class=\"button\" href=\"client://rungame?id=" + ids + "&amp;url=" +
                              Escape(GamePageAddress(context.base, id)) + "\">游戏主页</a> " +
                              ChangeTab("bbs", TopicsAddress(context.base) + "?game_id=" + ids, "话题") + "</p></div>" +
                              Prerequisites(*game) + R"(<script>
window.addEventListener('DOMContentLoaded', function() {
  var picture = ask(function() { return tessel_js.game().backgroud_image()" + ids + R"(); }, '');
  if (picture) document.body.style.backgroundImage = 'url("' + picture.replace(/"/g, '%22') + '")';
});
</script>)");
}

std::optional<std::string> DetailPage(const SiteContext& context, int id) {
  const SiteGame* game = FindGame(context, id);
  if (game == nullptr) return std::nullopt;
  return Page(game->name + " 详情", "<h2>" + Escape(game->name) + " 详情</h2><p>这个游戏的下载种子暂时不可用，可以从这里重新安装。</p>" +
                                        GameCard(*game, context.base));
}

std::optional<std::string> GamePage(const SiteContext& context, int id, const std::string& user_name) {
  const SiteGame* game = FindGame(context, id);
  if (game == nullptr) return std::nullopt;
  std::string body = "<h2>" + Escape(game->name) + " 官方网站</h2>";
  // The welcome line appears only for a non-empty user name, and that name is escaped.
  if (!user_name.empty()) body += "<p id=\"welcome\">欢迎，" + Escape(user_name) + "！</p>";
  body += "<p>" + KindWords(*game) + "。</p>";
  if (!game->cover_url.empty()) body += "<img src=\"" + Escape(game->cover_url) + "\" width=\"180\" height=\"240\">";
  return Page(game->name + " 官方网站", body);
}

std::string NoGamesPage(const SiteContext& context) {
  return Page("我的游戏", "<h2>你还没有游戏</h2><p>到游戏库挑一个游戏安装吧：" + ChangeTab("lib", HomeAddress(context.base), "去游戏库") +
                              "</p>" + GameCards(context.games, context.base));
}

std::string MyGamePage(const SiteContext& context, const std::string& kind) {
  // "Play" and "Install" pick their titles; any other kind, including an empty one, gets the
  // optimisation title.
  const std::string title = kind == "Play" ? "开始游戏" : kind == "Install" ? "安装游戏" : "游戏优化";
  return Page(title, "<h2>" + title + "</h2>" + GameCards(context.games, context.base));
}

}  // namespace platform_sim::site
