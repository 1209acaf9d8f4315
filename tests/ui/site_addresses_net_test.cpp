// Every page address that the main window builds from its site settings, walked against the
// platform simulator on 127.0.0.1: the window's own actions (tabs, search, menus, the user's
// pages, my games with and without games, a game viewed from the toast), the web-login page
// and the pages' own links (game pages, news, centre pages) each answer with a page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "browser/main_frame_hooks.h"
#include "foundation/main_window_messages.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/site_pages.h"
#include "webservices/service_endpoints.h"
#include "ui/account/account_window.h"

namespace client_ui {
namespace {

class SiteAddresses : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts();
    auto* catalogue = simulator_.Family<platform_sim::CatalogueFamily>();
    ASSERT_NE(catalogue, nullptr);
    for (int id : {20001, 20002}) catalogue->AddGame(platform_sim::CatalogueFamily::SampleGame(id));
    base_ = simulator_.BaseUrl(platform_sim::kSitesService);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    test_support::StopSimulatedServices(simulator_);
    webservices::SetTransferSettings({});
  }

  void SignIn() {
    UserRecord user;
    user.status = 1;
    user.userIdEncoded = "player%40mail";
    user.loginName = "player@mail";
    win::SendMessageW(window_->GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
    window_->ShowLogin(0);
    Pump();
  }
  void Send(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0) {
    win::SendMessageW(window_->GetHWND(), message, wparam, lparam);
    Pump();
  }

  // Every address the page views and the system browser were asked to open.
  std::vector<std::string> Opened() const {
    std::vector<std::string> all;
    for (const PageLoad& load : pages_->mainLoads) all.push_back(load.url);
    for (const std::string& url : pages_->gameInfoLoads) all.push_back(url);
    for (const std::string& url : pages_->systemBrowser) all.push_back(url);
    return all;
  }

  // The status of a GET of the address and the page's text; -1 for an address outside the
  // simulator's sites.
  int Get(const std::string& address, std::string* body = nullptr) {
    if (address.rfind(base_ + "/", 0) != 0) return -1;
    httplib::Client client(base_);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    const auto reply = client.Get(address.substr(base_.size()));
    if (!reply) return 0;
    if (body != nullptr) *body = reply->body;
    return reply->status;
  }

  platform_sim::Simulator simulator_;
  std::string base_;
};

// The addresses of the client's hooks in a page: the url values of change_tab,
// goto_user_centre, open_browser and rungame.
std::vector<std::string> HookAddresses(const std::string& page) {
  static const std::regex hook(R"(client://(change_tab|goto_user_centre|open_browser|rungame)\?[^"]*?url=([^"]*))");
  std::vector<std::string> found;
  for (std::sregex_iterator it(page.begin(), page.end(), hook), end; it != end; ++it) {
    std::string url = (*it)[2].str();
    for (std::size_t at; (at = url.find("&amp;")) != std::string::npos;) url.replace(at, 5, "&");
    found.push_back(url);
  }
  return found;
}

TEST_F(SiteAddresses, EveryAddressTheClientBuildsAndEveryLinkOfItsPagesHasAPage) {
  CBoxMainWindow& window = Open();
  Click(L"myGame");  // no game yet: the no-games page
  for (const wchar_t* tab : {L"gameLibrary", L"news", L"Store", L"discussOp"}) Click(tab);
  window.Find(L"searchEdit")->SetText(L"星海");
  Click(L"gameLibrary");
  Click(L"searchButton");
  Click(L"Store");
  Click(L"searchButton");
  SignIn();
  Send(foundation::WM_SHOW_ACCOUNT_PAGE);
  for (win::UINT message : {foundation::WM_OPEN_ACCOUNT_CENTRE, foundation::WM_OPEN_PASSWORD_PAGE,
                            foundation::WM_OPEN_POINTS_PAGE, foundation::WM_OPEN_CUSTOMER_SERVICE})
    Send(message);
  for (const wchar_t* button : {L"LoginUserfaceBackButton", L"LoginUserNameButton", L"integralLabel"}) {
    window.Find(button)->SetVisible(true);
    Click(button);
  }
  // With games: a game's launcher page, its topics, the page the toast opens, its detail page.
  AddGame(20001).status = games::kStatusInstalled;
  AddGame(20002).status = games::kStatusNotInstalled;
  AddRecentGames({20001, 20002});
  Click(L"myGame");
  Click(L"discussOp");
  for (win::WPARAM id : {20001, 20002}) Send(foundation::WM_VIEW_GAME, id, 0);
  window.Find(L"noTorrentButton")->SetVisible(true);
  Click(L"noTorrentButton");

  std::vector<std::string> addresses = Opened();
  // The web-login page after a sign-in (its setting read from the settings file that the
  // simulator writes), and the addresses that the login and message windows open in the
  // system browser.
  ASSERT_TRUE(simulator_.WriteSettingsFile(webservices::DefaultServiceEndpointsPath()));
  addresses.push_back(browser::WebLoginAddress("player@mail", "0123456789abcdef0123456789abcdef"));
  addresses.push_back(SiteAddress("AccountSiteUrl", "parvologame/mainland/authentication.html"));
  addresses.push_back(SiteAddress("CustomerServiceSiteUrl", "Customer/HomeIndex.aspx"));

  std::set<std::string> walked;
  std::vector<std::string> links;
  for (const std::string& address : addresses) {
    if (!walked.insert(address).second) continue;
    std::string page;
    EXPECT_EQ(Get(address, &page), 200) << address;
    for (const std::string& link : HookAddresses(page)) links.push_back(link);
  }
  // The pages' own links: a game page opened through the client (with the user's query),
  // news and centre pages, tab changes.
  for (const std::string& link : links) {
    if (!walked.insert(link).second) continue;
    if (link.find("/game/") != std::string::npos) {
      ASSERT_FALSE(window.RunOrInstallGame(20001, &link));
      ASSERT_FALSE(pages_->systemBrowser.empty());
      EXPECT_EQ(Get(pages_->systemBrowser.back()), 200) << pages_->systemBrowser.back();
    } else {
      EXPECT_EQ(Get(link), 200) << link;
    }
  }
  std::set<std::string> paths;
  for (const std::string& address : walked) paths.insert(address.substr(0, address.find('?')));
  for (const std::string path :
       {"//Html/HomePage/HomePageHtml/homepage.html", "/News/NewsListDJ", "/shop/", "/bbs/topics.html",
        "/MyGame/NoGame", "/Search/SearchGame", "/shop/Shop/SearchGoods.aspx", "/account/MyBox/index.aspx",
        "/account/MyBox/password.aspx", "/account/MyBox/vip.aspx", "/points/MyBox/integal.aspx", "/service/",
        "/service/Customer/HomeIndex.aspx", "/launcherhtml/launcher_20001.html", "/launcherhtml/launcher_20002.html",
        "/Detail/GameDetail", "/LayerLogin/BoxLoginInfo.aspx", "/account/parvologame/mainland/authentication.html",
        "/game/20001.html", "/news/20002.html"})
    EXPECT_EQ(paths.count(base_ + path), 1u) << path << " was not walked";
  Pump();
}

TEST_F(SiteAddresses, AnAddressWithoutAPageAnswers404WithAPageThatSaysSo) {
  for (const std::string path : {"/nothing.html", "/launcherhtml/launcher_20009.html", "/account/"}) {
    std::string page;
    EXPECT_EQ(Get(base_ + path, &page), 404) << path;
    EXPECT_NE(page.find("没有这个页面"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace client_ui
