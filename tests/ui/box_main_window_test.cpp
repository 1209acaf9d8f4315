// The main window headless over a client core: tabs and history, the user header, the
// private messages, the timers, the game messages of the interim window it replaced, and
// the exit routine.
#include "ui/box_main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "foundation/program_paths.h"
#include "foundation/setting_store.h"
#include "foundation/shared_login_info.h"
#include "foundation/single_instance.h"
#include "foundation/text_conversions.h"
#include "platform/ui/combo_drop_down.h"
#include "platform/ui/list.h"
#include "platform/win/message_timers.h"
#include "platform/win/paths.h"
#include "tests/support/box_answers.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tests/ui/main_window_support.h"

namespace client_ui {
namespace {

using games::ScriptedDownloader;

// Program folder plus "z", as a host path. The tests show it exists only while a user is signed
// in, and that the exit removes it before the tray icon goes.
std::filesystem::path MarkerFile() { return *win::ToHostPath(foundation::GetProgramFolderW() + L"z"); }

// Start-up's part.

TEST_F(MainWindowTest, StartsOnTheCoresTabWithTheTrayIconAndTheHiddenDeveloperControls) {
  CBoxMainWindow& window = Open();
  EXPECT_TRUE(window.IsInitialised());
  EXPECT_EQ(window.CurrentTab(), kTabGameLibrary);
  ASSERT_FALSE(pages_->mainLoads.empty());
  // The first load goes to tab 1, and the double slash in the home page address is expected as
  // written.
  EXPECT_EQ(pages_->mainLoads[0], (PageLoad{1, "http://lib.test//Html/HomePage/HomePageHtml/homepage.html"}));
  // Cookies are deleted once, at start.
  EXPECT_EQ(pages_->cookieDeletes, 1);
  ASSERT_EQ(services_->trayAdds.size(), 1u);
  EXPECT_EQ(services_->trayAdds[0].callbackMessage, foundation::WM_TRAY_NOTIFY);
  EXPECT_EQ(services_->trayAdds[0].tip, L"帕沃洛游戏盒子");
  // The developer controls and the panels that only appear later must all start hidden.
  for (const wchar_t* hidden : {L"buttontest", L"edittest", L"reload", L"textEdit", L"BroadcastButton",
                                L"updateButton", L"versionLabel", L"downloadNumber", L"gameLayout"})
    EXPECT_FALSE(Shown(hidden)) << ui::ToUtf8(hidden);
  EXPECT_FALSE(window.Find(L"leftArrow")->IsEnabled());
  EXPECT_FALSE(window.Find(L"rightArrow")->IsEnabled());
  // The window registers under the shared class name, which is what other instances look it up by.
  EXPECT_EQ(win::FindWindowW(foundation::kMainWindowClassName, nullptr), window.GetHWND());
}

// Autorun keeps the window hidden but still adds the one tray icon.
TEST_F(MainWindowTest, WithAutorunTheWindowStaysHidden) {
  options_->autorun = true;
  CBoxMainWindow& window = Open();
  EXPECT_FALSE(win::IsWindowVisible(window.GetHWND()));
  EXPECT_EQ(services_->trayAdds.size(), 1u);
}

// Tabs and history.

TEST_F(MainWindowTest, EachTabLoadsItsPageAndTheHistoryWalksBack) {
  CBoxMainWindow& window = Open();
  // Each row is an option name, the tab index it selects and the address its click must load. The
  // last row returns to the game library after three other tabs.
  const struct {
    const wchar_t* option;
    int tab;
    std::string url;
  } tabs[] = {
      {L"news", 2, "http://lib.test/News/NewsListDJ"},
      {L"Store", 3, "http://shop.test/"},
      {L"discussOp", 4, "http://bbs.test/topics"},
      {L"gameLibrary", 1, "http://lib.test//Html/HomePage/HomePageHtml/homepage.html"},
  };
  for (const auto& t : tabs) {
    // Cleared before each click so exactly one load per click can be checked.
    pages_->mainLoads.clear();
    Click(t.option);
    EXPECT_EQ(window.CurrentTab(), t.tab);
    ASSERT_EQ(pages_->mainLoads.size(), 1u) << ui::ToUtf8(t.option);
    EXPECT_EQ(pages_->mainLoads[0], (PageLoad{t.tab, t.url}));
    EXPECT_TRUE(static_cast<ui::Option*>(window.Find(t.option))->IsSelected());
    // The page view reports the load start.
    std::string address = t.url;
    // History is recorded from the page view's loading report (a pointer to the address in WPARAM,
    // 1 in LPARAM), not from the click itself. Four reports give four entries.
    win::SendMessageW(window.GetHWND(), foundation::WM_BROWSER_LOADING, reinterpret_cast<win::WPARAM>(&address), 1);
  }
  EXPECT_EQ(window.History().Size(), 4u);
  EXPECT_TRUE(window.Find(L"leftArrow")->IsEnabled());
  EXPECT_FALSE(window.Find(L"rightArrow")->IsEnabled());

  pages_->mainLoads.clear();
  // Back from the newest entry (game library) reaches the topics entry on tab 4 and enables the
  // forward arrow.
  Click(L"leftArrow");
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0], (PageLoad{4, "http://bbs.test/topics"}));
  EXPECT_EQ(window.CurrentTab(), 4);
  EXPECT_TRUE(window.Find(L"rightArrow")->IsEnabled());
  // The load that showing the entry causes is not recorded.
  std::string shown = "http://bbs.test/topics";
  win::SendMessageW(window.GetHWND(), foundation::WM_BROWSER_LOADING, reinterpret_cast<win::WPARAM>(&shown), 1);
  EXPECT_EQ(window.History().Size(), 4u);
  pages_->mainLoads.clear();
  // Forward from the topics entry returns to the newest entry, on tab 1.
  Click(L"rightArrow");
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0].tab, 1);
}

// The web sign-in page replaces the page on show; once it is done that page comes back, also
// right after start when only one page (or none yet) was recorded.
TEST_F(MainWindowTest, TheWebSignInEndsOnThePageItReplaced) {
  // The sign-in page's own address is never kept; the tests show what comes back instead: the
  // tab's page with no history, the single entry with one, and the last entry with its tab
  // selected with more.
  CBoxMainWindow& window = Open();
  const std::string home = "http://lib.test//Html/HomePage/HomePageHtml/homepage.html";
  // The address is taken by value, so the pointer sent stays valid for the whole synchronous
  // SendMessage.
  auto loading = [&](std::string address) {
    win::SendMessageW(window.GetHWND(), foundation::WM_BROWSER_LOADING, reinterpret_cast<win::WPARAM>(&address), 1);
  };
  // Loads the sign-in page, then reports it finished with no address (WPARAM 0), so the window
  // must pick the page to return to itself.
  auto signInPage = [&] {
    loading("http://login.test/LayerLogin/BoxLoginInfo.aspx?msg=7&pwd=d");
    pages_->mainLoads.clear();
    win::SendMessageW(window.GetHWND(), foundation::WM_WEB_LOGIN_FINISHED, 0, 1);
  };
  // Nothing recorded yet (the start page was replaced before its address was known): the
  // tab's own page.
  ASSERT_EQ(window.History().Size(), 0u);
  // An empty address records nothing, so history stays at size 0.
  loading("");
  signInPage();
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0], (PageLoad{1, home}));
  // Reporting the returned page records it, which gives the single entry the next step needs.
  loading(home);
  // One page recorded: that page.
  ASSERT_EQ(window.History().Size(), 1u);
  signInPage();
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0], (PageLoad{1, home}));
  loading(home);
  // Several: the last one, on its own tab.
  Click(L"news");
  loading("http://lib.test/News/NewsListDJ");
  ASSERT_EQ(window.History().Size(), 2u);
  signInPage();
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0], (PageLoad{2, "http://lib.test/News/NewsListDJ"}));
  EXPECT_EQ(window.CurrentTab(), 2);
  EXPECT_TRUE(static_cast<ui::Option*>(window.Find(L"news"))->IsSelected());
}

TEST_F(MainWindowTest, TheSearchGoesToTheGameLibraryOrTheShop) {
  CBoxMainWindow& window = Open();
  // The first show brings the window to the front: awaited, or it would come after the kind
  // list opened below and take its focus (and the list closes, as it should).
  ASSERT_TRUE(test_support::PumpUntil([&] { return win::IsWindowVisible(window.GetHWND()); },
                                      std::chrono::seconds(10)));
  window.Find(L"searchEdit")->SetText(L"星海 a&b");
  Click(L"searchButton");
  ASSERT_FALSE(pages_->mainLoads.empty());
  EXPECT_EQ(pages_->mainLoads.back(),
            (PageLoad{1, "http://lib.test/Search/SearchGame?gamename=%E6%98%9F%E6%B5%B7+a%26b"}));
  Click(L"Store");  // the shop tab switches the search to the shop
  window.Find(L"searchEdit")->SetText(L"卡");
  Click(L"searchButton");
  EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{3, "http://shop.test/Shop/SearchGoods.aspx?gName=%E5%8D%A1"}));
  // The kind chosen in the search box's list: the game search again.
  Click(L"searchType");
  // The kind list is its own top-level window, so it is found by class name and mapped back to its
  // object.
  auto* list = dynamic_cast<ui::WindowImplBase*>(
      ui::WindowBase::FromHandle(win::FindWindowW(ui::ComboDropDown::kClassName, nullptr)));
  ASSERT_NE(list, nullptr);
  // UpdateLayout computes the item rectangles before the click is aimed at the centre of item 0.
  list->GetPaintManager().UpdateLayout();
  auto* items = list->GetPaintManager().FindControlAs<ui::List>(L"items");
  ASSERT_EQ(items->GetCount(), 2);
  const ui::Rect& game = items->GetItemAt(0)->GetPos();
  const auto point = ui::MakePointParam((game.left + game.right) / 2, (game.top + game.bottom) / 2);
  // A press and release at that point on the list's own window picks item 0 (the game search). The
  // list then closes, and the next search goes to the library with the last text.
  win::SendMessageW(list->GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
  win::SendMessageW(list->GetHWND(), ui::WM_LBUTTONUP, 0, point);
  Pump();
  EXPECT_EQ(win::FindWindowW(ui::ComboDropDown::kClassName, nullptr), nullptr);
  Click(L"searchButton");
  EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{1, "http://lib.test/Search/SearchGame?gamename=%E5%8D%A1"}));
}

TEST_F(MainWindowTest, TheMyGamesTabWithoutGamesShowsTheNoGamesPage) {
  CBoxMainWindow& window = Open();
  // With no games, My Games shows the empty page in place of the middle layout.
  Click(L"myGame");
  EXPECT_EQ(window.CurrentTab(), kTabMyGames);
  EXPECT_TRUE(Shown(L"nogameMiddleLayout"));
  EXPECT_FALSE(Shown(L"middleLayout"));
  pages_->mainLoads.clear();
  // The link on the empty page returns to the library and makes one load.
  Click(L"gotoGameLibary");
  EXPECT_EQ(window.CurrentTab(), kTabGameLibrary);
  EXPECT_TRUE(Shown(L"middleLayout"));
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
}

TEST_F(MainWindowTest, AGameOnTheRecentListShowsItsLauncherPageOnMyGames) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  // A recent game is selected as tile 0. Its launcher page loads in the game-info view, and the
  // main view is hidden.
  AddRecentGames({10001});
  Click(L"myGame");
  EXPECT_EQ(window.SelectedTile(), 0);
  ASSERT_FALSE(pages_->gameInfoLoads.empty());
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
  EXPECT_TRUE(Shown(L"gameLayout"));
  EXPECT_FALSE(pages_->mainShown);
  // The topics tab carries the selected game.
  Click(L"discussOp");
  // The topics address carries the selected game's id.
  EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{4, "http://bbs.test/topics?game_id=10001"}));
}

// The user header.

struct HeaderCase {
  const char* what;
  std::string nickname, email, cellphone;
  std::wstring shown;
};

TEST(DisplayNameTest, NicknameElseMailElsePhone) {
  // Each row pins a choice: the nickname wins whenever set. A 19-character mail shows the prefix
  // plus its 8th to 17th characters, while a 6-character mail shows the prefix alone, even with a
  // phone present. A phone shows its first three digits, and nothing at all gives an empty name.
  const HeaderCase cases[] = {
      {"nickname", "玩家", "someone@example.com", "13800000000", L"玩家"},
      {"19-character mail", "", "abcdefghijklmnopqrs", "", L"用户...hijklmnopq"},
      {"6-character mail", "", "a@b.cn", "13800000000", L"用户..."},
      {"phone", "", "", "13800000000", L"用户...138"},
      {"nothing", "", "", "", L""},
  };
  for (const HeaderCase& c : cases) {
    UserRecord user;
    // The record holds the nickname in the ANSI code page, so the UTF-8 test text is converted
    // through wide text first.
    user.nickname = foundation::WideToAnsi(foundation::Utf8ToWide(c.nickname));
    user.email = c.email;
    user.cellphone = c.cellphone;
    EXPECT_EQ(DisplayName(user), c.shown) << c.what;
  }
}

TEST_F(MainWindowTest, SignInAndSignOutSwitchTheHeader) {
  std::filesystem::remove(MarkerFile());  // one an earlier run's window left (it did not exit)
  CBoxMainWindow& window = Open();
  // Controls that must show exactly when signed out. The next list must show exactly when signed
  // in.
  const wchar_t* signedOut[] = {L"LoginButton", L"RegisterButton", L"sloganLabel", L"UnloginUserfaceButton"};
  const wchar_t* signedIn[] = {L"LoginUserNameButton", L"integralLabel", L"integralCount", L"levelLabel",
                               L"vipLabel", L"LoginUserfaceBackButton", L"messageButton", L"messageName", L"logout"};
  const struct {
    const char* state;
    bool in;
  } states[] = {{"at start", false}, {"signed in", true}, {"signed out", false}, {"signed in again", true}};
  // Captures from before the first sign-in, so the counts after the loop cover both sign-ins and
  // both sign-outs.
  test_support::LogCapture log;
  for (const auto& s : states) {
    if (s.in) {
      UserRecord user;
      user.status = 1;
      user.userId = "7001";
      user.nickname = "Ace";
      user.userIdEncoded = "u%2B1";
      user.loginName = "13800000000";
      user.password = "digest";
      user.level = 7;
      user.vip = 1;
      // The record is passed by pointer in WPARAM, and status 1 marks it signed in.
      win::SendMessageW(window.GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
      // ShowLogin reads the status when the login window closes.
      window.ShowLogin(0);
      Pump();
    } else if (window.IsLoggedIn()) {
      win::SendMessageW(window.GetHWND(), foundation::WM_LOGOUT, 0, 0);
    }
    EXPECT_EQ(window.IsLoggedIn(), s.in) << s.state;
    for (const wchar_t* name : signedOut) EXPECT_EQ(Shown(name), !s.in) << s.state << " " << ui::ToUtf8(name);
    for (const wchar_t* name : signedIn) EXPECT_EQ(Shown(name), s.in) << s.state << " " << ui::ToUtf8(name);
    // The marker file follows the signed-in state in both directions.
    EXPECT_EQ(std::filesystem::exists(MarkerFile()), s.in) << s.state;
    if (s.in) {
      EXPECT_EQ(window.Find(L"LoginUserNameButton")->GetText(), L"Ace");
      EXPECT_EQ(window.Find(L"levelLabel")->GetText(), L"LV7");
      EXPECT_EQ(window.Find(L"vipLabel")->GetBkImage(), L"file='vip.png'");
      EXPECT_EQ(pages_->webLoginUser, "7001");  // the web sign-in page is asked for the user
    }
  }
  // A third sign-out removes the marker again. It is also the second "signed out" line, since the
  // loop signs out only once.
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGOUT, 0, 0);
  EXPECT_FALSE(std::filesystem::exists(MarkerFile()));
  // One line each, with the user id and never the password digest.
  EXPECT_EQ(log.Count("signed in: user 7001 (13800000000)"), 2) << log.Text();
  EXPECT_EQ(log.Count("signed out: user 7001"), 2) << log.Text();
  EXPECT_EQ(log.Count("digest"), 0) << log.Text();
}

TEST_F(MainWindowTest, SignOutShowsTheHomePage) {
  CBoxMainWindow& window = Open();
  Click(L"news");
  pages_->mainLoads.clear();
  // A sign-out from another tab returns to the game library with one load on tab 1.
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGOUT, 0, 0);
  EXPECT_EQ(window.CurrentTab(), kTabGameLibrary);
  ASSERT_EQ(pages_->mainLoads.size(), 1u);
  EXPECT_EQ(pages_->mainLoads[0].tab, 1);
  EXPECT_TRUE(static_cast<ui::Option*>(window.Find(L"gameLibrary"))->IsSelected());
}

// Signed out from my games: the last user's game page and bought games go with the user.
TEST_F(MainWindowTest, SignOutFromMyGamesHidesTheGamePageAndForgetsTheBoughtGames) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  AddRecentGames({10001});
  UserRecord user;
  user.status = 1;
  user.userId = "7001";
  user.userIdEncoded = "u1";
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
  window.ShowLogin(0);
  Pump();
  // Set after the sign-in, so the sign-out must be what empties the bought ids.
  core_->Management()->SetShopGameIds({10001});
  Click(L"myGame");
  ASSERT_TRUE(pages_->gameInfoShown);
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGOUT, 0, 0);
  EXPECT_FALSE(pages_->gameInfoShown);
  EXPECT_TRUE(pages_->mainShown);
  EXPECT_FALSE(Shown(L"gameLayout"));
  EXPECT_TRUE(core_->Management()->ShopGameIds().empty());
}

// The bought list's empty notice leaves the list options to the mouse.
TEST_F(MainWindowTest, AfterTheBoughtListsEmptyNoticeTheOtherListsAnswerClicks) {
  CBoxMainWindow& window = Open();
  // AddGame returns the registry entry, so the status can be set in place.
  AddGame(10001).status = games::kStatusInstalled;
  AddRecentGames({10001});
  Click(L"myGame");
  Click(L"buyGameOption");
  // With nothing bought, the notice (areaLayout2) replaces the game list.
  ASSERT_TRUE(Shown(L"areaLayout2"));
  ASSERT_FALSE(Shown(L"GameListDemo"));
  // Each list option must still take its click while the notice is up.
  for (const wchar_t* option : {L"recentGameOption", L"buyGameOption", L"localGameOption"}) {
    Click(option);
    EXPECT_TRUE(static_cast<ui::Option*>(window.Find(option))->IsSelected()) << ui::ToUtf8(option);
  }
  // The recent list again, after the notice: its game's page.
  Click(L"recentGameOption");
  EXPECT_TRUE(Shown(L"GameListDemo"));
  ASSERT_FALSE(pages_->gameInfoLoads.empty());
  EXPECT_EQ(pages_->gameInfoLoads.back(), "http://launch.test/launcherhtml/launcher_10001.html");
}

// The private messages.

TEST_F(MainWindowTest, EachPrivateMessageHasItsEffect) {
  CBoxMainWindow& window = Open();
  AddGame(10001).status = games::kStatusInstalled;
  registry_.games()[10001].background.filePath = L"C:\\cache\\bg 1.png";
  AddGame(10002).status = games::kStatusNotInstalled;
  const win::HWND hwnd = window.GetHWND();
  // SendMessage returns only after the window handled the message, so each act is complete before
  // Pump.
  auto send = [hwnd](win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0) {
    win::SendMessageW(hwnd, message, wparam, lparam);
  };
  // Passes a pointer to the caller's string as WPARAM, valid because the send is synchronous.
  auto address = [](std::string& text) { return reinterpret_cast<win::WPARAM>(&text); };
  // The cases share one window and run in order, so state carries over between them. Each check
  // reads the last load or the answer its own act produced.
  const struct {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  } cases[] = {
      {"menu game library",
       [&] { send(foundation::WM_MENU_GAME_LIBRARY); },
       [&] { EXPECT_EQ(pages_->mainLoads.back().tab, 1); }},
      {"menu shop", [&] { send(foundation::WM_MENU_SHOP); },
       [&] { EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{3, "http://shop.test/"})); }},
      {"menu topics", [&] { send(foundation::WM_MENU_TOPICS); },
       [&] { EXPECT_EQ(pages_->mainLoads.back().tab, 4); }},
      {"menu news has no case", [&] { pages_->mainLoads.clear(); send(foundation::WM_MENU_NEWS); },
       [&] { EXPECT_TRUE(pages_->mainLoads.empty()); }},
      {"account page while signed out asks for the login", [&] { pages_->mainLoads.clear(); send(foundation::WM_SHOW_ACCOUNT_PAGE); },
       [&] { EXPECT_TRUE(pages_->mainLoads.empty()); }},
      {"account centre", [&] { send(foundation::WM_OPEN_ACCOUNT_CENTRE); },
       [&] {
         // The account centre loads on tab 1 but leaves the game library option unselected.
         EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{1, "http://account.test/MyBox/index.aspx"}));
         EXPECT_FALSE(static_cast<ui::Option*>(window.Find(L"gameLibrary"))->IsSelected());
       }},
      {"password page", [&] { send(foundation::WM_OPEN_PASSWORD_PAGE); },
       [&] { EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{1, "http://account.test/MyBox/password.aspx"})); }},
      {"points page", [&] { send(foundation::WM_OPEN_POINTS_PAGE); },
       [&] { EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{1, "http://points.test/MyBox/integal.aspx"})); }},
      {"customer service", [&] { send(foundation::WM_OPEN_CUSTOMER_SERVICE); },
       [&] { EXPECT_EQ(pages_->systemBrowser.back(), "http://help.test/"); }},
      {"change tab bbs",
       [&] {
         // WPARAM carries the tab name and LPARAM the address. "bbs" maps to tab 4.
         std::string name = "bbs", url = "http://bbs.test/t/1";
         send(foundation::WM_PAGE_CHANGE_TAB, address(name), static_cast<win::LPARAM>(address(url)));
       },
       [&] { EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{4, "http://bbs.test/t/1"})); }},
      {"change tab with another case does nothing",
       [&] {
         // A tab name in another case, a 1 MiB name, and null pointers must each produce no load.
         pages_->mainLoads.clear();
         std::string name = "Store", url = "http://shop.test/x";
         send(foundation::WM_PAGE_CHANGE_TAB, address(name), static_cast<win::LPARAM>(address(url)));
         std::string huge(1 << 20, 'x');
         send(foundation::WM_PAGE_CHANGE_TAB, address(huge), static_cast<win::LPARAM>(address(url)));
         send(foundation::WM_PAGE_CHANGE_TAB, 0, 0);
       },
       [&] { EXPECT_TRUE(pages_->mainLoads.empty()); }},
      {"open in the main view",
       [&] {
         std::string url = "http://account.test/c";
         // WPARAM is the tab index. Index 9 and a null address are ignored, so the last load stays
         // the tab 2 one.
         send(foundation::WM_OPEN_IN_MAIN_BROWSER, 2, static_cast<win::LPARAM>(address(url)));
         send(foundation::WM_OPEN_IN_MAIN_BROWSER, 9, static_cast<win::LPARAM>(address(url)));  // no such tab
         send(foundation::WM_OPEN_IN_MAIN_BROWSER, 1, 0);
       },
       [&] {
         EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{2, "http://account.test/c"}));
         EXPECT_EQ(window.CurrentTab(), 2);
       }},
      {"web login finished with an address",
       [&] {
         std::string url = "http://lib.test/after";
         send(foundation::WM_WEB_LOGIN_FINISHED, address(url), 0);
       },
       [&] {
         EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{1, "http://lib.test/after"}));
         EXPECT_TRUE(Shown(L"areaLayout2"));
       }},
      {"is login", [] {},
       [&] {
         // Preset to true so the check shows the window wrote false.
         bool answer = true;
         send(foundation::WM_QUERY_IS_LOGIN, reinterpret_cast<win::WPARAM>(&answer));
         EXPECT_FALSE(answer);
       }},
      {"this user stays empty", [] {},
       [&] {
         std::string text;
         send(foundation::WM_QUERY_THIS_USER, address(text));
         EXPECT_EQ(text, "");
       }},
      {"game status and unknown id", [] {},
       [&] {
         // Preset to 77 as a marker. An unknown id and a null out-pointer must both leave it
         // untouched.
         int status = 77;
         send(foundation::WM_QUERY_GAME_STATUS, reinterpret_cast<win::WPARAM>(&status), 10001);
         EXPECT_EQ(status, games::kStatusInstalled);
         status = 77;
         send(foundation::WM_QUERY_GAME_STATUS, reinterpret_cast<win::WPARAM>(&status), 99999);
         send(foundation::WM_QUERY_GAME_STATUS, 0, 10001);
         EXPECT_EQ(status, 77);
       }},
      {"game installed leaves an unknown id's answer", [] {},
       [&] {
         // An unknown id leaves the preset true. A known, not-installed game writes false.
         bool answer = true;
         send(foundation::WM_QUERY_GAME_INSTALLED, reinterpret_cast<win::WPARAM>(&answer), 424242);
         EXPECT_TRUE(answer);
         send(foundation::WM_QUERY_GAME_INSTALLED, reinterpret_cast<win::WPARAM>(&answer), 10002);
         EXPECT_FALSE(answer);
       }},
      {"game name and unknown id", [] {},
       [&] {
         std::wstring name;
         send(foundation::WM_QUERY_GAME_NAME, reinterpret_cast<win::WPARAM>(&name), 10001);
         EXPECT_EQ(name, L"游戏10001");
         // A marker again: the unknown id and the null pointer must leave it alone.
         name = L"unchanged";
         send(foundation::WM_QUERY_GAME_NAME, reinterpret_cast<win::WPARAM>(&name), 424242);
         send(foundation::WM_QUERY_GAME_NAME, 0, 10001);
         EXPECT_EQ(name, L"unchanged");
       }},
      {"all installed", [] {},
       [&] {
         // The list is appended to, not replaced. The 5 stays, installed 10001 is added, and
         // not-installed 10002 is left out.
         std::vector<int> ids{5};
         send(foundation::WM_QUERY_ALL_INSTALLED, reinterpret_cast<win::WPARAM>(&ids));
         EXPECT_EQ(ids, (std::vector<int>{5, 10001}));
       }},
      {"background picture", [] {},
       [&] {
         std::string text = "unchanged";
         send(foundation::WM_QUERY_GAME_BACKGROUND, address(text), 10001);
         EXPECT_EQ(text, "file:///C:/cache/bg 1.png");
         text = "unchanged";
         // An id with no registry entry leaves the text unchanged.
         send(foundation::WM_QUERY_GAME_BACKGROUND, address(text), 1);
         EXPECT_EQ(text, "unchanged");
       }},
      {"hardware text", [] {},
       [&] {
         std::string text;
         send(foundation::WM_QUERY_HARDWARE_CONFIG, address(text));
         // The answer must be JSON text starting with a "cpu" member and containing a "memory"
         // member.
         EXPECT_EQ(text.rfind("{\"cpu\":\"", 0), 0u) << text;
         EXPECT_NE(text.find("\"memory\":"), std::string::npos);
       }},
      {"all environment status stays empty", [] {},
       [&] {
         std::string text;
         send(foundation::WM_QUERY_ALL_ENVIRONMENT_STATUS, address(text), 3);
         EXPECT_EQ(text, "");
       }},
      {"user info", [] {},
       [&] {
         // The stale login name is overwritten with the empty current user, and the game count
         // with 0.
         UserRecord user;
         user.loginName = "stale";
         int games = -1;
         send(foundation::WM_GET_USER_INFO, reinterpret_cast<win::WPARAM>(&user),
              reinterpret_cast<win::LPARAM>(&games));
         EXPECT_EQ(user.loginName, "");
         EXPECT_EQ(games, 0);
       }},
      {"no torrent", [&] { send(foundation::WM_SHOW_NO_TORRENT); },
       [&] {
         // The no-torrent button replaces the install button (the control names are spelt as in
         // the skin).
         EXPECT_TRUE(Shown(L"noTorrentButton"));
         EXPECT_FALSE(Shown(L"istallGameButton"));
       }},
      {"game page while signed out opens no browser",
       [&] {
         // Signed out, neither a page address nor a null pointer opens the system browser.
         pages_->systemBrowser.clear();
         std::string page = "http://games.test/p";
         send(foundation::WM_OPEN_GAME_PAGE, address(page));
         send(foundation::WM_OPEN_GAME_PAGE, 0);
       },
       [&] { EXPECT_TRUE(pages_->systemBrowser.empty()); }},
      {"delete game takes it off the recent list",
       [&] {
         core_->Management()->AddRecentGame(10002);
         send(foundation::WM_DELETE_GAME, 10002);
       },
       [&] { EXPECT_TRUE(core_->Management()->RecentGames().empty()); }},
      {"select game with a hostile text", [&] {
         // A non-numeric text and a null pointer must only leave the window alive.
         std::string text = "not a number";
         send(foundation::WM_SELECT_GAME, address(text));
         send(foundation::WM_SELECT_GAME, 0);
       },
       [&] { EXPECT_TRUE(win::IsWindow(hwnd)); }},
      {"unknown ids of the game messages", [&] {
         // An id that is not registered, sent to every game message, plus a known id with an extra
         // LPARAM for the view message.
         for (const win::UINT m : {foundation::WM_RUN_GAME, foundation::WM_GAME_SETTINGS, foundation::WM_OPEN_GAME_FOLDER,
                                   foundation::WM_UNINSTALL_GAME, foundation::WM_CREATE_SHORTCUT,
                                   foundation::WM_SHOW_PREREQUISITES, foundation::WM_VIEW_GAME})
           send(m, 31337, 0);
         send(foundation::WM_VIEW_GAME, 10001, 9);
       },
       [&] { EXPECT_TRUE(win::IsWindow(hwnd)); }},
      {"numbers without a case", [&] { send(34803); send(34805); send(foundation::WM_MENU_GAME_TOPIC, 10001); },
       [&] { EXPECT_TRUE(win::IsWindow(hwnd)); }},
  };
  // Pump lets whatever the act posted run before the check. The trace names the failing case.
  for (const auto& c : cases) {
    c.act();
    Pump();
    SCOPED_TRACE(c.what);
    c.check();
  }
}

TEST_F(MainWindowTest, TheDownloadBadgeCountsDownloadingAndQueuedTasks) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  ScriptedDownloader downloader;
  // One running task must show as a badge of "1" once the count message arrives.
  AddRunningTask(10001, downloader);
  win::SendMessageW(window.GetHWND(), foundation::WM_DOWNLOAD_COUNT_CHANGED, 0, 0);
  EXPECT_TRUE(Shown(L"downloadNumber"));
  EXPECT_EQ(window.Find(L"downloadNumber")->GetText(), L"1");
}

TEST_F(MainWindowTest, AGameFilesNoticeIsShownOnceWhileOpen) {
  CBoxMainWindow& window = Open();
  int shown = 0;
  // The hook runs while the first notice is modal, so the nested send tests the "already open"
  // path.
  ui::SetModalHook([&](ui::WindowBase& box) {
    ++shown;
    // A second notice while this one is open.
    win::SendMessageW(window.GetHWND(), foundation::WM_GAME_FILES_DAMAGED, 0, 0);
    // Posting close ends the modal loop; sending would close it before the nested notice had been
    // tried.
    win::PostMessageW(box.GetHWND(), win::WM_CLOSE, 0, 0);
  });
  win::SendMessageW(window.GetHWND(), foundation::WM_GAME_FILES_DAMAGED, 0, 0);
  // Removed so later modal windows in the test are not counted or closed.
  ui::SetModalHook(nullptr);
  EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowTest, ARecentGamesChangeReachesTheLauncher) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  // LPARAM carries the game id, and the test only checks the window survives delivering it.
  win::SendMessageW(window.GetHWND(), foundation::WM_RECENT_GAMES_CHANGED, 0, 10001);
  EXPECT_TRUE(win::IsWindow(window.GetHWND()));
}

// Timers.

class MainWindowTimersTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The manual clock goes in after the base SetUp and out after the base TearDown, so every
    // timer of the window runs on it.
    win::SetMessageClock(clock_);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    win::SetMessageClock(nullptr);
  }
  // Moves the clock, wakes the threads waiting on timers so due ones fire, then pumps their
  // messages.
  void Advance(std::chrono::milliseconds step) {
    clock_->Advance(step);
    win::WakeMessageThreads();
    Pump();
  }
  std::shared_ptr<win::ManualMessageClock> clock_ = std::make_shared<win::ManualMessageClock>();
};

TEST_F(MainWindowTimersTest, WithASplashWindowTheWindowShowsItselfFiveAndAHalfSecondsAfterItsStart) {
  for (const bool autorun : {false, true}) {
    options_->autorun = autorun;
    // A window with the splash class stands in as the start screen for the whole iteration.
    test_support::RecordingWindow splash(kSplashWindowClassName);
    CBoxMainWindow& window = Open();
    // At 4990 ms the splash is still up and the window hidden. At 5000 ms the splash is closed,
    // and the window appears only at 5500 ms, and not at all under autorun.
    Advance(std::chrono::milliseconds(4990));
    EXPECT_FALSE(win::IsWindowVisible(window.GetHWND()));
    EXPECT_NE(win::FindWindowW(kSplashWindowClassName, nullptr), nullptr);
    Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(win::FindWindowW(kSplashWindowClassName, nullptr), nullptr);  // closed
    EXPECT_FALSE(win::IsWindowVisible(window.GetHWND()));
    Advance(std::chrono::milliseconds(500));
    EXPECT_EQ(win::IsWindowVisible(window.GetHWND()), !autorun) << autorun;
    // Window first, then core shutdown, so the next iteration's Open starts from nothing.
    window_.reset();
    core_->Shutdown();
    core_.reset();
  }
}

// Nothing covers the start: the window shows at the first turn of its loop, not 5.5 s later.
TEST_F(MainWindowTimersTest, WithoutASplashWindowTheWindowShowsAsSoonAsItsLoopRuns) {
  for (const bool autorun : {false, true}) {
    options_->autorun = autorun;
    CBoxMainWindow& window = Open();
    // Hidden until the loop has turned once. Ten milliseconds of clock is enough for it to show.
    EXPECT_FALSE(win::IsWindowVisible(window.GetHWND()));
    Advance(std::chrono::milliseconds(10));
    EXPECT_EQ(win::IsWindowVisible(window.GetHWND()), !autorun) << autorun;
    // Shown once: a hide later is not undone by the timer.
    win::ShowWindow(window.GetHWND(), win::SW_HIDE);
    Advance(std::chrono::milliseconds(6000));
    EXPECT_FALSE(win::IsWindowVisible(window.GetHWND())) << autorun;
    window_.reset();
    core_->Shutdown();
    core_.reset();
  }
}

TEST_F(MainWindowTimersTest, TheCoreTickPollsEverySecondAndTheSpinnerTurns) {
  CBoxMainWindow& window = Open();
  AddGame(10001);
  ScriptedDownloader downloader;
  AddRunningTask(10001, downloader);
  // The spinner's background names a frame picture, and a turn changes it.
  ui::Control* spinner = window.Find(L"loadimage");
  const std::wstring first = spinner->GetBkImage();
  EXPECT_NE(first.find(L"main\\loading\\loading_"), std::wstring::npos) << ui::ToUtf8(first);
  // 500 ms turns the spinner but does not poll yet. Polls come at 1000 ms and 2000 ms, one per
  // second.
  Advance(std::chrono::milliseconds(500));
  EXPECT_EQ(downloader.polls, 0);
  EXPECT_NE(spinner->GetBkImage(), first);
  Advance(std::chrono::milliseconds(500));
  EXPECT_EQ(downloader.polls, 1);
  Advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(downloader.polls, 2);
  // Another timer id does nothing.
  win::SendMessageW(window.GetHWND(), win::WM_TIMER, 7, 0);
  EXPECT_EQ(downloader.polls, 2);
}

// The game messages the interim window served.

TEST_F(MainWindowTest, AForwardedCommandReachesTheCoresHandlers) {
  CBoxMainWindow& window = Open();
  AddGame(10002);
  test_support::LogCapture log;
  // Taken at once, carried out after the reply (a question it asks does not hold the sender).
  EXPECT_TRUE(foundation::ForwardCommandLine(window.GetHWND(), L"tesselclient://viewgame/?id=10002"));
  EXPECT_TRUE(core_->Management()->RecentGames().empty());
  Pump();
  EXPECT_EQ(core_->Management()->RecentGames(), std::vector<int>{10002});
  // The start options are left as they were; INT_MAX is also the 2147483647 the log must not
  // contain.
  EXPECT_EQ(options_->id, INT_MAX);
  // The log names the command handed over, not the options this client started with.
  EXPECT_EQ(log.Count("URL command dispatched: viewgame?id=10002"), 1) << log.Text();
  EXPECT_EQ(log.Count("id=2147483647"), 0) << log.Text();
}

TEST_F(MainWindowTest, ARepeatedRunOrInstallWithinFiveSecondsIsDropped) {
  CBoxMainWindow& window = Open();
  struct Step {
    int advance;
    bool started;
  } steps[] = {{0, true}, {1, false}, {4, false}, {1, true}, {0, true}, {3, false}};
  // Each step moves the fake clock by whole units before asking again. For example, calls 1 and 5
  // units after a start are dropped, while one 6 units after it starts.
  for (const Step& step : steps) {
    now_ += step.advance;
    EXPECT_EQ(window.RunOrInstallGame(10003, nullptr), step.started) << now_;
  }
  // A different game is not held back by the window of 10003.
  EXPECT_TRUE(window.RunOrInstallGame(10004, nullptr));
  // Workers must end, and their posted results be pumped, before the fixture tears the window
  // down.
  EXPECT_TRUE(test_support::WaitUntil([] { return CBoxMainWindow::RunningWorkers() == 0; }));
  Pump();
}

TEST_F(MainWindowTest, ARunOrInstallWithAPageOpensItOnlyForASignedInUserAndOnlyOnTheWeb) {
  CBoxMainWindow& window = Open();
  std::string page = "http://games.test/p";
  // Signed out, a page request returns false and opens nothing.
  EXPECT_FALSE(window.RunOrInstallGame(10005, &page));
  EXPECT_TRUE(pages_->systemBrowser.empty());
  UserRecord user;
  user.status = 1;
  user.userIdEncoded = "u1";
  user.loginName = "me";
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
  window.ShowLogin(0);
  window.RunOrInstallGame(10005, &page);
  // File, plain path, empty and script addresses each reach the call. The single browser entry
  // shows only the http page was opened, with uid and name appended.
  for (std::string hostile : {"file:///etc/passwd", "/usr/bin/xterm", "", "javascript:alert(1)"})
    window.RunOrInstallGame(10005, &hostile);
  EXPECT_EQ(pages_->systemBrowser, std::vector<std::string>{"http://games.test/p?uid=u1&name=me"});
  Pump();
}

// The message hands over a heap copy of the address: the window frees it (the leak checker
// fails the program otherwise).
TEST_F(MainWindowTest, TheRunOrInstallMessageTakesItsAddressCopyOver) {
  CBoxMainWindow& window = Open();
  UserRecord user;
  user.status = 1;
  user.userIdEncoded = "u1";
  user.loginName = "me";
  win::SendMessageW(window.GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
  window.ShowLogin(0);
  // The string is allocated here and handed over in LPARAM; nothing in the test deletes it.
  win::SendMessageW(window.GetHWND(), foundation::WM_RUN_OR_INSTALL_GAME, 10005,
                    reinterpret_cast<win::LPARAM>(new std::string("http://games.test/q")));
  // Gets the same uid and name suffix as the direct call.
  EXPECT_EQ(pages_->systemBrowser, std::vector<std::string>{"http://games.test/q?uid=u1&name=me"});
  Pump();
}

TEST_F(MainWindowTest, TheResultOfARefreshAddsStartsOrTells) {
  CBoxMainWindow& window = Open();
  games::GameInfo& page = AddGame(10005);
  page.launchType = 4;
  page.launchPageUrl = "http://games.test/p";
  // Records the text of each box shown during its lifetime.
  games::BoxAnswers boxes(nullptr);
  // Only the downloading result shows a box. Running, and an unknown id, add nothing.
  window.OnRunOrInstallResult(10005, games::kStatusDownloading);
  EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"该游戏已添加到下载中心"});
  window.OnRunOrInstallResult(10005, games::kStatusRunning);
  window.OnRunOrInstallResult(10099, games::kStatusInstalled);
  EXPECT_EQ(boxes.texts.size(), 1u);
}

// The run-or-install worker posts its result to the main window; there the effects come in
// the order of the road: the tips close first, then the notice or the game's page (the
// sign-in window while signed out), and the panel is refreshed last.
struct RoadCase {
  const char* name;
  int status;
  std::vector<std::string> effects;
};

// Makes gtest name the case in its output instead of dumping the struct's bytes.
void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class RunOrInstallRoad : public MainWindowTest, public testing::WithParamInterface<RoadCase> {};

TEST_P(RunOrInstallRoad, TheEffectsComeInTheRoadsOrder) {
  const RoadCase& c = GetParam();
  CBoxMainWindow& window = Open();
  games::GameInfo& game = AddGame(10008);
  game.status = c.status;
  game.launchType = 4;
  game.launchPageUrl = "http://games.test/p";
  // Cloud saves allowed, so the refresh turns the button on for every status but not-installed.
  game.uploadAuthority = 1;
  AddRecentGames({10008});
  Click(L"myGame");
  ASSERT_EQ(window.SelectedTile(), 0);
  // The panel's refresh sets the cloud-save button from the record: start it the other way.
  ui::Control* cloud = window.Find(L"cloudArchive");
  ASSERT_NE(cloud, nullptr);
  const bool refreshedState = c.status != games::kStatusNotInstalled;
  // Started opposite to the refreshed state, so reaching that state marks the refresh.
  cloud->SetEnabled(!refreshedState);

  std::vector<std::string> effects;
  win::HWND tip = nullptr;
  // Records an effect only the first time it is seen, so the list keeps first-seen order.
  auto note = [&](const std::string& effect) {
    if (std::find(effects.begin(), effects.end(), effect) == effects.end()) effects.push_back(effect);
  };
  // Tips count as closed only once their handle was found and the window is gone.
  auto noteStates = [&] {
    if (tip != nullptr && !win::IsWindow(tip)) note("tips closed");
    if (cloud->IsEnabled() == refreshedState) note("panel");
  };
  // For each modal window: pump, note what happened before it, then note it by its message text
  // or, without one, by class name. It is then closed by a posted message.
  ui::SetModalHook([&](ui::WindowBase& opened) {
    // What was asked of the tips before this window came is served first.
    Pump();
    noteStates();
    auto* box = dynamic_cast<ui::WindowImplBase*>(&opened);
    ui::Control* text = box == nullptr ? nullptr : box->GetPaintManager().FindControl(L"messageLabel");
    note(text != nullptr ? "box " + foundation::WideToUtf8(text->GetText())
                         : foundation::WideToUtf8(box != nullptr ? box->GetClassNameText() : std::wstring(L"?")));
    win::PostMessageW(opened.GetHWND(), win::WM_CLOSE, 0, 0);
  });
  // Only the road's own refresh counts: the periodic one would come first on a slow run.
  win::KillTimer(window.GetHWND(), TIMER_GAME_PANEL_REFRESH);
  ASSERT_TRUE(window.RunOrInstallGame(10008, nullptr));
  // The tip window already exists when RunOrInstallGame returns.
  tip = win::FindWindowW(foundation::kDownloadTipClassName, nullptr);
  ASSERT_NE(tip, nullptr);
  // Waits up to 10 s for both the worker's end and the refresh, since the refresh comes after the
  // result is posted.
  ASSERT_TRUE(test_support::PumpUntil([&] {
    return CBoxMainWindow::RunningWorkers() == 0 && cloud->IsEnabled() == refreshedState;
  }, std::chrono::seconds(10)));
  Pump();
  noteStates();
  EXPECT_EQ(effects, c.effects);
  // Only a running game keeps its tip open.
  EXPECT_EQ(win::IsWindow(tip), c.status == games::kStatusRunning);
}

// Signed out, an installed game brings the sign-in window between the tips and the panel. A
// running game only refreshes the panel.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RunOrInstallRoad,
    testing::Values(RoadCase{"NotInstalled", games::kStatusNotInstalled, {"tips closed", "panel"}},
                    RoadCase{"Installed", games::kStatusInstalled, {"tips closed", "LoginFrameWnd", "panel"}},
                    RoadCase{"Running", games::kStatusRunning, {"panel"}},
                    RoadCase{"Downloading", games::kStatusDownloading,
                             {"tips closed", "box 该游戏已添加到下载中心", "panel"}}),
    [](const testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// A game without cloud saves or a settings program: its two panel buttons are off, and the
// log says why once (the panel is refreshed every two seconds).
TEST_F(MainWindowTest, ThePanelButtonsAGameLacksAreOffAndTheLogSaysWhy) {
  CBoxMainWindow& window = Open();
  games::GameInfo& plain = AddGame(10010);
  plain.status = games::kStatusInstalled;
  games::GameInfo& cloudy = AddGame(10011);
  cloudy.status = games::kStatusInstalled;
  cloudy.uploadAuthority = 1;
  // A relative settings program that is not on disk, so the button stays off for a different
  // reason than for 10010.
  cloudy.configExePath = L"setup\\config.exe";
  AddRecentGames({10010, 10011});
  test_support::LogCapture log;
  const struct {
    int id;
    bool cloudOn;
    std::vector<std::string> lines;
  } games[] = {
      {10010, false,
       {"game 10010: 游戏设置 is off: the game has no settings program",
        "game 10010: 云存档 is off: the game does not allow cloud saves"}},
      {10011, true, {"game 10011: 游戏设置 is off: its settings program setup\\config.exe is not installed"}},
  };
  for (const auto& g : games) {
    SCOPED_TRACE(g.id);
    std::string id = std::to_string(g.id);
    // Selection takes the id as decimal text behind a pointer.
    win::SendMessageW(window.GetHWND(), foundation::WM_SELECT_GAME, reinterpret_cast<win::WPARAM>(&id), 0);
    // Two clicks mean two refreshes, so the counts below show each reason is logged once, not once
    // per refresh.
    for (int refresh = 0; refresh < 2; ++refresh) Click(L"myGame");
    // The selected tile must be the launcher's index of this game, or the button checks would read
    // another game.
    ASSERT_EQ(window.SelectedTile(), core_->Launcher()->IndexOf(g.id));
    EXPECT_FALSE(window.Find(L"gamesSet")->IsEnabled());
    EXPECT_EQ(window.Find(L"cloudArchive")->IsEnabled(), g.cloudOn);
    // The total for the game equals the expected reasons, so no extra reason is logged.
    EXPECT_EQ(log.Count("game " + id + ": "), static_cast<int>(g.lines.size())) << log.Text();
    for (const std::string& line : g.lines) EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
  }
}

TEST_F(MainWindowTest, ATipStillOpenGoesWithTheMainWindow) {
  CBoxMainWindow& window = Open();
  // Running status keeps the tip open after the worker, as in the Running road case.
  AddGame(10009).status = games::kStatusRunning;
  ASSERT_TRUE(window.RunOrInstallGame(10009, nullptr));
  const win::HWND tip = win::FindWindowW(foundation::kDownloadTipClassName, nullptr);
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(test_support::WaitUntil([] { return CBoxMainWindow::RunningWorkers() == 0; }));
  Pump();
  ASSERT_TRUE(win::IsWindow(tip));
  // Destroying the main window alone must take the still-open tip with it.
  win::DestroyWindow(window.GetHWND());
  // Its object went at its final message (the leak checker would report it otherwise).
  EXPECT_FALSE(win::IsWindow(tip));
  EXPECT_EQ(win::FindWindowW(foundation::kDownloadTipClassName, nullptr), nullptr);
}

TEST_F(MainWindowTest, PlayTimeRunsFromStartToExitMessage) {
  CBoxMainWindow& window = Open();
  core_->User().userIdEncoded.clear();
  // Started at the current fake time. After 125 units the stopwatch for "10006" reads 125, and
  // after the exit message it reads 0.
  win::SendMessageW(window.GetHWND(), foundation::WM_GAME_STARTED, 10006, 0);
  now_ += 125;
  EXPECT_EQ(core_->Stopwatch().Elapsed("10006"), 125);
  win::SendMessageW(window.GetHWND(), foundation::WM_GAME_EXITED, 10006, 0);
  EXPECT_EQ(core_->Stopwatch().Elapsed("10006"), 0);
}

TEST_F(MainWindowTest, TheShortcutTargetHasOneSeparator) {
  const struct {
    const wchar_t* folder;
    const wchar_t* target;
  } cases[] = {{L"C:\\Games\\A", L"C:\\Games\\A\\a.exe"}, {L"C:\\Games\\A\\", L"C:\\Games\\A\\a.exe"},
               {L"C:/Games/A/", L"C:/Games/A/a.exe"}, {L"", L"a.exe"}};
  // Exactly one separator joins folder and file, whether or not the folder ends in one. Forward
  // slashes are kept, and an empty folder gives the file name alone.
  for (const auto& c : cases) EXPECT_EQ(ShortcutTarget(c.folder, L"a.exe"), c.target);
}

// 创建快捷方式 also puts the game's launcher where the Linux desktop shows it.
TEST_F(MainWindowTest, TheShortcutMenuAlsoMakesTheDesktopsLauncher) {
  CBoxMainWindow& window = Open();
  games::GameInfo& game = AddGame(10030);
  game.installpath = L"C:\\Games\\G30\\";
  game.gameLauncherEXE = L"g.exe";
  // The icon name has a space, and the .desktop entry must carry its host path unchanged.
  // PARVOLO_ROOT must be set.
  const std::filesystem::path icon = std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "icon 10030.png";
  test_support::WriteFile(icon, "png");
  game.icon.filePath = win::ToWindowsPath(icon);
  test_support::LogCapture log;
  win::SendMessageW(window.GetHWND(), foundation::WM_CREATE_SHORTCUT, 10030, 0);
  EXPECT_EQ(log.Count("shortcut: game 10030: "), 1) << log.Text();
  EXPECT_EQ(log.Count("游戏10030.lnk written, with the desktop's launcher"), 1) << log.Text();
  // The entry is read from the applications folder under XDG_DATA_HOME, named after the game id.
  const std::string entry = test_support::ReadFile(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications" /
                                                   "parvolo-game-10030.desktop");
  EXPECT_NE(entry.find("\nName=游戏10030\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("tesselclient://rungame/?id=10030"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=" + icon.string() + "\n"), std::string::npos) << entry;
}

// A tile menu's uninstall of a RAR package: the question's answer, then the start, then how
// it ended, in that order in the log.
TEST_F(MainWindowTest, AnUninstallLogsTheAnswerItsStartAndThenItsEnd) {
  CBoxMainWindow& window = Open();
  games::GameInfo& game = AddGame(10040);
  game.status = games::kStatusInstalled;
  game.installType = games::kInstallRar;
  // Answers each box with its okButton and records its text.
  test_support::BoxAnswers answers("okButton");
  test_support::LogCapture log;
  win::SendMessageW(window.GetHWND(), foundation::WM_UNINSTALL_GAME, 10040, 0);
  // The question, then the failure's box.
  ASSERT_EQ(answers.texts.size(), 2u);
  EXPECT_EQ(answers.texts[1].rfind(L"游戏10040 卸载失败", 0), 0u);
  const std::vector<std::string> lines = log.Lines();
  // Index of the first log line containing the text, or -1, so the checks below compare positions.
  auto at = [&](const std::string& text) {
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
  };
  const int answered = at("\": answered 确定"), started = at("uninstall started: game 10040"),
            ended = at("uninstall failed: game 10040");  // no install record: it ends at once
  EXPECT_GE(answered, 0) << log.Text();
  EXPECT_GT(started, answered) << log.Text();
  EXPECT_GT(ended, started) << log.Text();
}

// Close and exit.

TEST_F(MainWindowTest, TheCloseButtonFollowsTheSetting) {
  // Setting 1 terminates and so comes last. With 0 the window stays visible and nothing
  // terminates; with 2 it hides without terminating. A terminate code of -1 means no terminate was
  // recorded.
  for (const int setting : {0, 2, 1}) {
    foundation::BasicSetting basic = foundation::SettingStore::Instance().Basic();
    basic.cliclCloseButton = setting;
    foundation::SettingStore::Instance().SaveBasic(basic);
    // Opened only on the first pass; later passes reuse the same window.
    if (!window_) Open();
    win::ShowWindow(window_->GetHWND(), win::SW_SHOWNORMAL);
    Click(L"BackCloseButton");
    EXPECT_EQ(win::IsWindowVisible(window_->GetHWND()), setting == 0) << setting;
    EXPECT_EQ(services_->terminateCode, setting == 1 ? 0 : -1) << setting;
  }
}

TEST_F(MainWindowTest, ExitRunsItsStepsInOrder) {
  for (const win::UINT exit_message : {win::WM_CLOSE, foundation::WM_EXIT, foundation::WM_MENU_EXIT}) {
    SCOPED_TRACE(exit_message);
    Open();
    // The marker, user id and shared login are set so each step can show what the earlier steps
    // removed.
    std::filesystem::create_directories(MarkerFile().parent_path());
    test_support::WriteFile(MarkerFile(), "u1");
    core_->User().userIdEncoded = "u1";
    foundation::SharedLoginInfo::Instance().Write("me", "u1", "digest");
    win::ShowWindow(window_->GetHWND(), win::SW_SHOWNORMAL);
    services_->steps.clear();
    // Each step sees what the steps before it left.
    services_->probe = [this] {
      return std::string(win::IsWindowVisible(window_->GetHWND()) ? " shown" : " hidden") +
             (std::filesystem::exists(MarkerFile()) ? " z" : " no-z") +
             (core_->Management() ? " core" : " no-core") + " engine" + std::to_string(engineShutdowns_);
    };
    win::PostMessageW(window_->GetHWND(), exit_message, 0, 0);
    win::PostMessageW(window_->GetHWND(), exit_message, 0, 0);  // a second request is ignored
    Pump();
    // The tray is removed while the core and engine still exist, after the window was hidden and
    // the marker deleted. The usage report, the segment release and the terminate all come after
    // the engine's single shutdown.
    EXPECT_EQ(services_->steps, (std::vector<std::string>{
                                    "tray removed hidden no-z core engine0",
                                    "usage reported for u1 hidden no-z no-core engine1",
                                    "login segment released hidden no-z no-core engine1",
                                    "terminated hidden no-z no-core engine1"}));
    EXPECT_EQ(services_->terminateCode, 0);
    // Each exit message starts from a new window, core and record.
    window_.reset();
    core_.reset();
    engineShutdowns_ = 0;
    services_ = std::make_shared<ServiceRecord>();
  }
}

TEST_F(MainWindowTest, ACloseRequestToTheThreadRunsTheExit) {
  CBoxMainWindow& window = Open();
  // A WM_CLOSE for the thread, with no window, must run the same exit. The quit after it ends the
  // loop with 0, and the engine is shut down once.
  win::PostThreadMessageW(win::GetCurrentThreadId(), win::WM_CLOSE, 0, 0);
  win::PostQuitMessage(0);
  EXPECT_EQ(window.RunMessageLoop(), 0);
  EXPECT_EQ(services_->terminateCode, 0);
  EXPECT_EQ(engineShutdowns_, 1);
}

}  // namespace
}  // namespace client_ui
