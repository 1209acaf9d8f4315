// The game-installed toast on a real display (Xvfb): it slides in to the bottom-right corner,
// a real click on its button opens the game's page and it slides away.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "games/game_registry.h"
#include "platform/ui/native_host.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "ui/sliding_toast.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;

constexpr win::UINT kPersonDone = win::WM_APP + 77;

class ToastOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartGuiSession());
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    auto lock = games::GameRegistry::Instance().Lock();
    games::GameInfo game;
    game.id = 20001;
    game.gameName = L"星海远航";
    games::GameRegistry::Instance().games()[20001] = game;
  }

  // Opens the toast and serves the UI thread while `person` acts on its X window.
  void Run(const std::function<void(test_support::XWindowId)>& person) {
    const ui::Rect screen = ui::GetScreenRect();
    const ui::Rect work = ui::GetScreenWorkArea();
    hwnd = OpenInstalledToast(20001);
    ASSERT_NE(hwnd, nullptr);
    size = ui::WindowBase::FromHandle(hwnd)->GetClientSize();
    restX = screen.right - size.cx - (size.cx % 10 == 0 ? 0 : 10 - size.cx % 10);
    restY = std::min(screen.bottom - 40, work.bottom) - size.cy;
    const win::DWORD ui_thread = win::GetCurrentThreadId();
    std::thread acting([&] {
      if (auto id = test_support::FindWindowByClass(L"SlidingBottomWnd")) person(*id);
      win::PostThreadMessageW(ui_thread, kPersonDone, 0, 0);
    });
    win::MSG msg;
    while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd == nullptr && msg.message == kPersonDone) break;
      win::DispatchMessageW(&msg);
    }
    acting.join();
    // The window ended and its object went with it.
    for (int i = 0; i < 100 && win::IsWindow(hwnd); ++i) {
      while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(win::IsWindow(hwnd));
  }

  // Waits until the toast stands at its resting place; its geometry then.
  std::optional<test_support::XGeometry> WaitAtRest(test_support::XWindowId id) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      auto g = test_support::WindowGeometry(id);
      if (g && g->x == restX) return g;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  test_support::ScopedRoot root;
  win::HWND hwnd = nullptr;
  ui::Size size;
  int restX = 0;
  int restY = 0;
};

TEST_F(ToastOnScreen, SlidesInAboveTheBottomAndItsButtonOpensTheGamePageAndSlidesItAway) {
  test_support::ScopedRecordingShell shell;
  std::optional<test_support::XGeometry> resting;
  std::atomic<bool> gone{false};
  Run([&](test_support::XWindowId id) {
    test_support::RunX({"xdotool", "mousemove", "5", "5"});
    resting = WaitAtRest(id);
    // The button "查看游戏" in the toast's bottom-right.
    test_support::ClickAt(id, 242, 95);
    gone = test_support::WaitWindowGone(L"SlidingBottomWnd", 10s);
  });
  ASSERT_TRUE(resting.has_value()) << "the toast did not come to rest at x " << restX;
  EXPECT_EQ(resting->y, restY);
  EXPECT_EQ(resting->width, size.cx);
  EXPECT_EQ(resting->height, size.cy);
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"tesselclient://viewgame/?id=20001"});
  EXPECT_TRUE(gone);
}

TEST_F(ToastOnScreen, UnderThePointerItStaysAndThePointerLeavingSendsItAway) {
  std::optional<test_support::XGeometry> resting;
  std::optional<test_support::XGeometry> later;
  std::atomic<bool> gone{false};
  std::chrono::milliseconds goneAfter{0};
  Run([&](test_support::XWindowId id) {
    test_support::RunX({"xdotool", "mousemove", "5", "5"});
    resting = WaitAtRest(id);
    test_support::MoveMouseTo(id, 120, 60);
    // Longer than the six seconds it stands without the pointer.
    std::this_thread::sleep_for(7s);
    later = test_support::WindowGeometry(id);
    const auto left = std::chrono::steady_clock::now();
    test_support::RunX({"xdotool", "mousemove", "5", "5"});
    gone = test_support::WaitWindowGone(L"SlidingBottomWnd", 10s);
    goneAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - left);
  });
  ASSERT_TRUE(resting.has_value());
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->x, restX);
  EXPECT_TRUE(gone);
  // It slides out at once (about 0.3 s), not after another dwell.
  EXPECT_LT(goneAfter, 4s);
}

}  // namespace
}  // namespace client_ui
