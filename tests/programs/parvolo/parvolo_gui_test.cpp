// The running Parvolo program on a display: its message box is a real window that a person
// answers with the mouse.
#include <gtest/gtest.h>
#include <json/json.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "webservices/service_endpoints.h"

namespace {

using namespace std::chrono_literals;

// The BitTorrent engine of the program stays on a loopback address.
void KeepBitTorrentLocal() {
  const auto file = webservices::DefaultServiceEndpointsPath();
  Json::Value settings(Json::objectValue);
  if (std::filesystem::exists(file)) {
    std::istringstream text(test_support::ReadFile(file));
    Json::parseFromStream(Json::CharReaderBuilder(), text, &settings, nullptr);
  }
  settings["BitTorrentLocalAddress"] = "127.0.0.4";
  test_support::WriteFile(file, Json::writeString(Json::StreamWriterBuilder(), settings));
}

// The script channel folders ("parvolo-script-*") in the runtime folder.
std::vector<std::filesystem::path> ScriptChannelFolders() {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR"), error)) {
    if (entry.path().filename().string().rfind("parvolo-script-", 0) == 0) folders.push_back(entry.path());
  }
  return folders;
}

TEST(ParvoloOnScreen, AnInstallCommandAsksInARealMessageBoxThatAPersonAnswers) {
  ASSERT_TRUE(test_support::StartGuiSession());
  KeepBitTorrentLocal();
  const std::filesystem::path root = win::ParvoloRoot();
  test_support::StartedProgram first(PARVOLO_PROGRAM, {}, {}, root / "first");
  win::HWND window = nullptr;
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return (window = win::FindWindowW(foundation::kMainWindowClassName, nullptr)) != nullptr; }, 90s))
      << first.Errors();

  test_support::StartedProgram second(PARVOLO_PROGRAM, {"tesselclient://install/?type=game&id=10005"}, {},
                                      root / "second");
  // The box opens while the running program handles the forwarded command line, which it
  // took before asking: the second instance does not wait for the answer.
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 30s);
  ASSERT_TRUE(box) << first.Errors();
  std::this_thread::sleep_for(500ms);  // mapped; let it paint
  const std::filesystem::path shot = std::filesystem::path(testing::TempDir()) / "parvolo-install-box.png";
  ASSERT_TRUE(test_support::ScreenshotWindow(*box, shot));
  const auto geometry = test_support::WindowGeometry(*box);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 360);
  // "取消" stands right of "确定" at the bottom of the box. A press that comes before the box
  // takes input (a loaded machine) is lost: the person clicks again.
  bool gone = false;
  for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
    ASSERT_TRUE(test_support::ClickAt(*box, 293, 175));
    gone = test_support::WaitWindowGone(L"CommonMsgBox", 5s);
  }
  const std::filesystem::path screen = std::filesystem::path(testing::TempDir()) / "parvolo-install-box-left.png";
  if (!gone) test_support::ScreenshotScreen(screen);
  EXPECT_TRUE(gone) << screen;
  EXPECT_EQ(second.Wait(20s), 0);
  EXPECT_TRUE(win::IsWindow(window));

  win::PostMessageW(window, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(30s), 0) << first.Errors();
  EXPECT_EQ(ScriptChannelFolders().size(), 0u) << "left behind";
}

// With pages on screen, the web engine's threads take every signal; a termination signal
// still closes the program like its exit message, not as a crash, and the program's script
// channel folder goes with it.
TEST(ParvoloOnScreen, ATerminationSignalClosesItLikeItsExit) {
  ASSERT_TRUE(test_support::StartGuiSession());
  KeepBitTorrentLocal();
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    test_support::StartedProgram parvolo(PARVOLO_PROGRAM, {}, {}, win::ParvoloRoot() / "signalled");
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return win::FindWindowW(foundation::kMainWindowClassName, nullptr) != nullptr; }, 90s))
        << parvolo.Errors();
    std::this_thread::sleep_for(2s);  // the page views and their threads are up
    EXPECT_TRUE(test_support::WaitUntil([] { return ScriptChannelFolders().size() == 1; }));
    ASSERT_EQ(kill(parvolo.pid(), signal_number), 0);
    EXPECT_EQ(parvolo.Wait(30s), 0) << parvolo.Errors();
    EXPECT_EQ(ScriptChannelFolders().size(), 0u) << "left behind";
    EXPECT_EQ(parvolo.Errors().find("received by PID"), std::string::npos) << parvolo.Errors();
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return win::FindWindowW(foundation::kMainWindowClassName, nullptr) == nullptr; }, 10s));
  }
}

}  // namespace
