// An install cut short: a real setup program runs when the client ends (as if both were
// killed), and the next start finds the finished download's install unfinished; once the
// client sees a setup end with the game installed, the mark is gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/setting_store.h"
#include "games/game_management.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "tests/support/recording_window.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kGame = 10051;

class InterruptedInstall : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(main_.hwnd, nullptr);
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
    // The setup tells its process id and runs until it is killed.
    fs::create_directories(downloads_.host / "Game");
    test_support::WriteScript(downloads_.host / "Game" / "setup.exe",
                              "echo $$ > \"$PARVOLO_ROOT/setup.pid.tmp\"\n"
                              "mv \"$PARVOLO_ROOT/setup.pid.tmp\" \"$PARVOLO_ROOT/setup.pid\"\n"
                              "exec sleep 600\n");
  }
  void TearDown() override {
    // The setup's end reaches the record of the first run before that goes.
    if (setupPid_ > 0 && kill(setupPid_, SIGKILL) == 0) main_.PumpUntilMessage(WM_INSTALL_FINISHED);
  }

  static GameInfo Game() {
    GameInfo game;
    game.id = kGame;
    game.gameName = L"像素赛车";
    game.productName = "Game";
    game.installType = kInstallOwnSetup;
    game.setupFile = L"Game\\setup.exe";
    game.locationSearchType = 0;
    game.searchString = L"HKEY_CURRENT_USER,SOFTWARE\\Maker\\Game,Dir";  // never written: not installed
    return game;
  }

  // A start of the client: the catalogue's record and the tasks of userdata.dat.
  struct Client {
    GameRegistry registry;
    std::unique_ptr<GameManagement> management;
    Client() {
      management = std::make_unique<GameManagement>(registry);
      management->SetIspSource([] { return std::string(); });
      management->Load(foundation::GetUserDataFolder());
      registry.games()[kGame] = Game();
    }
  };

  int SetupPid() const {
    const std::string text = test_support::ReadFile(root_.path() / "setup.pid");
    return text.empty() ? 0 : std::stoi(text);
  }

  test_support::ScopedRoot root_;
  test_support::TestFolder downloads_{L"Downloads"};
  test_support::RecordingWindow main_{kMainWindowClassName};
  int setupPid_ = 0;
  std::unique_ptr<Client> first_;  // its record waits for the setup's end
};

TEST_F(InterruptedInstall, ASetupCutShortIsKnownAtTheNextStartUntilASetupIsSeenToEnd) {
  // The first run: the download finished, its setup started.
  first_ = std::make_unique<Client>();
  Client* first = first_.get();
  auto task = std::make_shared<DownloadTaskInfo>();
  task->taskID = "g_10051";
  task->productID = kGame;
  task->downloadFolder = downloads_.windows + L"\\";
  task->setupExePath = L"Game\\setup.exe";
  task->taskStatus = kTaskFinished;
  first->management->AddTask(false, task);
  EXPECT_FALSE(task->installCutShort);
  GameInfo& game = first->registry.games()[kGame];
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(test_support::WaitUntil([&] { return (setupPid_ = SetupPid()) > 0; }, 60s));
  {
    auto lock = LockRecords();
    EXPECT_EQ(game.status, kStatusInstalling);
  }
  // The client ends with the setup running: nothing sees the setup end.
  first->management.reset();

  // The next start: the finished download is known as an install that did not end.
  {
    Client second;
    const auto loaded = second.management->FindTask("g_10051");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->taskStatus, kTaskFinished);
    EXPECT_TRUE(loaded->installCutShort);
    EXPECT_EQ(second.registry.games()[kGame].status, kStatusNotInstalled);
  }

  // A setup that ends abnormally (here killed, as a person may end it) leaves the game not
  // installed: the install is still not completed at the next start.
  ASSERT_EQ(kill(setupPid_, SIGKILL), 0);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_INSTALL_FINISHED)->lparam, 0);
  setupPid_ = 0;
  {
    auto lock = LockRecords();
    EXPECT_EQ(game.status, kStatusNotInstalled);
  }
  {
    Client third;
    ASSERT_NE(third.management->FindTask("g_10051"), nullptr);
    EXPECT_TRUE(third.management->FindTask("g_10051")->installCutShort);
  }

  // A setup seen to end with the game installed ends the mark.
  main_.Clear();
  test_support::WriteScript(downloads_.host / "Game" / "setup.exe", "exit 0\n");
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\Maker\\Game", L"Dir", downloads_.windows);
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  {
    auto lock = LockRecords();
    EXPECT_EQ(game.status, kStatusInstalled);
  }
  Client fourth;
  ASSERT_NE(fourth.management->FindTask("g_10051"), nullptr);
  EXPECT_FALSE(fourth.management->FindTask("g_10051")->installCutShort);
}

}  // namespace
}  // namespace games
