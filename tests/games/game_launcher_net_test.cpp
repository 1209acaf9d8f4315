// The game launcher caches a game's tile pictures when the game comes to the front, with
// pictures served by the platform simulator.
#include "games/game_launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/task_thread_pool.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/main_window_messages.h"
#include "games/picture_cache.h"
#include "platform/httpdl/transfer_limits.h"
#include "platform/win/paths.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/scoped_root.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

using test_support::ReadWindowsFile;

class GameLauncherPicturesTest : public test_support::CatalogueSimulatorTest {
 protected:
  test_support::ScopedRoot root_;
  GameRegistry registry_;
};

TEST_F(GameLauncherPicturesTest, FrontEventCachesIconCoverAndShortcutIconOnce) {
  GameInfo& game = registry_.games()[10005];
  game.id = 10005;
  game.icon.url = ServePicture("/img/icon.png", "ICON");
  game.cover.url = ServePicture("/img/cover.jpg", "COVER");
  game.shortcutIcon.url = ServePicture("/img/shortcut.ico", "SHORTCUT");
  game.background.url = ServePicture("/img/bg.jpg", "BG");
  registry_.games()[10006].id = 10006;
  GameManagement management(registry_);
  management.SetIspSource([] { return std::string(); });
  GameLauncher launcher(management);  // no main window, no game list

  management.AppendRecentGame(10005);  // kind 1: no pictures
  EXPECT_EQ(RequestsTo("/img/icon.png"), 0u);
  management.AddRecentGame(10005);
  const std::wstring cache = foundation::GetImageCacheFolder();
  {
    auto lock = registry_.Lock();
    EXPECT_EQ(game.icon.filePath, cache + PictureCacheName(game.icon.url));
    EXPECT_EQ(game.cover.filePath, cache + PictureCacheName(game.cover.url));
    EXPECT_EQ(game.shortcutIcon.filePath, cache + PictureCacheName(game.shortcutIcon.url));
    EXPECT_TRUE(game.background.filePath.empty());
  }
  EXPECT_EQ(ReadWindowsFile(game.icon.filePath), "ICON");
  EXPECT_EQ(ReadWindowsFile(game.cover.filePath), "COVER");
  EXPECT_EQ(ReadWindowsFile(game.shortcutIcon.filePath), "SHORTCUT");
  EXPECT_EQ(RequestsTo("/img/bg.jpg"), 0u);

  // Without refresh the cached copies are used again.
  management.AddRecentGame(10006);
  management.AddRecentGame(10005);
  EXPECT_EQ(RequestsTo("/img/icon.png"), 1u);
  EXPECT_EQ(RequestsTo("/img/cover.jpg"), 1u);
  EXPECT_EQ(RequestsTo("/img/shortcut.ico"), 1u);
}

// In the running client (a task pool) a slow picture server holds neither the caller nor the
// management lock: the change is posted once the pictures are there.
TEST_F(GameLauncherPicturesTest, SlowPicturesAreFetchedWithoutTheManagementLock) {
  using namespace std::chrono_literals;
  platform_sim::ScriptedReply slow;
  slow.body = "ICON";
  slow.content_type = "image/png";
  // Held until released: a caller that waited for the picture would wait out the transfer's
  // stall time.
  slow.held = true;
  slow.use = platform_sim::ScriptUse::Always;
  simulator_.Script(platform_sim::Route{"data", "/img/slow.png"}, slow);
  GameInfo& game = registry_.games()[10007];
  game.id = 10007;
  game.icon.url = simulator_.BaseUrl("data") + "/img/slow.png";
  test_support::RecordingWindow main(L"TestLauncherMainWindow");
  GameManagement management(registry_);
  management.SetIspSource([] { return std::string(); });
  GameLauncher launcher(management, main.hwnd);
  foundation::CreateTaskThreadPool();

  const auto start = std::chrono::steady_clock::now();
  management.AddRecentGame(10007);
  { auto lock = management.Lock(); }
  EXPECT_LT(std::chrono::steady_clock::now() - start, httpdl::CurrentTransferLimits().stall_time / 2);
  ASSERT_TRUE(test_support::WaitUntil([&] { return RequestsTo("/img/slow.png") == 1u; }, 15s));
  test_support::PumpPending();
  EXPECT_EQ(main.Count(WM_RECENT_GAMES_CHANGED), 0);
  simulator_.ReleaseHeldReplies();
  ASSERT_TRUE(main.PumpUntilMessage(WM_RECENT_GAMES_CHANGED));
  EXPECT_EQ(main.Find(WM_RECENT_GAMES_CHANGED)->lparam, 10007);
  {
    auto lock = registry_.Lock();
    EXPECT_EQ(ReadWindowsFile(game.icon.filePath), "ICON");
  }
  foundation::DestroyTaskThreadPool();
}

}  // namespace
}  // namespace games
