// The game actions of the "my games" tab with real parts only: the simulator's demo catalogue,
// the real main window headless with the game's tile, and a double-click on the tile on each
// road of the game: not installed (downloaded and installed), installed (started), running
// (nothing more), damaged (the launcher missing: the user is asked).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/bit_torrent_engine.h"
#include "games/client_core.h"
#include "platform/bt/engine.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"

namespace client_ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::PumpUntil;

constexpr int kGameId = 20041;

class GameActionsEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts(5000ms);
    const platform_sim::DemoGame game{.id = kGameId, .product_name = "TileRacer",
                                      .game_name = "像素赛车", .payload_bytes = 100 * 1024,
                                      .run_seconds = 60};
    ASSERT_TRUE(demo_.Publish(simulator_, {game})) << demo_.error();
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
    ASSERT_TRUE(games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.5")));
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  }
  void TearDown() override {
    bt::Shutdown();
    test_support::StopSimulatedServices(simulator_);
  }

  // A double-click on the tile's middle, as the window receives it.
  static void DoubleClick(CBoxMainWindow& window, ui::Control* option) {
    window.GetPaintManager().UpdateLayout();
    const ui::Rect& r = option->GetPos();
    const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (const ui::UINT message : {ui::WM_LBUTTONDOWN, ui::WM_LBUTTONUP, ui::WM_LBUTTONDBLCLK, ui::WM_LBUTTONUP})
      win::SendMessageW(window.GetHWND(), message, message == ui::WM_LBUTTONUP ? 0 : 1, point);
  }

  platform_sim::Simulator simulator_;
  platform_sim::DemoCatalogue demo_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                    {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  test_support::TestFolder downloads_{L"Downloads"};
  std::atomic<std::int64_t> now_{1000};
};

TEST_F(GameActionsEndToEnd, ADoubleClickOnTheTileTakesTheGameAlongEachRoad) {
  games::ClientCoreSetup setup;
  setup.clock = [this] { return now_.load(); };
  setup.monitorPeriod = 200ms;
  games::ClientCore core(foundation::MakePlinthorOptions(), setup);
  core.Init();
  ASSERT_NE(core.Registry().FindGame(kGameId), nullptr);
  games::BoxAnswers boxes(nullptr);
  test_support::LogCapture log;
  {
    CBoxMainWindow window(&core, MakeLoggedPages(), RecordingServices(std::make_shared<ServiceRecord>()));
    ASSERT_NE(window.CreateMainWindow(), nullptr);
    core.Management()->AddRecentGame(kGameId);
    win::SendMessageW(window.GetHWND(), foundation::WM_MENU_MY_GAMES, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return window.Tiles() != nullptr && window.Tiles()->GetCount() == 1; }, 5s));
    auto tile = [&] { return window.Tiles()->TileAt(0); };
    auto status = [&] {
      auto lock = core.Registry().Lock();
      return core.Registry().FindGame(kGameId)->status;
    };

    // Not installed: the worker asks the catalogue, the core downloads and installs it.
    DoubleClick(window, tile()->GetItemAt(5));
    ASSERT_TRUE(PumpUntil([&] { return core.FindTaskOfGame(kGameId) != nullptr; }, 10s));
    // The installer's end reaches the window after the status: both are awaited, or the window's
    // refresh of the install would meet the game started below.
    ASSERT_TRUE(PumpUntil([&] { return status() == games::kStatusInstalled && CBoxMainWindow::RunningWorkers() == 0 &&
                                       !log.LinesWith("installed: game " + std::to_string(kGameId)).empty(); },
                          30s));
    const fs::path folder = *win::ToHostPath(games::GameInfo(*core.Registry().FindGame(kGameId)).installpath);
    window.RefreshGamePanel();
    EXPECT_EQ(tile()->Mask(), TileMask::kNone);

    // Installed: the same double-click starts it.
    now_ += 10;
    DoubleClick(window, tile()->GetItemAt(5));
    ASSERT_TRUE(PumpUntil([&] { return status() == games::kStatusRunning; }, 10s));
    window.RefreshGamePanel();
    EXPECT_EQ(tile()->Mask(), TileMask::kRunning);
    EXPECT_EQ(window.Find(L"statusButton")->GetText(), L"运行中");

    // Running: nothing more is started and nobody is asked.
    now_ += 10;
    DoubleClick(window, tile()->GetItemAt(5));
    ASSERT_TRUE(PumpUntil([] { return CBoxMainWindow::RunningWorkers() == 0; }, 10s));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(boxes.texts.empty());
    std::ofstream(folder / "quit").put('\n');
    ASSERT_TRUE(PumpUntil([&] { return status() == games::kStatusInstalled; }, 15s));
    fs::remove(folder / "quit");

    // Damaged: the launcher is gone; the tile says so and a double-click asks the user.
    std::wstring launcher;
    {
      auto lock = core.Registry().Lock();
      launcher = core.Registry().FindGame(kGameId)->gameLauncherEXE;
    }
    ASSERT_FALSE(launcher.empty());
    fs::remove(folder / foundation::WideToUtf8(launcher));
    window.RefreshGamePanel();
    EXPECT_EQ(tile()->Mask(), TileMask::kDamaged);
    now_ += 10;
    DoubleClick(window, tile()->GetItemAt(5));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }, 10s));
    EXPECT_EQ(boxes.texts[0], L"无法定位游戏运行程序");
    ASSERT_TRUE(PumpUntil([] { return CBoxMainWindow::RunningWorkers() == 0; }, 10s));
    window.WaitForWorkers();
  }
  core.Shutdown();
}

}  // namespace
}  // namespace client_ui
