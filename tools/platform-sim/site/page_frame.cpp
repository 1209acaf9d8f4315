/*
 * Builds the parts every simulator site page shares. Escape makes text fit for HTML element text
 * and quoted attributes. Page wraps a body in a full document whose inline script polls the
 * client's tessel_js functions every three seconds. The address helpers join the listener's base
 * with fixed paths, and GameCard and GameCards render catalogue games as cards. Each card carries
 * a data-game attribute, which the script uses to fill its .state span and the installed-games
 * list. Page inserts the body as given and escapes only the title.
 */
#include "tools/platform-sim/site/page_frame.h"

namespace platform_sim::site {

// Replaces each of the five characters that have meaning in HTML markup with its entity, one
// character at a time, so "a<b & 'c'" becomes "a&lt;b &amp; &#39;c&#39;". The reserve is only a
// starting size, because every replacement makes the text longer.
std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The script reads the client only through ask(), so in a browser without tessel_js every query
// returns its fallback: not signed in, no installed games, and state 0. A state past the word
// table, such as 7, prints as unknown with its number. The interval refreshes installed games and
// states, but the sign-in text is set only once, on load.
std::string Page(const std::string& title, const std::string& body) {
  return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>)" +
         Escape(title) + R"(</title>
<style>
body { font-family: sans-serif; margin: 0; background: #f3f5f8; color: #223; }
header { background: #2d5d9f; color: #fff; padding: 10px 16px; }
header a { color: #fff; }
main { padding: 12px 16px; }
.game { display: inline-block; vertical-align: top; width: 170px; margin: 6px; padding: 10px; background: #fff; border: 1px solid #ccd; font-size: 14px; }
.game img { display: block; width: 96px; height: 128px; margin-bottom: 6px; }
.game .id { color: #778; font-size: 12px; }
.button { display: inline-block; padding: 3px 7px; margin-top: 6px; background: #3a7; color: #fff; text-decoration: none; font-size: 13px; }
.note { color: #556; }
</style>
<script>
// The client's answers, or the stated default when the page is not shown by the client.
function ask(f, fallback) { try { return f(); } catch (e) { return fallback; } }
var stateWords = ['未安装', '已安装', '已安装', '正在下载', '正在安装', '运行中'];
function stateText(s) { return stateWords[s] || ('状态未知（' + s + '）'); }
function signInState() {
  var signedIn = ask(function() { return tessel_js.this_machine().is_login(); }, false);
  var el = document.getElementById('signin');
  if (!el) return;
  el.innerHTML = signedIn ? '已登录' : '未登录 <a id="gotologin" href="client://gotologin/">登录</a>';
}
// The games at rest the client names, and those of the page's games that run: a running game
// is installed too.
function installedGames() {
  var el = document.getElementById('installed');
  if (!el) return;
  var ids = ask(function() { return tessel_js.game().all_installed(); }, []).slice();
  var games = document.querySelectorAll('[data-game]');
  for (var i = 0; i < games.length; ++i) {
    var id = parseInt(games[i].getAttribute('data-game'), 10);
    if (ids.indexOf(id) < 0 && ask(function() { return tessel_js.game().status(id); }, 0) === 5) ids.push(id);
  }
  ids.sort(function(a, b) { return a - b; });
  el.textContent = ids.length ? ids.join(', ') : '无';
}
// Each element with data-game shows that game's state in its .state child.
function gameStates() {
  var games = document.querySelectorAll('[data-game]');
  for (var i = 0; i < games.length; ++i) {
    var id = parseInt(games[i].getAttribute('data-game'), 10);
    var state = ask(function() { return tessel_js.game().status(id); }, 0);
    var el = games[i].querySelector('.state');
    if (el) el.textContent = stateText(state);
  }
}
// Each element with data-environment shows whether that prerequisite is installed.
function environmentStates() {
  var items = document.querySelectorAll('[data-environment]');
  for (var i = 0; i < items.length; ++i) {
    var id = parseInt(items[i].getAttribute('data-environment'), 10);
    var installed = ask(function() { return tessel_js.this_machine().is_environment_installed(id); }, false);
    var el = items[i].querySelector('.environment-state');
    if (el) el.textContent = installed ? '已安装' : '未安装';
  }
}
window.addEventListener('DOMContentLoaded', function() {
  signInState(); installedGames(); gameStates(); environmentStates();
  setInterval(function() { installedGames(); gameStates(); environmentStates(); }, 3000);
});
</script>
</head><body>
<header>帕沃洛游戏平台 · <span id="signin"></span></header>
<main>)" + body +
         R"(</main></body></html>
)";
}

std::string HomeAddress(const std::string& base) { return base + "//Html/HomePage/HomePageHtml/homepage.html"; }

// For game 12 this gives "<base>/game/12.html", which SitePage answers through its "/game/"
// numbered route.
std::string GamePageAddress(const std::string& base, int id) {
  return base + "/game/" + std::to_string(id) + ".html";
}

std::string TopicsAddress(const std::string& base) { return base + "/bbs/topics.html"; }

// Any install_type other than 1 or 2, including 0 and unknown values, reads as an own setup
// program. Notes for cloud saves and prerequisites are appended with " · ", so type 2 with cloud
// saves gives "MSI 安装包 · 支持云存档".
std::string KindWords(const SiteGame& game) {
  std::string words = game.install_type == 1   ? "RAR 安装包"
                      : game.install_type == 2 ? "MSI 安装包"
                                               : "自带安装程序";
  if (game.cloud_saves) words += " · 支持云存档";
  if (!game.prerequisites.empty()) words += " · 需要运行环境";
  return words;
}

// The id goes into both the element id ("game12") and data-game, and the page script reads
// data-game to poll that game's state. The state span shows 未安装 until the script replaces it. The
// cover URL, the name and the game-page address are escaped because they sit inside attributes or
// text.
std::string GameCard(const SiteGame& game, const std::string& base) {
  const std::string id = std::to_string(game.id);
  std::string card = "<div class=\"game\" id=\"game" + id + "\" data-game=\"" + id + "\">";
  if (!game.cover_url.empty()) card += "<img src=\"" + Escape(game.cover_url) + "\" alt=\"" + Escape(game.name) + "\">";
  card += "<b class=\"name\">" + Escape(game.name) + "</b> <span class=\"id\">" + id + "</span><br>";
  card += "<span class=\"note\">" + KindWords(game) + "</span><br>";
  card += "状态：<span class=\"state\">未安装</span><br>";
  // The first link is the install button.
  card += "<a class=\"button\" href=\"tesselclient://install?type=game&amp;id=" + id + "\">安装</a> ";
  card += "<a class=\"button\" href=\"client://rungame?id=" + id + "\">开始游戏</a> ";
  card += "<a class=\"button\" href=\"client://rungame?id=" + id + "&amp;url=" + Escape(GamePageAddress(base, game.id)) +
          "\">游戏主页</a></div>";
  return card;
}

// An empty list gives a note instead of an empty string. Otherwise the cards are joined in the
// list's order.
std::string GameCards(const std::vector<SiteGame>& games, const std::string& base) {
  if (games.empty()) return "<p class=\"note\">游戏库里还没有游戏。</p>";
  std::string cards;
  for (const SiteGame& game : games) cards += GameCard(game, base);
  return cards;
}

}  // namespace platform_sim::site
