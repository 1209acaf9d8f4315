// The game-installed toast on a real display (Xvfb): it slides in to the bottom-right corner,
// a real click on its button opens the game's page and it slides away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(ToastOnScreen, SlidesInAboveTheBottomAndItsButtonOpensTheGamePageAndSlidesItAway) {
  test_support::ScopedRoot root;
  ASSERT_TRUE(test_support::StartGuiSession());
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  test_support::ScopedRecordingShell shell;
  {
    auto lock = games::GameRegistry::Instance().Lock();
    games::GameInfo game;
    game.id = 20001;
    game.gameName = L"星海远航";
    games::GameRegistry::Instance().games()[20001] = game;
  }
  const ui::Rect screen = ui::GetScreenRect();
  const ui::Rect work = ui::GetScreenWorkArea();
  const win::HWND hwnd = OpenInstalledToast(20001);
  ASSERT_NE(hwnd, nullptr);
  const ui::Size size = ui::WindowBase::FromHandle(hwnd)->GetClientSize();
  const int restX = screen.right - size.cx - (size.cx % 10 == 0 ? 0 : 10 - size.cx % 10);
  const int restY = std::min(screen.bottom - 40, work.bottom) - size.cy;

  std::optional<test_support::XGeometry> resting;
  std::atomic<bool> gone{false};
  const win::DWORD ui_thread = win::GetCurrentThreadId();
  std::thread person([&] {
    if (auto id = test_support::FindWindowByClass(L"SlidingBottomWnd")) {
      const auto end = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < end) {
        auto g = test_support::WindowGeometry(*id);
        if (g && g->x == restX) {
          resting = g;
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
      // The button "查看游戏" in the toast's bottom-right.
      test_support::ClickAt(*id, 242, 95);
      gone = test_support::WaitWindowGone(L"SlidingBottomWnd", 10s);
    }
    win::PostThreadMessageW(ui_thread, kPersonDone, 0, 0);
  });
  win::MSG msg;
  while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kPersonDone) break;
    win::DispatchMessageW(&msg);
  }
  person.join();

  ASSERT_TRUE(resting.has_value()) << "the toast did not come to rest at x " << restX;
  EXPECT_EQ(resting->y, restY);
  EXPECT_EQ(resting->width, size.cx);
  EXPECT_EQ(resting->height, size.cy);
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"tesselclient://viewgame/?id=20001"});
  EXPECT_TRUE(gone);
  // The window ended and its object went with it.
  win::MSG rest;
  for (int i = 0; i < 50 && win::IsWindow(hwnd); ++i) {
    while (win::PeekMessageW(&rest, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&rest);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(win::IsWindow(hwnd));
}

}  // namespace
}  // namespace client_ui
