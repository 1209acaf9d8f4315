// The pages about the user: account management (also the user's own page), password change,
// points, VIP, password recovery, customer service, and the web-login pages that sign the
// embedded browser in.
#pragma once

#include <string>

#include "tools/platform-sim/site_pages.h"

namespace platform_sim::site {

std::string AccountPage(const SiteContext& context);
std::string PasswordPage(const SiteContext& context);
std::string PointsPage(const SiteContext& context);
std::string VipPage(const SiteContext& context);
std::string PasswordRecoveryPage();
std::string CustomerServicePage();
// The web-login page of a signed-in user (`user` and `digest` from its query, still
// encoded): tells the client the sign-in ended, well when both are given.
std::string WebLoginPage(const SiteContext& context, const std::string& user, const std::string& digest);
std::string CookieLoginPage(const SiteContext& context);

}  // namespace platform_sim::site
