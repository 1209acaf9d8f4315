// The game launcher caches a game's tile pictures when the game comes to the front, with
// pictures served by the platform simulator.
#include "games/game_launcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/app_folders.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/picture_cache.h"
#include "platform/win/paths.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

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

}  // namespace
}  // namespace games
