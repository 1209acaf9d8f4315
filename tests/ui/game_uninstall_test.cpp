// The main window's uninstall as the person meets it: a running game is refused with a box
// before any question; a failed uninstall, at once or when its uninstaller ended, leaves the
// game's state and the recent list as they were and says why, with the error icon.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/main_window_messages.h"
#include "games/product_info.h"
#include "platform/win/registry.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tests/ui/main_window_support.h"

namespace client_ui {
namespace {

using test_support::TestFolder;

class GameUninstall : public MainWindowTest {};

TEST_F(GameUninstall, ARunningGameIsRefusedBeforeAnyQuestion) {
  CBoxMainWindow& window = Open();
  games::GameInfo& game = AddGame(10031);
  {
    auto lock = core_->Registry().Lock();
    game.installType = games::kInstallRar;
    game.status = games::kStatusRunning;
  }
  AddRecentGames({10031});
  test_support::LogCapture log;
  games::BoxAnswers boxes("okButton");
  // The tile menu's road and the URL command's (the selected game's road has no question).
  win::SendMessageW(window.GetHWND(), foundation::WM_UNINSTALL_GAME, 10031, 0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], L"游戏10031 正在运行，请先退出游戏再卸载");
  EXPECT_EQ(boxes.icons[0], L"error.png");
  EXPECT_EQ(log.Count("uninstall refused: game 10031 is running"), 1) << log.Text();
  EXPECT_EQ(log.Count("uninstall started"), 0) << log.Text();
  EXPECT_EQ(core_->Management()->RecentGames(), std::vector<int>{10031});
  auto lock = core_->Registry().Lock();
  EXPECT_EQ(game.status, games::kStatusRunning);
}

// Either way the game stays 已安装 and on the recent list, and the box names it and the cause.
TEST_F(GameUninstall, AFailedUninstallKeepsTheGameAndSaysWhy) {
  CBoxMainWindow& window = Open();
  TestFolder install(L"Games\\Stays");
  TestFolder tools(L"Tools");
  std::filesystem::create_directories(install.host);
  test_support::WriteFile(install.host / "game.exe", "game");
  test_support::WriteScript(tools.host / "unins000.exe", "exit 3\n");
  const std::wstring uninstall_key = L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{STAYS}";
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, uninstall_key, L"UninstallString", tools.windows + L"\\unins000.exe");
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, uninstall_key, L"InstallLocation", install.windows);
  const struct {
    const char* what;
    int id;
    int installType;
    std::wstring reason;
  } cases[] = {
      // No installer record to remove: refused at once.
      {"RAR package without its record", 10032, games::kInstallRar, games::kNoInstallRecordText},
      // The uninstaller ends with the game's folder still there.
      {"uninstaller that left the game", 10033, games::kInstallOwnSetup, kUninstallNotDoneText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    games::GameInfo& game = AddGame(c.id);
    {
      auto lock = core_->Registry().Lock();
      game.installType = c.installType;
      game.locationSearchType = 1;
      game.searchString = L"{STAYS}";
      game.installpath = install.windows + L"\\";
      game.status = games::kStatusInstalled;
    }
    AddRecentGames({c.id});
    const std::vector<int> recent = core_->Management()->RecentGames();
    test_support::LogCapture log;
    games::BoxAnswers boxes("okButton");
    win::SendMessageW(window.GetHWND(), foundation::WM_UNINSTALL_GAME, static_cast<win::WPARAM>(c.id), 0);
    // The question, answered 确定, then the failure.
    ASSERT_TRUE(test_support::PumpUntil([&] { return boxes.texts.size() >= 2; }, std::chrono::seconds(20)))
        << log.Text();
    EXPECT_EQ(boxes.texts[0], L"您确定要卸载游戏" + std::to_wstring(c.id) + L"吗?");
    EXPECT_EQ(boxes.texts[1], L"游戏" + std::to_wstring(c.id) + L" 卸载失败");
    EXPECT_EQ(boxes.smallTexts[1], c.reason);
    EXPECT_EQ(boxes.icons[1], L"error.png");
    EXPECT_EQ(core_->Management()->RecentGames(), recent);
    EXPECT_TRUE(std::filesystem::exists(install.host / "game.exe"));
    EXPECT_EQ(log.Count("uninstall failed: game " + std::to_string(c.id)), 1) << log.Text();
    auto lock = core_->Registry().Lock();
    EXPECT_EQ(game.status, games::kStatusInstalled);
  }
}

}  // namespace
}  // namespace client_ui
