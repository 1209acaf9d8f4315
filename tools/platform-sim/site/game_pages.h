// The pages about games: the game library's home page, news, shop, topics, search, a game's
// launcher page, detail page and own page, and the my-games pages without a game.
#pragma once

#include <optional>
#include <string>

#include "tools/platform-sim/site_pages.h"

namespace platform_sim::site {

std::string HomePage(const SiteContext& context);
std::string NewsPage(const SiteContext& context);
// Article `n`: a platform notice (1, 2) or the news of the game with that id; none for others.
std::optional<std::string> NewsArticle(const SiteContext& context, int n);
std::string ShopPage(const SiteContext& context);
// The topics, the game with `game_id` (0: none) first.
std::string TopicsPage(const SiteContext& context, int game_id);
// The games whose name, product name or id holds `query` (already decoded), in the library's
// (shop false) or the shop's (shop true) words.
std::string SearchPage(const SiteContext& context, const std::string& query, bool shop);
// The pages of one game; none when the catalogue does not hold it.
std::optional<std::string> LauncherPage(const SiteContext& context, int id);
std::optional<std::string> DetailPage(const SiteContext& context, int id);
std::optional<std::string> GamePage(const SiteContext& context, int id, const std::string& user_name);
// The my-games pages: no game yet, and the play, improve and install pages of the user.
std::string NoGamesPage(const SiteContext& context);
std::string MyGamePage(const SiteContext& context, const std::string& kind);

}  // namespace platform_sim::site
