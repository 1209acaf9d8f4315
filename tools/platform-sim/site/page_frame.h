// The frame and the shared parts of the simulator's site pages: the page around a body, the
// client's sign-in state and game states asked through tessel_js, and a game's card with the
// buttons that call the page hooks.
#pragma once

#include <string>

#include "tools/platform-sim/site_pages.h"

namespace platform_sim::site {

// Text made safe inside HTML (element text and quoted attribute values).
std::string Escape(const std::string& text);

// A whole page: the title, the header with the sign-in state, and the body.
std::string Page(const std::string& title, const std::string& body);

// The addresses of the site's own pages, from the listener's base address.
std::string HomeAddress(const std::string& base);
std::string GamePageAddress(const std::string& base, int id);
std::string TopicsAddress(const std::string& base);

// A game's card: its picture, name and id, its state in words, and the buttons 安装
// (install hook), 开始游戏 (rungame hook) and 游戏主页 (rungame hook with the game's page).
std::string GameCard(const SiteGame& game, const std::string& base);
// The cards of all games, or a line saying there are none.
std::string GameCards(const std::vector<SiteGame>& games, const std::string& base);

// What a game's installer kind, cloud saves and prerequisites are, in words.
std::string KindWords(const SiteGame& game);

}  // namespace platform_sim::site
