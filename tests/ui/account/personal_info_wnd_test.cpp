/*
 * Tests the user card: a pure progress-width calculation, then real cards filled from the main
 * window, placed beside an owner and closed by timer, button or link. The card asks the main
 * window for its data with WM_GET_USER_INFO, passing pointers the recording main window writes
 * through: a user record in wparam and an int in lparam. Every close is counted through
 * closedCallback.
 */
#include "ui/account/personal_info_wnd.h"

#include <gtest/gtest.h>

#include "foundation/main_window_messages.h"
#include "platform/ui/screen_metrics.h"
#include "platform/win/window_manager.h"
#include "tests/support/scoped_root.h"
#include "tests/ui/account/window_driver.h"
#include "ui/account/account_window.h"

namespace client_ui {
namespace {

using test_support::Serve;
using test_support::WindowDriver;
using UserRecord = webservices::ClientRequest::UserBasicDataResponse;

// The widths fit (exp - min) * 276 / (max - min), rounded down and clamped to 0..276: 150 in
// 100..199 gives 50 * 276 / 99 = 139. At or below min gives 0, at or above max the full 276.
TEST(UserCard, GradeWidth) {
  struct {
    int exp, min, max, width;
  } cases[] = {{1, 1, 2, 0},  {2, 1, 2, 276}, {150, 100, 199, 139}, {100, 100, 199, 0},
               {5, 5, 5, 0},  {0, 1, 2, 0},   {900, 100, 199, 276}};
  for (const auto& c : cases)
    EXPECT_EQ(PersonalInfoWnd::GradeWidth(c.exp, c.min, c.max), c.width) << c.exp;
}

class UserCardWindow : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    // The reply is written through the card's pointers, so each test sets record before Open.
    main.onMessage = [this](const test_support::Received& got) {
      if (got.message != foundation::WM_GET_USER_INFO) return;
      *reinterpret_cast<UserRecord*>(got.wparam) = record;
      *reinterpret_cast<int*>(got.lparam) = 7;
    };
  }
  // The labels are read right after Open, so the card fetches its record while it is created.
  PersonalInfoWnd* Open() {
    auto* card = new PersonalInfoWnd;
    card->closedCallback = [this] { ++closedCalls; };
    EXPECT_NE(card->Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
    hwnd = card->GetHWND();
    return card;
  }

  test_support::ScopedRoot root;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
  UserRecord record;
  win::HWND hwnd = nullptr;
  int closedCalls = 0;
};

TEST_F(UserCardWindow, ShowsTheRecordOfTheMainWindow) {
  record.nickname = "Walker";
  record.vip = 1;
  record.points = 2680;
  record.level = 3;
  record.exp = 150;
  record.experienceMin = 100;
  record.experienceMax = 199;
  record.code10014 = 42;
  PersonalInfoWnd* card = Open();
  WindowDriver d(*card);
  EXPECT_EQ(d.Text(L"nameLabel"), L"Walker");
  EXPECT_EQ(d.Control(L"vipLabel")->GetBkImage(), L"file='vip.png'");
  EXPECT_EQ(d.Text(L"integralLabel"), L"2680");
  EXPECT_EQ(d.Text(L"gradeLabel"), L"3");
  EXPECT_EQ(d.Control(L"gradeProgress")->GetBkImage(),
            L"file='gradeprogress.png' source='0,0,139,14' dest='0,0,139,14'");
  EXPECT_EQ(d.Text(L"gradeProgress"), L"150/199");
  EXPECT_EQ(d.Text(L"gameTime"), L"42");
  // gameCounts shows the int written through lparam, not a record field.
  EXPECT_EQ(d.Text(L"gameCounts"), L"7");
  // An owner that is no skinned window: the card stays where it is, topmost, at its size.
  const ui::Rect before = card->GetWindowRect();
  // An owner that is not a skinned window leaves the position alone, but the card is still made
  // topmost at 300 by 180.
  card->PlaceBeside(main.hwnd);
  EXPECT_TRUE(card->IsTopmost());
  EXPECT_EQ(card->GetWindowRect().left, before.left);
  EXPECT_EQ(card->GetWindowRect().top, before.top);
  EXPECT_EQ(card->GetWindowRect().Width(), 300);
  EXPECT_EQ(card->GetWindowRect().Height(), 180);
  win::DestroyWindow(hwnd);
  EXPECT_EQ(closedCalls, 1);
}

// The card opens right under the face or name that opened it, inside the main window's width.
TEST_F(UserCardWindow, OpensUnderItsOpenerInsideTheOwnersWidth) {
  // The owner is itself a card, moved to 100,50..1200,750, so its width is 1100.
  auto* owner = new PersonalInfoWnd;
  ASSERT_NE(owner->Create(nullptr, L"", kDialogStyle, kDialogExStyle), nullptr);
  const win::HWND ownerHwnd = owner->GetHWND();
  owner->MoveWindow({100, 50, 1200, 750});
  PersonalInfoWnd* card = Open();
  // The card goes at the opener's left and bottom, 86, then is kept inside the owner: left 1100
  // would end at 1400, past 1200, so it moves to 1200 - 300 = 900; left 40 is raised to 100. An
  // empty opener gives 18,80 from the owner's corner.
  const struct {
    const char* name;
    ui::Rect opener;
    ui::Point at;
  } cases[] = {
      {"under the face", {700, 58, 728, 86}, {700, 86}},
      {"near the right edge: kept inside", {1100, 58, 1190, 86}, {900, 86}},
      {"left of the owner: kept inside", {40, 58, 68, 86}, {100, 86}},
      {"no opener: the owner's corner", {}, {118, 130}},
  };
  for (const auto& c : cases) {
    card->PlaceBeside(ownerHwnd, c.opener);
    const ui::Rect place = card->GetWindowRect();
    EXPECT_EQ(place.left, c.at.x) << c.name;
    EXPECT_EQ(place.top, c.at.y) << c.name;
    EXPECT_EQ(place.Width(), 300) << c.name;
    EXPECT_EQ(place.Height(), 180) << c.name;
    EXPECT_TRUE(card->IsTopmost()) << c.name;
  }
  win::DestroyWindow(hwnd);
  win::DestroyWindow(ownerHwnd);
}

TEST_F(UserCardWindow, AMainWindowThatFillsNothingLeavesTheDefaults) {
  // With no handler nothing is written, so the card shows its defaults: no VIP image, an empty bar
  // and 0/2.
  main.onMessage = nullptr;
  auto* card = new PersonalInfoWnd;
  ASSERT_NE(card->Create(nullptr, L"", kDialogStyle, kDialogExStyle), nullptr);
  WindowDriver d(*card);
  EXPECT_EQ(d.Control(L"vipLabel")->GetBkImage(), L"file='novip.png'");
  EXPECT_EQ(d.Control(L"gradeProgress")->GetBkImage(),
            L"file='gradeprogress.png' source='0,0,0,14' dest='0,0,0,14'");
  EXPECT_EQ(d.Text(L"gradeProgress"), L"0/2");
  win::DestroyWindow(card->GetHWND());
}

// A close tick closes the card only when keepOpen is false and the pointer is not over it; after a
// mouse leave the card still checks the cursor itself, so the cursor is moved before each tick.
TEST_F(UserCardWindow, ClosesOnlyWhenNeitherTheButtonNorThePointerHoldsIt) {
  PersonalInfoWnd* card = Open();
  card->keepOpen = true;
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CARD_CLOSE, 0);
  test_support::PumpPending();
  EXPECT_TRUE(win::IsWindow(hwnd));
  card->keepOpen = false;
  win::SendMessageW(hwnd, ui::WM_MOUSEMOVE, 0, ui::MakePointParam(10, 10));
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CARD_CLOSE, 0);
  test_support::PumpPending();
  EXPECT_TRUE(win::IsWindow(hwnd));  // the pointer rests on the card
  win::SendMessageW(hwnd, ui::WM_MOUSELEAVE, 0, 0);
  // The button heard the pointer leave but the card has not yet heard it come: the pointer
  // over the card keeps it.
  const ui::Rect place = card->GetWindowRect();
  ui::SetHeadlessCursorPos({place.left + 10, place.top + 10});
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CARD_CLOSE, 0);
  test_support::PumpPending();
  EXPECT_TRUE(win::IsWindow(hwnd));
  // Past the bottom-right corner the cursor no longer covers the card, so this tick closes it; the
  // cursor goes back to 0,0 afterwards.
  ui::SetHeadlessCursorPos({place.right + 10, place.bottom + 10});
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_CARD_CLOSE, 0);
  ASSERT_TRUE(Serve([&] { return !win::IsWindow(hwnd); }));
  ui::SetHeadlessCursorPos({0, 0});
  EXPECT_EQ(closedCalls, 1);
}

TEST_F(UserCardWindow, ExchangeOpensThePointsPageAndCloses) {
  PersonalInfoWnd* card = Open();
  WindowDriver d(*card);
  // The click posts WM_OPEN_POINTS_PAGE to the main window and closes the card.
  d.Click(L"exchangeButton");
  ASSERT_TRUE(Serve([&] { return !win::IsWindow(hwnd); }));
  EXPECT_TRUE(main.PumpUntilMessage(foundation::WM_OPEN_POINTS_PAGE));
  EXPECT_EQ(closedCalls, 1);
}

TEST(VipNotice, CloseButtonCloses) {
  test_support::ScopedRoot root;
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  OpenVip notice;
  ASSERT_NE(notice.Create(nullptr, L"", kDialogStyle, kDialogExStyle), nullptr);
  const win::HWND hwnd = notice.GetHWND();
  WindowDriver d(notice);
  d.Click(L"openvipbtn");  // no action
  EXPECT_TRUE(win::IsWindow(hwnd));
  d.Click(L"closeButton");
  EXPECT_TRUE(Serve([&] { return !win::IsWindow(hwnd); }));
}

}  // namespace
}  // namespace client_ui
