// The installer programs on a display: their window is on screen while they work, and a
// refusal is a box a person answers (beside this test program, as the main program starts
// them from its own folder).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/installer_exit_codes.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "tests/installers/msi_packages.h"
#include "tests/support/gui_session.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InstallerWindows : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test_support::StartGuiSession()); }

  // Beside this test program.
  static fs::path Program(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }
  static fs::path Shot(const std::string& name) { return fs::path(testing::TempDir()) / ("installer-" + name + ".png"); }

  // Clicks at a point of the window until it is gone (a press before the window takes input
  // is lost on a loaded machine, and the person clicks again).
  static bool ClickUntilGone(test_support::XWindowId window, const std::wstring& class_name, int x, int y) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!test_support::ClickAt(window, x, y)) return false;
      if (test_support::WaitWindowGone(class_name, 3s)) return true;
    }
    return false;
  }
};

// A package that cannot be read: the window says so and waits for the person to close it.
TEST_F(InstallerWindows, CaskelShowsItsWindowUntilThePersonClosesIt) {
  test_support::TestFolder folder(L"caskel on screen");
  test_support::WriteFile(folder.host / "broken.rar", "not an archive");
  const std::vector<std::string> args = {foundation::WideToAnsi(folder.windows + L"\\broken.rar"),
                                         foundation::WideToAnsi(folder.windows + L"\\Game\\"),
                                         "水晶矿坑", "20004", "", foundation::WideToAnsi(folder.windows + L"\\Game\\g.exe")};
  test_support::StartedProgram caskel(Program("Caskel"), args, {}, folder.host / "out");
  const auto window = test_support::FindWindowByClass(L"Caskel", 30s);
  ASSERT_TRUE(window) << caskel.Errors();
  const auto geometry = test_support::WindowGeometry(*window);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 440);
  EXPECT_EQ(geometry->height, 230);
  // Painted: the game's name and the text of the failure, on the window's light face.
  EXPECT_GT(test_support::PaintedPixels(*window, Shot("caskel"), 20, 60, 400, 150, 0xFFFFFFFF, 10s, 200), 200);
  EXPECT_FALSE(caskel.Wait(0ms));
  ASSERT_TRUE(ClickUntilGone(*window, L"Caskel", 416, 20));  // "closebtn"
  // Nothing installed, and the person was told.
  EXPECT_EQ(caskel.Wait(20s), foundation::kInstallerExitNotInstalled) << caskel.Errors();
}

// A refused package: the error box stands over the installer's window until it is answered,
// and nothing is installed.
TEST_F(InstallerWindows, TarrowShowsARefusalInABoxThatThePersonAnswers) {
  test_support::TestFolder folder(L"tarrow on screen");
  test_support::WxsExtra custom;
  custom.product = R"(<CustomAction Id="Run" FileKey="GameExe" ExeCommand="/x" Return="ignore"/>
                      <InstallExecuteSequence><Custom Action="Run" After="InstallFiles"/></InstallExecuteSequence>)";
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30111", test_support::kEmbeddedMedia, custom)));
  const std::vector<std::string> args = {foundation::WideToAnsi(folder.windows + L"\\game.msi"),
                                         foundation::WideToAnsi(folder.windows + L"\\Game\\"), "天空要塞", "30111", ""};
  test_support::StartedProgram tarrow(Program("Tarrow"), args, {}, folder.host / "out");
  const auto box = test_support::FindWindowByClass(L"CommonMsgBox", 60s);
  ASSERT_TRUE(box) << tarrow.Errors();
  EXPECT_TRUE(test_support::FindWindowByClass(L"Caskel", 5s));
  // The error icon and the refusal's text.
  EXPECT_GT(test_support::PaintedPixels(*box, Shot("tarrow-refusal"), 88, 60, 270, 80, 0xFFFFFFFF, 10s, 200), 200);
  EXPECT_FALSE(tarrow.Wait(0ms));
  ASSERT_TRUE(ClickUntilGone(*box, L"CommonMsgBox", 336, 20));  // "closeButton"
  EXPECT_EQ(tarrow.Wait(20s), foundation::kInstallerExitNotInstalled) << tarrow.Errors();
  EXPECT_EQ(tarrow.Errors().find("Tarrow: message box"), std::string::npos) << "answered in the log";
  EXPECT_FALSE(fs::exists(folder.host / "Game" / "game.exe"));
}

}  // namespace
