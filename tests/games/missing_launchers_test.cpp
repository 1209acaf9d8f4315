// The desktop launchers of games that a version making none installed: made at the client's
// start for each installed game that has none, as an install makes them, and only once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "games/client_core.h"
#include "games/game_launchers.h"
#include "games/local_game_database.h"
#include "tests/games/client_core_support.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class MissingLaunchers : public ClientCoreTest {
 protected:
  void Restart() {
    core_->Shutdown();  // the request worker's work is done or dropped by then
    core_.reset();
    MakeCore().Init();
  }
  fs::path Launcher(int id) const {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / ("parvolo-game-" + std::to_string(id) + ".desktop");
  }
};

TEST_F(MissingLaunchers, AreMadeAtTheStartForInstalledGamesThatHaveNoneAndOnlyOnce) {
  test_support::TestFolder folder(L"Games\\Installed Earlier");
  // The local catalogue of the earlier version: 10051 and 10052 are installed, 10053 is not;
  // 10052 has its launcher already.
  {
    auto database = LocalGameDatabase::Make(foundation::GetUserDataFolder());
    for (const int id : {10051, 10052, 10053}) {
      GameInfo game;
      game.id = id;
      game.gameName = L"游戏" + std::to_wstring(id);
      game.productName = "Game" + std::to_string(id);
      game.installType = kInstallRar;
      ASSERT_TRUE(database->SaveGame(game));
    }
  }
  for (const int id : {10051, 10052})
    test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(id),
                                    L"Path", folder.windows);
  fs::create_directories(Launcher(10052).parent_path());
  test_support::WriteFile(Launcher(10052), "[Desktop Entry]\nName=the person's own\n");

  MakeCore().Init();
  ASSERT_EQ(core_->InstalledIds(), (std::vector<int>{10051, 10052}));
  ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(Launcher(10051)); }, 20s));
  EXPECT_NE(test_support::ReadBytes(Launcher(10051)).find("Name=游戏10051\n"), std::string::npos);
  EXPECT_NE(test_support::ReadBytes(Launcher(10051)).find("rungame/?id=10051"), std::string::npos);
  Restart();
  EXPECT_EQ(test_support::ReadBytes(Launcher(10052)), "[Desktop Entry]\nName=the person's own\n");
  EXPECT_FALSE(fs::exists(Launcher(10053)));

  // Once: a launcher the person removed afterwards stays removed.
  fs::remove(Launcher(10051));
  Restart();
  core_->Shutdown();
  core_.reset();
  EXPECT_FALSE(fs::exists(Launcher(10051)));
}

// A game whose launcher cannot be made (no name yet) leaves the work to the next start.
TEST_F(MissingLaunchers, AGameWhoseLauncherCouldNotBeMadeIsTriedAgain) {
  const fs::path marker = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / "launchers.done";
  EXPECT_EQ(PutMissingGameLaunchers({{10054, L"", L""}}, marker), 0);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(PutMissingGameLaunchers({{10054, L"有名字了", L""}}, marker), 1);
  EXPECT_TRUE(fs::exists(Launcher(10054)));
  EXPECT_TRUE(fs::exists(marker));
}

}  // namespace
}  // namespace games
