#include "tools/platform-sim/site_pages.h"

#include <cctype>
#include <regex>

namespace platform_sim {
namespace {

constexpr const char* kGames[][2] = {{"10001", "星海远航"}, {"10002", "龙城传说"}};

// The frame of every page: its title, the client's sign-in state and a body.
std::string Page(const std::string& title, const std::string& body) {
  return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>)" +
         title + R"(</title>
<style>
body { font-family: sans-serif; margin: 0; background: #f3f5f8; color: #223; }
header { background: #2d5d9f; color: #fff; padding: 10px 16px; }
header a { color: #fff; }
main { padding: 12px 16px; }
.game { display: inline-block; width: 180px; margin: 6px; padding: 10px; background: #fff; border: 1px solid #ccd; }
.button { display: inline-block; padding: 4px 10px; margin-top: 6px; background: #3a7; color: #fff; text-decoration: none; }
</style>
<script>
// The client's answers, or the stated default when the page is not shown by the client.
function ask(f, fallback) { try { return f(); } catch (e) { return fallback; } }
function signInState() {
  var signedIn = ask(function() { return tessel_js.this_machine().is_login(); }, false);
  var el = document.getElementById('signin');
  if (!el) return;
  el.innerHTML = signedIn ? '已登录' : '未登录 <a id="gotologin" href="client://gotologin/">登录</a>';
}
function installedGames() {
  var ids = ask(function() { return tessel_js.game().all_installed(); }, []);
  var el = document.getElementById('installed');
  if (el) el.textContent = ids.length ? ids.join(', ') : '无';
}
window.addEventListener('DOMContentLoaded', function() { signInState(); installedGames(); });
</script>
</head><body>
<header>帕沃洛游戏平台 · <span id="signin"></span></header>
<main>)" + body +
         R"(</main></body></html>
)";
}

std::string GameCards() {
  std::string cards;
  for (const auto& game : kGames) {
    const std::string id = game[0];
    cards += "<div class=\"game\" id=\"game" + id + "\"><b>" + game[1] + "</b><br>" +
             "<a class=\"button\" href=\"tesselclient://install?type=game&id=" + id + "\">安装</a> " +
             "<a class=\"button\" href=\"client://rungame?id=" + id + "\">开始游戏</a></div>";
  }
  return cards;
}

std::string HomePage() {
  return Page("帕沃洛游戏盒子 首页", "<h2>游戏库</h2>" + GameCards() + "<p>已安装的游戏：<span id=\"installed\"></span></p>");
}

std::string NewsPage() {
  return Page("新闻", R"(<h2>新闻</h2><ul>
<li><a href="client://open_browser?url=http://127.0.0.1/news/1">新版本上线</a></li>
<li><a href="client://open_browser?url=http://127.0.0.1/news/2">周末活动</a></li></ul>)");
}

std::string ShopPage() {
  return Page("商城", R"(<h2>商城</h2><p>点数充值请到用户中心：
<a id="centre" href="client://goto_user_centre?url=/account/MyBox/index.aspx">用户中心</a></p>
<p><a href="client://open_dlg?id=1">消息中心</a></p>)");
}

std::string TopicsPage() {
  return Page("专题", R"(<h2>专题</h2><p>
<a id="library" href="client://change_tab?tab=lib&url=/Html/HomePage/HomePageHtml/homepage.html">回到游戏库</a></p>)");
}

std::string LauncherPage(const std::string& id) {
  return Page("游戏 " + id, "<h2 id=\"name\">游戏 " + id + R"(</h2>
<p>状态：<span id="status"></span></p>
<a class="button" href="client://rungame?id=)" + id + R"(">开始游戏</a>
<script>
window.addEventListener('DOMContentLoaded', function() {
  var id = )" + id + R"(;
  document.getElementById('status').textContent = ask(function() { return tessel_js.game().status(id); }, 0);
  var picture = ask(function() { return tessel_js.game().backgroud_image(id); }, '');
  if (picture) document.body.style.backgroundImage = 'url("' + picture.replace(/"/g, '%22') + '")';
});
</script>)");
}

// Signs the embedded browser in, then tells the client.
std::string WebLoginPage() {
  return Page("登录", R"(<p>正在登录…</p><script>location.href = 'client://login_finish?succeed=1';</script>)");
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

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

std::optional<std::string> SitePage(const std::string& path) {
  if (EndsWith(path, "/Html/HomePage/HomePageHtml/homepage.html")) return HomePage();
  if (EndsWith(path, "/News/NewsListDJ")) return NewsPage();
  if (path == "/shop/" || path == "/shop-hk/") return ShopPage();
  if (path == "/bbs/topics.html") return TopicsPage();
  if (path == "/LayerLogin/BoxLoginInfo.aspx") return WebLoginPage();
  static const std::regex launcher(R"(/launcherhtml/launcher_([0-9]{1,9})\.html)");
  std::smatch match;
  if (std::regex_match(path, match, launcher)) return LauncherPage(match[1].str());
  return std::nullopt;
}

void SitePagesFamily::Register(RouteTable& routes) {
  routes.AddPrefix(kSitesService, "GET", "/", [](const RecordedRequest& request) {
    std::string path(request.Path());
    // The home page's address keeps a double slash after the host.
    while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
    Reply reply;
    if (auto page = SitePage(path)) {
      reply.body = *page;
      reply.content_type = "text/html; charset=utf-8";
    } else {
      reply.status = 404;
      reply.body = "no such page";
    }
    return reply;
  });
}

}  // namespace platform_sim
