// The sliding windows, the download tip and the shadow as windows, headless: their steps
// come from a manual clock, their timers from a manual message clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_shell.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "ui/download_tip.h"
#include "ui/mouse_hover.h"
#include "ui/shadow_wnd.h"
#include "ui/slide_manager.h"
#include "ui/sliding_notice.h"
#include "ui/sliding_panel.h"
#include "ui/sliding_toast.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::PumpPending;
using test_support::PumpUntil;

// Every fixture and test in this file points the paint manager at this folder, so all skin lookups
// use the same directory.
std::wstring SkinRoot() { return ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"); }

// A window that the panel and the notice stand in; it records the messages posted to it.
class HostWindow : public ui::WindowImplBase {
 public:
  // Only WM_SHOW_CLEANUP is kept, so after a click on the panel's clean button the list holds
  // exactly one entry for each cleanup request.
  std::vector<ui::UINT> received;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"ToastTestHost"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    // An inline skin of 800 x 600 with one dark container; the empty skin folder means the host
    // needs no files on disk.
    return L"<Window size=\"800,600\"><Container bkcolor=\"#FF202020\"/></Window>";
  }
  // `handled` stays false, so every message still reaches the base class; the window only records
  // and never changes the panel's or the notice's handling.
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM, bool& handled) override {
    if (message == foundation::WM_SHOW_CLEANUP) received.push_back(message);
    handled = false;
    return 0;
  }
};

template <class T>
T* WindowOf(win::HWND hwnd) {
  // dynamic_cast yields nullptr when the window behind the handle is not a T, and the tests check
  // for that before using it.
  return dynamic_cast<T*>(ui::WindowBase::FromHandle(hwnd));
}

// Posts a click in the middle of the named control.
void ClickControl(ui::WindowImplBase& window, const std::wstring& name) {
  // The layout is brought up to date before the control is looked up, so GetPos gives its current
  // place rather than a stale one.
  ui::PaintManager& pm = window.GetPaintManager();
  pm.UpdateLayout();
  ui::Control* control = pm.FindControl(name);
  ASSERT_NE(control, nullptr) << ui::ToUtf8(name);
  const ui::Rect& r = control->GetPos();
  // The control's centre in client coordinates; for a control at {10, 20, 50, 40} the click lands
  // at (30, 30).
  const ui::LPARAM at = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::PostMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, at);
  win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, at);
  win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, at);
  // The move, press and release were only posted, in that order; this pump dispatches them so the
  // click has taken effect when the function returns.
  PumpPending();
}

class SlidingWindows : public testing::Test {
 protected:
  void SetUp() override {
    // The manual slide clock makes every sliding step wait until Advance moves it on, so window
    // positions depend only on the time the test advances.
    ui::PaintManager::SetResourcePath(SkinRoot());
    Slid_manager::SetSlideClock(clock);
    // A 1920 x 1080 screen with a 1040-high work area puts the resting toast's bottom edge at
    // 1040, above a 40-pixel band.
    ui::SetHeadlessScreenRect({0, 0, 1920, 1080});
    ui::SetScreenWorkArea({0, 0, 1920, 1040});
    // The cursor starts in the top-left corner, away from where any sliding window settles, so
    // hover never holds a window open unless a test moves the cursor.
    ui::SetHeadlessCursorPos({5, 5});
    // The shared dwell counter is reset here because one test expects it to still be 0 after the
    // toast sat under the cursor.
    toastDwellMs = 0;
    auto lock = games::GameRegistry::Instance().Lock();
    games::GameInfo game;
    game.id = 20001;
    game.gameName = L"星海远航";
    games::GameRegistry::Instance().games()[20001] = game;
  }
  void TearDown() override {
    // Any toast still open and the host are destroyed, and their pending messages are served,
    // before the clock is taken away and game 20001 is removed.
    for (win::HWND hwnd : {win::FindWindowW(L"SlidingBottomWnd", nullptr), host.GetHWND()}) {
      if (hwnd != nullptr) win::DestroyWindow(hwnd);
    }
    PumpPending();
    Slid_manager::SetSlideClock(nullptr);
    auto lock = games::GameRegistry::Instance().Lock();
    games::GameRegistry::Instance().games().erase(20001);
  }

  // Moves the clock on and serves the steps that fell due; `workers` is how many step
  // workers run afterwards.
  void Advance(std::chrono::milliseconds step, int workers = 1) {
    // After the clock moves, the pump runs until exactly `workers` step workers are waiting again.
    // Passing 0 means the step just served ended the slide and its worker stopped; a different
    // count fails the test after 10 s.
    clock->Advance(step);
    ASSERT_TRUE(PumpUntil([&] { return clock->Waiting() == workers; }, 10s));
    PumpPending();
  }

  win::HWND OpenHost() {
    const win::HWND hwnd = host.Create(nullptr, L"host", ui::WS_POPUP | ui::WS_VISIBLE, 0);
    // The host covers (100, 50)-(900, 650) on the screen, so windows anchored to its bottom-right
    // corner end at x 900 and y 650.
    host.MoveWindow({100, 50, 900, 650});
    return hwnd;
  }

  test_support::ScopedRoot root;
  // Each test gets a fresh clock, so waiting workers from one test are never counted in the next.
  std::shared_ptr<Slid_manager::ManualSlideClock> clock = std::make_shared<Slid_manager::ManualSlideClock>();
  HostWindow host;
};

TEST_F(SlidingWindows, TheToastSlidesInAboveThePanelStandsSixSecondsAndSlidesOut) {
  const win::HWND hwnd = OpenInstalledToast(20001);
  ASSERT_NE(hwnd, nullptr);
  SlidingBottomShow* toast = WindowOf<SlidingBottomShow>(hwnd);
  ASSERT_NE(toast, nullptr);
  ui::PaintManager& pm = toast->GetPaintManager();
  EXPECT_EQ(pm.FindControl(L"gamename")->GetText(), L"《星海远航》  已经安装完成!");
  // The start rectangle sits at the origin, so its right and bottom edges are the toast's width
  // and height.
  const int w = toast->StartRect().right;
  const int h = toast->StartRect().bottom;
  ASSERT_EQ(w, 300);
  EXPECT_FALSE(win::IsWindowVisible(hwnd));  // off screen and hidden until its first step

  ASSERT_NO_FATAL_FAILURE(Advance(10ms));
  EXPECT_TRUE(win::IsWindowVisible(hwnd));
  // After 10 ms, 10 of the 300 pixels show: the left edge is 1920 - 10 = 1910, and the bottom edge
  // sits on the work area's 1040.
  EXPECT_EQ(toast->GetWindowRect(), (ui::Rect{1910, 1040 - h, 1910 + w, 1040}));
  ASSERT_NO_FATAL_FAILURE(Advance(300ms));
  EXPECT_EQ(toast->Slide().state, kSlideOpen);
  // At 310 ms the slide-in is done and the left edge is 1920 - 300 = 1620. With 300 pixels in 300
  // ms, the toast moves one pixel per millisecond.
  EXPECT_EQ(toast->GetWindowRect(), (ui::Rect{1620, 1040 - h, 1920, 1040}));
  // 5990 ms of rest leaves it open; the next 10 ms reaches 6000 ms and starts the slide-out, which
  // pins the dwell at six seconds.
  ASSERT_NO_FATAL_FAILURE(Advance(5990ms));
  EXPECT_EQ(toast->Slide().state, kSlideOpen);
  ASSERT_NO_FATAL_FAILURE(Advance(10ms));
  EXPECT_EQ(toast->Slide().state, kSlideClosing);
  ASSERT_NO_FATAL_FAILURE(Advance(290ms));
  // 290 ms into the slide-out, 10 pixels still show; the last 10 ms step ends the slide, after
  // which no worker is waiting and the window is destroyed.
  EXPECT_EQ(toast->GetWindowRect().left, 1910);
  ASSERT_NO_FATAL_FAILURE(Advance(10ms, 0));
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }, 5s));
}

TEST_F(SlidingWindows, UnderTheCursorTheToastStaysAndLeavingItStartsTheSlideOut) {
  const win::HWND hwnd = OpenInstalledToast(20001);
  ASSERT_NE(hwnd, nullptr);
  SlidingBottomShow* toast = WindowOf<SlidingBottomShow>(hwnd);
  ASSERT_NO_FATAL_FAILURE(Advance(310ms));
  // (1700, 1000) lies inside the resting toast, which spans x 1620 to 1920, so the toast now
  // counts as under the cursor.
  ui::SetHeadlessCursorPos({1700, 1000});
  ASSERT_NO_FATAL_FAILURE(Advance(9000ms));
  EXPECT_EQ(toast->Slide().state, kSlideOpen);
  // The dwell counter has not moved during the 9 s under the cursor, so the six-second timeout
  // never ran.
  EXPECT_EQ(toastDwellMs, 0);
  win::PostMessageW(hwnd, ui::WM_MOUSELEAVE, 0, 0);
  PumpPending();
  EXPECT_EQ(toast->Slide().state, kSlideClosing);
  // The pointer rests on it again: the hover brings it back.
  win::PostMessageW(hwnd, ui::WM_MOUSEMOVE, 0, ui::MakePointParam(80, 60));
  ASSERT_TRUE(PumpUntil([&] { return toast->Slide().state == kSlideOpening; }, 5s));
}

TEST_F(SlidingWindows, SeeingTheGameOpensItsPageAndTheToastLeavesEvenUnderTheCursor) {
  test_support::ScopedRecordingShell shell;
  const win::HWND hwnd = OpenInstalledToast(20001);
  ASSERT_NE(hwnd, nullptr);
  SlidingBottomShow* toast = WindowOf<SlidingBottomShow>(hwnd);
  ASSERT_NO_FATAL_FAILURE(Advance(310ms));
  ui::SetHeadlessCursorPos({1700, 1000});
  // The cursor is still on the toast when the button is clicked, yet the click both opens the
  // game's page and starts the slide-out.
  ClickControl(*toast, L"btnsee");
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"tesselclient://viewgame/?id=20001"});
  EXPECT_EQ(toast->Slide().state, kSlideClosing);
  // A hover after the button was used does not reopen the toast, unlike a hover after the pointer
  // leaves it.
  win::PostMessageW(hwnd, WM_MOUSEHOVER, 0, 0);
  PumpPending();
  EXPECT_EQ(toast->Slide().state, kSlideClosing);
  // The toast had only just stood up, and 300 ms finish the slide-out with no worker left.
  ASSERT_NO_FATAL_FAILURE(Advance(300ms, 0));
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }, 5s));
}

TEST_F(SlidingWindows, AToastForAnUnknownGameShowsAnEmptyNameAndNoPicture) {
  const win::HWND hwnd = OpenInstalledToast(99999);
  ASSERT_NE(hwnd, nullptr);
  SlidingBottomShow* toast = WindowOf<SlidingBottomShow>(hwnd);
  // No registry entry exists for 99999, so the name between the brackets is empty and the picture
  // control gets no image.
  EXPECT_EQ(toast->GetPaintManager().FindControl(L"gamename")->GetText(), L"《》  已经安装完成!");
  EXPECT_EQ(toast->GetPaintManager().FindControl(L"gamepicture")->GetBkImage(), L"");
  ClickControl(*toast, L"closebtnslid");
  EXPECT_EQ(toast->Slide().state, kSlideClosing);
  // The toast never slid in, so a single 10 ms step ends its slide-out.
  ASSERT_NO_FATAL_FAILURE(Advance(10ms, 0));
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }, 5s));
}

TEST_F(SlidingWindows, TheToolsPanelRisesInTheMainWindowsCornerAndItsCleanButtonAsksForTheCleanUp) {
  OpenHost();
  const win::HWND hwnd = OpenGameToolsPanel(host.GetHWND());
  ASSERT_NE(hwnd, nullptr);
  SlidingShow* panel = WindowOf<SlidingShow>(hwnd);
  const int W0 = panel->StartRect().right;
  const int H0 = panel->StartRect().bottom;
  // The panel is 240 wide, so it spans x 660 to 900 in the host's corner.
  ASSERT_EQ(W0, 240);
  ASSERT_NO_FATAL_FAILURE(Advance(10ms));
  // The top 5 % of the panel, at the bottom-right of the host's client area (900 x 650).
  EXPECT_EQ(panel->GetWindowRect(), (ui::Rect{900 - W0, 650 - 9, 900, 650}));
  EXPECT_TRUE(win::IsWindowVisible(hwnd));
  // 330 ms in total bring the panel fully up to its own height above the host's bottom edge.
  ASSERT_NO_FATAL_FAILURE(Advance(320ms));
  EXPECT_EQ(panel->Slide().state, kSlideOpen);
  EXPECT_EQ(panel->GetWindowRect(), (ui::Rect{900 - W0, 650 - H0, 900, 650}));
  ClickControl(*panel, L"cleanspace");
  PumpPending();
  // The click only asks the host for the cleanup; the panel stays open.
  EXPECT_EQ(host.received, std::vector<ui::UINT>{foundation::WM_SHOW_CLEANUP});
  EXPECT_EQ(panel->Slide().state, kSlideOpen);
  // Leaving the open panel sinks it and it closes.
  win::PostMessageW(hwnd, ui::WM_MOUSELEAVE, 0, 0);
  PumpPending();
  EXPECT_EQ(panel->Slide().state, kSlideClosing);
  // The slide-out needs at most 400 ms here, after which no worker is left and the window goes.
  ASSERT_NO_FATAL_FAILURE(Advance(400ms, 0));
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }, 5s));
}

TEST_F(SlidingWindows, APanelGoesWithItsMainWindowAndItsWorkerStops) {
  OpenHost();
  const win::HWND hwnd = OpenGameToolsPanel(host.GetHWND());
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NO_FATAL_FAILURE(Advance(50ms));
  // Destroying the host takes the panel with it synchronously, as the next check shows without any
  // pump.
  win::DestroyWindow(host.GetHWND());
  EXPECT_FALSE(win::IsWindow(hwnd));
  // The clock is moved directly rather than through Advance, whose wait for one worker would fail
  // once the panel's worker has stopped.
  clock->Advance(50ms);
  PumpPending();
  EXPECT_EQ(clock->Waiting(), 0);
}

TEST_F(SlidingWindows, TheNoticeWidensOutOfItsParentsCornerAndItsCloseButtonEndsIt) {
  OpenHost();
  auto* notice = new RichTextWnd;
  ASSERT_TRUE(Slidingwndbase::CreateAndShow(host.GetHWND(), notice));
  const win::HWND hwnd = notice->GetHWND();
  const int W0 = notice->StartRect().right;
  const int H0 = notice->StartRect().bottom;
  ASSERT_NO_FATAL_FAILURE(Advance(1ms));
  // After 1 ms the notice is already full height but only half as wide: it spans from 900 - W0 / 2
  // to 900. It widens leftwards out of the host's corner.
  EXPECT_EQ(notice->GetWindowRect(), (ui::Rect{900 - W0 / 2, 650 - H0, 900 - W0 / 2 + W0 / 2, 650}));
  // 7 ms in total finish the widening to the full W0 x H0 rectangle.
  ASSERT_NO_FATAL_FAILURE(Advance(6ms));
  EXPECT_EQ(notice->Slide().state, kSlideOpen);
  EXPECT_EQ(notice->GetWindowRect(), (ui::Rect{900 - W0, 650 - H0, 900, 650}));
  ClickControl(*notice, L"closeButton");
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(hwnd); }, 5s));
  // Closing the notice also stops its step worker, so nothing is left waiting on the clock.
  EXPECT_EQ(clock->Waiting(), 0);
}

class TipTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(SkinRoot());
    // Window timers fire from this manual message clock, so spinner frames and the close countdown
    // only advance when the test calls Advance.
    win::SetMessageClock(messageClock);
    // The shared spinner frame starts at 9, which shows loading_10; without this reset, tests
    // would depend on the order in which they ran.
    spinnerFrame = 9;
  }
  void TearDown() override {
    while (win::HWND tip = win::FindWindowW(foundation::kDownloadTipClassName, nullptr)) win::DestroyWindow(tip);
    win::SetMessageClock(nullptr);
  }
  void Advance(std::chrono::milliseconds step) {
    messageClock->Advance(step);
    // Threads blocked waiting for messages are woken so they see the timers that fell due on the
    // moved clock before the pump runs.
    win::WakeMessageThreads();
    PumpPending();
  }
  // The spinner's frame is read back as its background-image string.
  static std::wstring Frame(DownloadTipWnd* tip) { return tip->Spinner()->GetBkImage(); }

  test_support::ScopedRoot root;
  std::shared_ptr<win::ManualMessageClock> messageClock = std::make_shared<win::ManualMessageClock>();
};

TEST_F(TipTest, TheSpinnerRunsBackwardsThroughTenFramesAndWraps) {
  const win::HWND hwnd = OpenDownloadTip(nullptr);
  ASSERT_NE(hwnd, nullptr);
  auto* tip = WindowOf<DownloadTipWnd>(hwnd);
  // This pump lets the window's init run, which sets up the spinner and shows its first frame.
  PumpPending();  // windowinit
  ASSERT_NE(tip->Spinner(), nullptr);
  EXPECT_EQ(Frame(tip), L"file='DownloadCenter\\loading\\loading_10.png' source='0,0,120,120' ");
  std::vector<std::wstring> seen;
  for (int i = 0; i < 10; ++i) {
    Advance(120ms);
    seen.push_back(Frame(tip));
  }
  // Each 120 ms tick moves back one frame: the first nine ticks show frames 8 down to 0, and the
  // tenth wraps to 9.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(seen[i], SpinnerFrameImage(8 - i)) << i;
  EXPECT_EQ(seen[9], SpinnerFrameImage(9));  // loading_10 again
  EXPECT_EQ(std::wstring(SpinnerFrameImage(0)), L"file='DownloadCenter\\loading\\loading_01.png' source='0,0,120,120' ");
}

TEST_F(TipTest, TwoTipsShareTheFrame) {
  auto* first = WindowOf<DownloadTipWnd>(OpenDownloadTip(nullptr));
  PumpPending();
  auto* second = WindowOf<DownloadTipWnd>(OpenDownloadTip(nullptr));
  PumpPending();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Frame(first), SpinnerFrameImage(9));
  // The second tip shows 8 because the first tip's first frame already moved the shared index down
  // one.
  EXPECT_EQ(Frame(second), SpinnerFrameImage(8));
  Advance(120ms);  // each advances the common frame once
  // Each show takes the shared frame and steps it down one: 9 to 8 for the first tip, 8 to 7 for
  // the second, and the two ticks take it from 7 to 5.
  EXPECT_EQ(spinnerFrame, 5);
}

TEST_F(TipTest, ItClosesItselfAtTheEighthSecond) {
  const win::HWND hwnd = OpenDownloadTip(nullptr);
  ASSERT_NE(hwnd, nullptr);
  for (int second = 1; second <= 7; ++second) {
    Advance(1000ms);
    ASSERT_TRUE(win::IsWindow(hwnd)) << "second " << second;
    // The countdown drops one per second from 7, so it reads 0 after the seventh second.
    EXPECT_EQ(WindowOf<DownloadTipWnd>(hwnd)->CloseCountdown(), 7 - second);
  }
  Advance(1000ms);
  // The eighth tick starts the close; the extra pump lets the destruction finish.
  PumpPending();
  EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(TipTest, CloseDownloadTipsClosesItAndDoesNothingWithoutOne) {
  // With no tip open the call has nothing to close and must not fail.
  games::CloseDownloadTips();  // none open
  const win::HWND hwnd = OpenDownloadTip(nullptr);
  ASSERT_NE(hwnd, nullptr);
  games::CloseDownloadTips();
  PumpPending();
  EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(TipTest, ItIsCentredOverItsOwnerAndItsCaptionDragsIt) {
  HostWindow owner;
  owner.Create(nullptr, L"owner", ui::WS_POPUP | ui::WS_VISIBLE, 0);
  owner.MoveWindow({100, 50, 900, 650});
  const win::HWND hwnd = OpenDownloadTip(owner.GetHWND());
  auto* tip = WindowOf<DownloadTipWnd>(hwnd);
  ASSERT_NE(tip, nullptr);
  const ui::Rect r = tip->GetWindowRect();
  // Centred over the 800 x 600 owner: a 260 x 200 tip gets left 100 + (800 - 260) / 2 = 370 and
  // top 50 + (600 - 200) / 2 = 250.
  EXPECT_EQ(r, (ui::Rect{370, 250, 630, 450}));
  EXPECT_EQ(tip->GetPaintManager().GetRoundCorner(), (ui::Size{10, 10}));
  // (130, 160) inside the tip hits its caption area, so pressing there drags the window.
  EXPECT_EQ(win::SendMessageW(hwnd, ui::WM_NCHITTEST, 0, ui::MakePointParam(r.left + 130, r.top + 160)), ui::HTCAPTION);
  win::DestroyWindow(owner.GetHWND());
}

TEST_F(TipTest, ASkinThatCannotBeBuiltGivesTheErrorBoxAndNoWindow) {
  const std::filesystem::path empty = root.path() / "noskins";
  std::filesystem::create_directories(empty);
  // The resource path points at an empty folder, so the tip's skin cannot be loaded.
  ui::PaintManager::SetResourcePath(ui::FromUtf8(empty.string()));
  std::vector<std::wstring> boxes;
  // The presenter replaces the real message box, records the text and caption, and answers IDOK so
  // no dialog blocks the test.
  auto previous = win::SetMessageBoxPresenter(
      [&](win::HWND owner, const std::wstring& text, const std::wstring& caption, win::UINT) {
        EXPECT_EQ(owner, nullptr);
        boxes.push_back(text + L"|" + caption);
        return win::IDOK;
      });
  EXPECT_EQ(OpenDownloadTip(nullptr), nullptr);
  // The previous presenter is put back before the checks, so a failing check cannot leave this
  // hook in place.
  win::SetMessageBoxPresenter(previous);
  EXPECT_EQ(boxes, std::vector<std::wstring>{L"Load XML error!|Error"});
  EXPECT_EQ(win::FindWindowW(foundation::kDownloadTipClassName, nullptr), nullptr);
}

// A window with a caption band 40 high and 10-pixel margins, a label and a button in it.
class CaptionWindow : public ui::WindowImplBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"ToastTestCaption"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    // The caption attribute keeps a 10-pixel margin on the left and right and makes the band 40
    // high from the top. The label sits in the band, the button sits in the band, and the option
    // sits below it.
    return L"<Window size=\"200,100\" caption=\"10,0,10,40\"><Container>"
           L"<Label name=\"title\" float=\"true\" pos=\"0,0,150,40\" text=\"t\"/>"
           L"<Button name=\"button\" float=\"true\" pos=\"150,5,180,35\"/>"
           L"<Option name=\"option\" float=\"true\" pos=\"100,45,120,60\"/>"
           L"</Container></Window>";
  }
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM lparam, bool& handled) override {
    // Only hit-testing is answered here, and it is delegated to CaptionHitTest.
    handled = message == ui::WM_NCHITTEST;
    return handled ? CaptionHitTest(*this, lparam) : 0;
  }
};

TEST(CaptionHitTest, TheBandDragsExceptOverButtonsAndTheMarginsAreClient) {
  ui::PaintManager::SetResourcePath(SkinRoot());
  CaptionWindow window;
  ASSERT_NE(window.Create(nullptr, L"", ui::WS_POPUP, 0), nullptr);
  window.MoveWindow({300, 200, 500, 300});
  struct Case {
    int x, y;
    ui::LRESULT hit;
  };
  // The cases, in order: over the label in the band; the left margin; the right margin; over the
  // button; below the band; over the option, below the band.
  for (const Case c : {Case{50, 20, ui::HTCAPTION}, Case{5, 20, ui::HTCLIENT}, Case{195, 20, ui::HTCLIENT},
                       Case{160, 20, ui::HTCLIENT}, Case{50, 60, ui::HTCLIENT}, Case{110, 50, ui::HTCLIENT}}) {
    // Client points are moved to the screen by adding the window's origin (300, 200).
    EXPECT_EQ(win::SendMessageW(window.GetHWND(), ui::WM_NCHITTEST, 0, ui::MakePointParam(300 + c.x, 200 + c.y)), c.hit)
        << c.x << "," << c.y;
  }
  bool handled = true;
  // A zero corner size gives 0, leaves `handled` false and keeps the paint manager's corner at
  // zero.
  EXPECT_EQ(SetRoundCornerRegion(window, {0, 0}, handled), 0);
  EXPECT_FALSE(handled);
  EXPECT_EQ(window.GetPaintManager().GetRoundCorner(), (ui::Size{0, 0}));
  SetRoundCornerRegion(window, {6, 6}, handled);
  EXPECT_EQ(window.GetPaintManager().GetRoundCorner(), (ui::Size{6, 6}));
}

TEST(ShadowWindow, PaintsPerPixelAlphaOnceAfterEachSizeChange) {
  ui::PaintManager::SetResourcePath(SkinRoot());
  auto* shadow = new CShadowWnd;
  shadow->image = L"file='bk_shadow.png' corner='4,4,4,4'";
  // A layered window, so the shadow is shown through per-pixel alpha from its own bitmap.
  const win::HWND hwnd = shadow->Create(nullptr, L"", ui::WS_POPUP | ui::WS_VISIBLE, WS_EX_LAYERED);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(shadow->HasPicture());
  shadow->MoveWindow({0, 0, 200, 150});
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  // The second timer comes with no size change and paints nothing, so the count stays at 1.
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  EXPECT_EQ(shadow->PaintCount(), 1);
  ASSERT_TRUE(shadow->HasPicture());
  // The top byte of a layer pixel is taken as its alpha.
  const auto alpha = [&](int x, int y) { return shadow->LayerPixel(x, y) >> 24; };
  EXPECT_EQ(alpha(0, 0), 0u);                 // outside the shadow's round corner
  EXPECT_GT(alpha(100, 75), 0u);              // the middle is shaded...
  EXPECT_LT(alpha(100, 75), 255u);            // ...and shows through
  EXPECT_LT(alpha(2, 75), alpha(100, 75));    // fading towards the edge
  shadow->MoveWindow({0, 0, 300, 150});
  // Widening to 300 makes the next timer paint again, and the new area at x 250 is shaded.
  win::SendMessageW(hwnd, win::WM_TIMER, TIMER_SHADOW_PAINT, 0);
  EXPECT_EQ(shadow->PaintCount(), 2);
  EXPECT_GT(alpha(250, 75), 0u);
  win::SendMessageW(hwnd, win::WM_CLOSE, 0, 0);
  EXPECT_FALSE(win::IsWindow(hwnd));
}

}  // namespace
}  // namespace client_ui
