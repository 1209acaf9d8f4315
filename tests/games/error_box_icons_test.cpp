// The message boxes the client core shows, as they are shown: a failure carries the error
// icon, never the success check; a notice that went well keeps the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "games/client_core.h"
#include "games/local_game_database.h"
#include "games/product_info.h"
#include "games/product_types.h"
#include "games/userdata_database.h"
#include "platform/win/paths.h"
#include "tests/games/client_core_support.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

namespace fs = std::filesystem;

class ErrorBoxIcons : public ClientCoreTest {};

struct BoxCase {
  const char* what;
  // Brings the core to show its box.
  std::function<void()> show;
  std::wstring text;  // the box's main line
  std::wstring icon;
};

TEST_F(ErrorBoxIcons, EachFailureIsShownWithTheErrorIcon) {
  // Database files that cannot be read: made again at start, and the user told.
  const fs::path userdata = *win::ToHostPath(foundation::GetUserDataFolder());
  fs::create_directories(userdata);
  for (const wchar_t* name : {LocalGameDatabase::kFileName, UserdataDatabase::kFileName})
    test_support::WriteFile(userdata / name, std::string(6000, '\x5a'));

  ClientCore& core = MakeCore();
  core.AttachMainWindow(main_.hwnd);
  ScriptedDownloader downloader;
  const BoxCase cases[] = {
      {"damaged local data", [&] { core.Init(); }, L"本地数据文件已损坏，已重新建立。", L"error.png"},
      {"disk full", [&] { core.OnDownloadNoSpace(); }, L"磁盘空间不足！", L"error.png"},
      {"installer not started",
       [&] {
         AddGame(10022);
         core.OnInstallerNotStarted(10022);
       },
       L"游戏10022 安装程序无法启动，请稍后重试", L"error.png"},
      {"game already running",
       [&] {
         GameInfo& running = AddGame(10020);
         running.launchType = 4;
         running.launchPageUrl = "http://games.test/page";
         running.gameLauncherEXE = L"bin\\game.exe";
         SetProcesses({L"game.exe"});
         ASSERT_TRUE(LaunchAndAnswer(running));
       },
       kGameAlreadyRunningText, L"error.png"},
      // Not a failure: the notice keeps the check.
      {"already in the download centre",
       [&] {
         AddGame(10021);
         AddRunningTask(10021, downloader);
         core.OnDownloadRecordReady(10021, kProductGame);
       },
       L"该游戏已添加到下载中心", L"correct.png"},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::BoxAnswers answers("okButton");
    c.show();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], c.text);
    EXPECT_EQ(answers.icons[0], c.icon);
  }
}

}  // namespace
}  // namespace games
