/*
 * Tests CMenuManager and CMyMenuWnd against two recording windows, one under the main window's
 * class name and one under the personal card's. Deal turns a menu kind and item name into at most
 * one message posted to the main window, with the game id in wparam for the game and delete menus,
 * and for some personal items a message to the card as well. The menu window tests drive real
 * input messages and check that a menu closes itself, stays on the work area, and refuses to open
 * without a sender or a manager.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "platform/ui/container.h"
#include "platform/ui/paint_manager.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "ui/menu_manager.h"
#include "ui/menu_window.h"

namespace client_ui {
namespace {

using test_support::PumpPending;
using test_support::RecordingWindow;

// The message the personal card is expected to receive when a personal-menu item closes it; the
// tests only count it on card_.
constexpr win::UINT WM_CLOSE_PERSONAL_CARD = 36779;

// An array compares all four edges at once and prints them when EXPECT_EQ fails.
std::array<int, 4> Box(const ui::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

class MenuTest : public testing::Test {
 protected:
  // The skin path is set before any menu window loads its layout.
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    // The expected wparam of 10001 in the game and delete cases comes from this user data, reached
    // through sender_, the tile's only child.
    tile_.SetUserData(L"10001");
    tile_.Add(std::make_unique<ui::Control>());
    // tile_ owns the child through Add, so sender_ stays valid for as long as the fixture lives.
    sender_ = tile_.GetItemAt(0);
  }
  test_support::ScopedRoot root_;
  // What the manager posts to the main window is read back from this window's Messages().
  RecordingWindow main_{foundation::kMainWindowClassName};
  RecordingWindow card_{kPersonalCardClassName};
  ui::Container tile_;
  ui::Control* sender_ = nullptr;
  CMenuManager manager_;
};

TEST_F(MenuTest, EachItemPostsItsMessage) {
  // A message of 0 means the main window must receive nothing; closesCard says whether the card
  // must receive exactly one WM_CLOSE_PERSONAL_CARD.
  const struct {
    int kind;
    const wchar_t* item;
    win::UINT message;  // 0: nothing
    win::WPARAM wparam;
    bool closesCard;
  } cases[] = {
      {kMainMenu, L"基本设置", foundation::WM_SHOW_SETTINGS, 0, false},
      {kMainMenu, L"退出盒子", foundation::WM_EXIT, 0, false},
      {kMainMenu, L"账号管理", foundation::WM_SHOW_ACCOUNT_PAGE, 0, false},
      {kMainMenu, L"客服帮助", foundation::WM_OPEN_CUSTOMER_SERVICE, 0, false},
      {kMainMenu, L"关于", foundation::WM_SHOW_ABOUT, 0, false},
      {kMainMenu, L"退出", 0, 0, false},
      {kPersonalMenu, L"账号管理", foundation::WM_SHOW_ACCOUNT_PAGE, 0, false},
      {kPersonalMenu, L"注销登录", foundation::WM_LOGOUT, 0, true},
      {kPersonalMenu, L"个人中心", foundation::WM_OPEN_ACCOUNT_CENTRE, 0, true},
      {kPersonalMenu, L"修改密码", foundation::WM_OPEN_PASSWORD_PAGE, 0, true},
      {kGameMenu, L"运行游戏", foundation::WM_RUN_GAME, 10001, false},
      {kGameMenu, L"游戏设置", foundation::WM_GAME_SETTINGS, 10001, false},
      {kGameMenu, L"游戏目录", foundation::WM_OPEN_GAME_FOLDER, 10001, false},
      {kGameMenu, L"卸载游戏", foundation::WM_UNINSTALL_GAME, 10001, false},
      {kGameMenu, L"创建快捷方式", foundation::WM_CREATE_SHORTCUT, 10001, false},
      {kGameMenu, L"删除", 0, 0, false},
      {kDeleteMenu, L"删除", foundation::WM_DELETE_GAME, 10001, false},
      {kDeleteMenu, L"话题讨论", 0, 0, false},
      {7, L"关于", 0, 0, false},
  };
  for (const auto& c : cases) {
    // Both recorders are cleared so each case sees only the messages its own Deal produced.
    main_.Clear();
    card_.Clear();
    EXPECT_TRUE(manager_.Deal(sender_, c.kind, c.item));
    // Posted messages only reach the recorders once they are pumped.
    PumpPending();
    const std::vector<test_support::Received> got = main_.Messages();
    if (c.message == 0) {
      EXPECT_TRUE(got.empty()) << ui::ToUtf8(c.item);
    } else {
      // ASSERT rather than EXPECT, so got[0] is never read when the count is wrong.
      ASSERT_EQ(got.size(), 1u) << ui::ToUtf8(c.item);
      EXPECT_EQ(got[0].message, c.message);
      EXPECT_EQ(got[0].wparam, c.wparam);
    }
    // Checked for every case, including those that post nothing to the main window.
    EXPECT_EQ(card_.Count(WM_CLOSE_PERSONAL_CARD), c.closesCard ? 1 : 0) << ui::ToUtf8(c.item);
  }
}

// Empty, non-numeric, negative and too-large-for-int user data must all stop both game-id items
// from posting; the return value of Deal is not checked here.
TEST_F(MenuTest, ATileWithoutAGameIdPostsNothing) {
  for (const wchar_t* data : {L"", L"abc", L"-5", L"99999999999999"}) {
    tile_.SetUserData(data);
    manager_.Deal(sender_, kGameMenu, L"运行游戏");
    manager_.Deal(sender_, kDeleteMenu, L"删除");
  }
  // One pump after all eight calls, so a single emptiness check covers them all.
  PumpPending();
  EXPECT_TRUE(main_.Messages().empty());
}

// Names with no mapping, including the empty string, map to 0.
TEST_F(MenuTest, TheTrayItemsMapToTheMenuMessages) {
  const struct {
    const wchar_t* item;
    win::UINT message;
  } cases[] = {{L"退出", 2025}, {L"游戏库", 2026}, {L"商城", 2027}, {L"新闻", 2028},
               {L"话题", 2029}, {L"设置", 2030}, {L"我的", 2031}, {L"主界面", 0}, {L"", 0}};
  for (const auto& c : cases) EXPECT_EQ(TrayItemMessage(c.item), c.message) << ui::ToUtf8(c.item);
}

// A click on a menu item, through the menu window's input.
void ClickItem(CMyMenuWnd& menu, int index) {
  // The layout is updated first so GetPos returns the item's current place; the click lands on its
  // centre, e.g. (45, 62) for an item at {0, 50, 90, 75}.
  menu.GetPaintManager().UpdateLayout();
  const ui::Rect r = menu.GetList()->GetItemAt(index)->GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::SendMessageW(menu.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
  win::SendMessageW(menu.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
  win::SendMessageW(menu.GetHWND(), ui::WM_LBUTTONUP, 0, point);
}

TEST_F(MenuTest, ATrayMenuItemPostsToTheOwnerAndTheMenuCloses) {
  // Allocated with new and never deleted by the test: it relies on the menu deleting itself when
  // it closes.
  auto* menu = new CMyMenuWnd();
  ASSERT_TRUE(menu->Init(main_.hwnd, 100, 100));
  // 90 by 75 leaves room for the three 25-high items.
  menu->SetSize(90, 75);
  menu->AddItem(L"name=\"游戏库\" text=\"主界面\" height=\"25\"");
  menu->AddItem(L"name=\"设置\" text=\"设置\" height=\"25\"");
  menu->AddItem(L"name=\"退出\" text=\"退出\" height=\"25\"");
  const win::HWND hwnd = menu->GetHWND();
  ClickItem(*menu, 2);
  // Messages keep being served until the menu window no longer exists.
  main_.PumpUntil([&] { return !win::IsWindow(hwnd); });
  EXPECT_FALSE(win::IsWindow(hwnd));  // closed on the chosen item, and deleted itself
  ASSERT_EQ(main_.Count(foundation::WM_MENU_EXIT), 1);
}

TEST_F(MenuTest, AMenuThatLosesTheFocusCloses) {
  auto* menu = new CMyMenuWnd();
  ASSERT_TRUE(menu->Init(main_.hwnd, 100, 100));
  const win::HWND hwnd = menu->GetHWND();
  // The WPARAM of WM_KILLFOCUS names the window taking the focus; only a window other than the
  // menu closes it.
  win::SendMessageW(hwnd, ui::WM_KILLFOCUS, reinterpret_cast<win::WPARAM>(hwnd), 0);  // to itself: stays
  PumpPending();
  EXPECT_TRUE(win::IsWindow(hwnd));
  win::SendMessageW(hwnd, ui::WM_KILLFOCUS, reinterpret_cast<win::WPARAM>(main_.hwnd), 0);
  PumpPending();
  EXPECT_FALSE(win::IsWindow(hwnd));
}

// 90 by 125 at (100, 100) fits, so the menu opens down and right of the point; near the corner it
// is shifted, not flipped, so its right and bottom edges meet the work area's, and at y = 50 only
// x is shifted.
TEST_F(MenuTest, AMenuNearTheCornerStaysOnTheWorkArea) {
  const ui::Rect work = ui::GetScreenWorkArea();
  const struct {
    int x, y;
    ui::Rect expected;
  } cases[] = {
      {100, 100, {100, 100, 190, 225}},
      {work.right - 10, work.bottom - 10, {work.right - 90, work.bottom - 125, work.right, work.bottom}},
      {work.right - 10, 50, {work.right - 90, 50, work.right, 175}},
  };
  for (const auto& c : cases) {
    auto* menu = new CMyMenuWnd();
    ASSERT_TRUE(menu->Init(main_.hwnd, c.x, c.y));
    // The expected rectangles depend on this size, so the placement is read after SetSize.
    menu->SetSize(90, 125);
    EXPECT_EQ(Box(menu->GetWindowRect()), Box(c.expected)) << c.x << "," << c.y;
    // Each menu is closed and its messages served before the next one opens.
    menu->Close();
    PumpPending();
  }
}

TEST_F(MenuTest, TheMainMenuHoldsItsFiveItemsAndItsChoiceReachesTheMainWindow) {
  ui::Notification asked;
  asked.sender = sender_;
  asked.point = {40, 20};
  CMyMenuWnd* menu = manager_.ShowMainMenu(kMainMenu, asked);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->GetList(), nullptr);
  std::vector<std::wstring> names;
  for (int i = 0; i < menu->GetList()->GetCount(); ++i) names.push_back(menu->GetList()->GetItemAt(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"基本设置", L"账号管理", L"客服帮助", L"关于", L"退出盒子"}));
  EXPECT_EQ(menu->GetWindowRect().Width(), 90);
  EXPECT_EQ(menu->GetWindowRect().Height(), 125);
  // Index 4 is the last of the five names, the one the first table expects to post WM_EXIT.
  ClickItem(*menu, 4);
  ASSERT_TRUE(main_.PumpUntilMessage(foundation::WM_EXIT));
}

TEST_F(MenuTest, NoSenderOpensNoMenu) {
  ui::Notification asked;
  // With no sender the manager opens no menu, and Open fails with either the sender or the manager
  // missing.
  EXPECT_EQ(manager_.ShowGameMenu(kGameMenu, asked), nullptr);
  CMyMenuWnd menu;
  EXPECT_FALSE(menu.Open(main_.hwnd, &manager_, kGameMenu, nullptr, 0, 0));
  EXPECT_FALSE(menu.Open(main_.hwnd, nullptr, kGameMenu, sender_, 0, 0));
}

}  // namespace
}  // namespace client_ui
