// The Parvolo program run for real without a display, against the simulator's demo
// catalogue: what another program of the same user can and cannot make it do.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;
namespace fs = std::filesystem;

constexpr int kGameId = 20001;

std::string ClientLogText() {
  std::string text;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*win::ToHostPath(foundation::GetLogFolder()), ec))
    if (entry.is_regular_file()) text += test_support::ReadFile(entry.path());
  return text;
}

bool ClientLogHas(const std::string& line) { return ClientLogText().find(line) != std::string::npos; }

class OutsideRequestsTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_sim::SimulatorOptions options;
    options.settings_file = win::ParvoloRoot() / "services.json";
    ASSERT_TRUE(sim_.Start(options));
    // A program name of its own: a demo game another test runs at the same time would count
    // as this uninstalled game running.
    const platform_sim::DemoGame game{.id = kGameId, .product_name = "OutsideRequestsVoyage",
                                      .game_name = "星海远航", .payload_bytes = 64 * 1024,
                                      .run_seconds = 30};
    ASSERT_TRUE(demo_.Publish(sim_, {game})) << demo_.error();
    ASSERT_TRUE(sim_.WriteSettingsFile(options.settings_file));
    KeepBitTorrentLocal(options.settings_file);
    first_ = std::make_unique<test_support::StartedProgram>(PARVOLO_PROGRAM, std::vector<std::string>{"-su"},
                                                             fs::path(), win::ParvoloRoot() / "first");
    ASSERT_TRUE(WaitUntil([&] { return (window_ = win::FindWindowW(foundation::kMainWindowClassName, nullptr)); },
                          90s));
    ASSERT_TRUE(WaitUntil([] { return ClientLogHas("main window ready"); }, 60s)) << ClientLogText();
  }
  void TearDown() override {
    if (first_ && window_ != nullptr) {
      win::PostMessageW(window_, win::WM_CLOSE, 0, 0);
      EXPECT_EQ(first_->Wait(30s), 0) << first_->Errors();
    }
    first_.reset();
    sim_.Stop();
  }

  static void KeepBitTorrentLocal(const fs::path& file) {
    Json::Value settings(Json::objectValue);
    std::istringstream text(test_support::ReadFile(file));
    Json::parseFromStream(Json::CharReaderBuilder(), text, &settings, nullptr);
    settings["BitTorrentLocalAddress"] = "127.0.0.5";
    test_support::WriteFile(file, Json::writeString(Json::StreamWriterBuilder(), settings));
  }

  // A second instance hands its command line over and ends.
  void SecondInstance(const std::string& command, const std::string& name) {
    test_support::StartedProgram second(PARVOLO_PROGRAM, {command}, fs::path(), win::ParvoloRoot() / name);
    EXPECT_EQ(second.Wait(40s), 0) << second.Errors();
  }

  bool TorrentFetched() const {
    for (const auto& request : sim_.RequestsTo(platform_sim::kPackageServiceSetting))
      if (request.Path().ends_with(".torrent")) return true;
    return false;
  }

  platform_sim::Simulator sim_;
  platform_sim::DemoCatalogue demo_{win::ParvoloRoot() / "packages",
                                    {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  std::unique_ptr<test_support::StartedProgram> first_;
  win::HWND window_ = nullptr;
};

TEST_F(OutsideRequestsTest, GameMessagesFromAnotherProgramAreRefusedAndLogged) {
  const win::UINT refused[] = {foundation::WM_RUN_OR_INSTALL_GAME, foundation::WM_ADD_TO_DOWNLOAD_CENTRE,
                               foundation::WM_RUN_GAME,            foundation::WM_UNINSTALL_GAME,
                               foundation::WM_MENU_EXIT,           foundation::WM_SHOW_LOGIN};
  for (const win::UINT message : refused) {
    EXPECT_FALSE(win::PostMessageW(window_, message, kGameId, 0)) << message;
    win::LRESULT result = 0;
    EXPECT_EQ(win::SendMessageTimeoutW(window_, message, kGameId, 0, win::SMTO_NORMAL, 5000, &result), 0)
        << message;
    EXPECT_TRUE(WaitUntil([&] {
      return ClientLogHas("main window: message " + std::to_string(message) + " from another program refused");
    })) << message;
  }
  // What the design sends across still arrives: the show of a second instance and the
  // installers' finish notice.
  win::LRESULT result = 0;
  EXPECT_NE(win::SendMessageTimeoutW(window_, win::WM_SHOWWINDOW, 1, 0, win::SMTO_NORMAL, 5000, &result), 0);
  EXPECT_TRUE(win::PostMessageW(window_, foundation::WM_INSTALLER_DONE, kGameId, 0));
  EXPECT_TRUE(win::IsWindow(window_));
  std::this_thread::sleep_for(2s);  // a message that got through would have acted by now
  EXPECT_FALSE(ClientLogHas("run or install: worker started")) << ClientLogText();
  EXPECT_FALSE(ClientLogHas("add to the download centre")) << ClientLogText();
  EXPECT_FALSE(TorrentFetched());
}

TEST_F(OutsideRequestsTest, WithoutADisplayAUrlCommandThatWouldDownloadIsAnsweredNo) {
  const struct {
    std::string command;
    std::string question;
  } cases[] = {
      // Not installed: the launch asks whether to locate the program or download again.
      {"tesselclient://rungame/?id=20001", "message box: 无法定位游戏运行程序 -> no"},
      {"tesselclient://install/?type=game&id=20001", "message box: 是否下载并安装星海远航？ -> no"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SecondInstance(c.command, "second-" + std::to_string(run++));
    EXPECT_TRUE(WaitUntil([&] { return ClientLogHas("command line from a second instance: " + c.command); }, 30s))
        << ClientLogText();
    EXPECT_TRUE(WaitUntil([&] { return ClientLogHas(c.question); }, 30s)) << ClientLogText();
  }
  std::this_thread::sleep_for(2s);  // a download would have fetched its torrent by now
  EXPECT_FALSE(ClientLogHas("run or install: worker started")) << ClientLogText();
  EXPECT_FALSE(ClientLogHas("add to the download centre")) << ClientLogText();
  EXPECT_FALSE(TorrentFetched());
  EXPECT_TRUE(win::IsWindow(window_));
}

}  // namespace
