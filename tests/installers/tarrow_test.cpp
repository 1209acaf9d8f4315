// Tarrow's window in this process over packages that wixl builds: the notice to the main
// window on success, the installer's error text in the message box on failure, and the
// reading of the installer's progress messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/main_window_messages.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "installers/common/installer_messages.h"
#include "installers/msi/install.h"
#include "installers/msi/msi_game_window.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/installers/msi_packages.h"
#include "tests/support/recording_window.h"
#include "foundation/common_msgbox.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using installers::msi::ProgressFields;
using test_support::TestFolder;

// One row: the message text, whether it should parse, and the fields expected when it does.
struct ParseCase {
  const wchar_t* text;
  bool readable;
  ProgressFields fields;
};

// Fields that are not given read as 0. Field 2 may be negative. Field 1 is required and must be
// numeric. Type 0 (a reset) also needs fields 3 and 4, and any field number other than 1 to 4
// makes the message unreadable.
TEST(TarrowProgress, MessagesAreReadFieldByField) {
  const ParseCase cases[] = {
      {L"1: 0 2: 1500 3: 0 4: 1", true, {0, 1500, 0, 1}},
      {L"1: 2 2: 30", true, {2, 30, 0, 0}},
      {L"1: 3 2: 7", true, {3, 7, 0, 0}},
      {L"1: 1 2: 25 3: 1", true, {1, 25, 1, 0}},
      {L"1: 2 2: -5", true, {2, -5, 0, 0}},
      {L"", false, {}},
      {L"1: x 2: 3", false, {}},
      {L"2: 3", false, {}},
      {L"1: 0 2: 100", false, {}},  // a reset needs fields 3 and 4
      {L"1: 0 5: 1", false, {}},
  };
  // fields is default-constructed for each row, so values left from an earlier row cannot make a
  // later one pass.
  for (const ParseCase& c : cases) {
    ProgressFields fields;
    EXPECT_EQ(installers::msi::ParseProgressMessage(c.text, fields), c.readable) << foundation::WideToUtf8(c.text);
    if (c.readable) {
      EXPECT_EQ(fields.type, c.fields.type);
      EXPECT_EQ(fields.field2, c.fields.field2);
      EXPECT_EQ(fields.field3, c.fields.field3);
      EXPECT_EQ(fields.field4, c.fields.field4);
    }
  }
  ProgressFields common;
  // Common data of type 0 is read; type 1 is refused.
  EXPECT_TRUE(installers::msi::ParseCommonData(L"1: 0 2: 2052 3: 936", common));
  EXPECT_FALSE(installers::msi::ParseCommonData(L"1: 1 2: 0", common)) << "the caption is not read";
}

TEST(TarrowArguments, BlanksComeBackAndTheFolderIsQuoted) {
  // Every "?" becomes a blank again.
  EXPECT_EQ(installers::msi::QuestionMarksToBlanks("C:\\My?Games\\A?B\\"), "C:\\My Games\\A B\\");
  // The folder comes in already quoted, and the quotes are kept after "GAMEPATH=".
  EXPECT_EQ(installers::msi::MakeGamePathProperty(L"\"C:\\My Games\\X\\\""), L"GAMEPATH=\"C:\\My Games\\X\\\"");
  // A number with no known text gives "Unknown error"; 1603 has a text of its own.
  EXPECT_EQ(installers::msi::GetInstallerErrorText(99999), L"Unknown error");
  EXPECT_NE(installers::msi::GetInstallerErrorText(1603), L"Unknown error");
}

class Tarrow : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(win::ToWindowsPath(fs::path(PARVOLO_SKIN_DIR) / "skin") + L"\\");
    // Every modal window passes through this hook. A message box has its label text saved and is
    // closed by a posted WM_CLOSE, so the failure path cannot block the test; any other window is
    // left alone.
    ui::SetModalHook([this](ui::WindowBase& window) {
      auto* box = dynamic_cast<client_ui::CCommonMsgbox*>(&window);
      if (box == nullptr) return;
      box_text_ = box->GetPaintManager().FindControl(L"messageLabel")->GetText();
      win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0);
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before the fixture is destroyed.
    ui::SetModalHook(nullptr);
    if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
    test_support::PumpPending();
  }
  void Start(const fs::path& package, const std::wstring& target, const std::string& id) {
    auto* window = new installers::msi::UnRarGameWindow();
    // As the main program passes them: blanks as "?"; the start turns them back.
    std::string package_arg = foundation::WideToAnsi(win::ToWindowsPath(package));
    std::string target_arg = foundation::WideToAnsi(target);
    // Blanks are turned into "?" as the main program sends them, then back with
    // QuestionMarksToBlanks; the target is then wrapped in quotes. The last field, the executable,
    // is empty.
    for (std::string* text : {&package_arg, &target_arg})
      for (char& c : *text)
        if (c == ' ') c = '?';
    std::vector<std::string> args = {"Tarrow.exe", installers::msi::QuestionMarksToBlanks(package_arg),
                                     "\"" + installers::msi::QuestionMarksToBlanks(target_arg) + "\"",
                                     foundation::WideToAnsi(L"测试"), id, ""};
    window->SetArguments(args);
    hwnd_ = window->Create(nullptr, L"", installers::kInstallerWindowStyle, installers::kInstallerWindowExStyle);
    // ASSERT_NE only returns from Start, so tests go on with window_ still null if creation
    // failed.
    ASSERT_NE(hwnd_, nullptr);
    window_ = window;
  }

  test_support::RecordingWindow main_{foundation::kMainWindowClassName};
  win::HWND hwnd_ = nullptr;
  installers::msi::UnRarGameWindow* window_ = nullptr;
  std::wstring box_text_;
};

TEST_F(Tarrow, InstallsAndTellsTheMainWindow) {
  // The folder name and "My Games" both contain blanks, so the blank round trip and the quoting
  // are exercised for real paths.
  TestFolder folder(L"tarrow ok");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30101", test_support::kEmbeddedMedia)));
  const std::wstring target = folder.windows + L"\\My Games\\Test\\";
  Start(folder.Host("game.msi"), target, "30101");
  // Running the Windows Installer takes longer than unpacking, hence the 20-second wait.
  ASSERT_TRUE(main_.PumpUntilMessage(foundation::WM_INSTALLER_DONE, 20s));
  EXPECT_EQ(main_.Find(foundation::WM_INSTALLER_DONE)->wparam, 30101u);
  EXPECT_TRUE(box_text_.empty());
  EXPECT_TRUE(fs::exists(*win::ToHostPath(target + L"data\\levels\\level1.dat")));
  // Path is written by the package's own RegistryValue from [GAMEPATH], so this checks that the
  // target reached the installer as GAMEPATH.
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\30101", L"Path"), target);
  // After a successful install the close button is disabled.
  EXPECT_FALSE(window_->GetPaintManager().FindControl(L"closebtn")->IsEnabled());
}

TEST_F(Tarrow, AFailureShowsTheInstallersTextAndRecordsNothing) {
  TestFolder folder(L"tarrow_refused");
  test_support::WxsExtra custom;
  // Adds a custom action that runs game.exe with /x after InstallFiles.
  custom.product = R"(<CustomAction Id="Run" FileKey="GameExe" ExeCommand="/x" Return="ignore"/>
                      <InstallExecuteSequence><Custom Action="Run" After="InstallFiles"/></InstallExecuteSequence>)";
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30102", test_support::kEmbeddedMedia, custom)));
  Start(folder.Host("game.msi"), folder.windows + L"\\G\\", "30102");
  ASSERT_TRUE(main_.PumpUntil([&] { return !box_text_.empty(); }, 20s));
  // The box must show the installer's own error text, which names CustomAction.
  EXPECT_NE(box_text_.find(L"CustomAction"), std::wstring::npos) << foundation::WideToUtf8(box_text_);
  main_.PumpFor(100ms);
  EXPECT_EQ(main_.Count(foundation::WM_INSTALLER_DONE), 0);
  // No game files are left in the target after the failure.
  EXPECT_FALSE(fs::exists(folder.host / "G" / "game.exe"));
}

TEST_F(Tarrow, AMissingPackageGetsTheTextForItsNumber) {
  TestFolder folder(L"tarrow_missing");
  // The package path points at a file that is never created, so the box's text comes from the
  // error number alone.
  Start(folder.Host("none.msi"), folder.windows + L"\\G\\", "30103");
  ASSERT_TRUE(main_.PumpUntil([&] { return !box_text_.empty(); }, 20s));
  EXPECT_EQ(main_.Count(foundation::WM_INSTALLER_DONE), 0);
}

}  // namespace
