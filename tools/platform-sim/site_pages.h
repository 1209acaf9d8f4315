// The platform's web pages for the client's page views: home page, news, shop, topics, the
// launcher page of each game and the web-login page, served on the "sites" listener. The
// pages reach the client through its page hooks and the tessel_js script functions.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

// The listener of the site pages.
inline constexpr const char* kSitesService = "sites";

// The site settings (a base address with a closing "/", or a page's full address) for the
// sites listener at `base` ("http://127.0.0.1:<port>").
std::map<std::string, std::string> SiteSettings(const std::string& base);

// The page at a request path; nullopt for none.
std::optional<std::string> SitePage(const std::string& path);

class SitePagesFamily : public ServiceFamily {
 public:
  void Register(RouteTable& routes) override;
};

}  // namespace platform_sim
