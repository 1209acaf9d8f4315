// The platform's web pages for the client's page views: the game library, news, shop and
// topics tabs, each game's launcher page, search, the account, points and login pages, served
// on the "sites" listener. The pages list the catalogue's games and reach the client through
// its page hooks and the tessel_js script functions; any other address answers 404.
#pragma once

#include <json/value.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

class CatalogueFamily;

// The listener of the site pages.
inline constexpr const char* kSitesService = "sites";

// The site settings (a base address with a closing "/", or a page's full address) for the
// sites listener at `base` ("http://127.0.0.1:<port>").
std::map<std::string, std::string> SiteSettings(const std::string& base);

// A game's prerequisite (an environment product) as the pages show it.
struct SitePrerequisite {
  int id = 0;
  std::string name;  // UTF-8
  int size_mb = 0;   // the entry's "GameSize"
};

// A catalogue game as the pages show it.
struct SiteGame {
  int id = 0;
  std::string name;          // display name, UTF-8
  std::string english_name;  // product name
  std::string cover_url;
  std::string icon_url;
  bool cloud_saves = false;
  int install_type = 0;  // 0 own setup program, 1 RAR package, 2 MSI package
  std::vector<SitePrerequisite> prerequisites;  // those of its "NGD_RunEnvironments" found
};

// The games of catalogue entries (the service's own keys), in their order, each with the
// prerequisites among `environments` (entries of environment products) that it names;
// entries without an id are left out.
std::vector<SiteGame> SiteGamesOf(const std::vector<Json::Value>& entries,
                                  const std::vector<Json::Value>& environments = {});

// What a page is made from: the sites listener's base address and the catalogue's games.
struct SiteContext {
  std::string base;  // "http://127.0.0.1:<port>", no closing "/"
  std::vector<SiteGame> games;
};

// The page at a request target (path and query, as sent); nullopt for none.
std::optional<std::string> SitePage(const std::string& target, const SiteContext& context);
// The page that says there is no page at `path`.
std::string MissingPage(const std::string& path);

class SitePagesFamily : public ServiceFamily {
 public:
  void Register(RouteTable& routes) override;
  void Started(const Simulator& simulator) override;

 private:
  SiteContext Context();

  std::mutex mutex_;
  std::string base_;
  CatalogueFamily* catalogue_ = nullptr;
};

}  // namespace platform_sim
