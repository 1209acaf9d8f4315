// The settings window against a real setting.ini, the registry's Run key and the autostart
// folder, driven by posted clicks.
#include "ui/tools/setting_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "language/lingotta.h"
#include "platform/win/paths.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "tests/support/string_libraries.h"
#include "tests/ui/tools/modal_script.h"
#include "ui/tools/auto_run.h"
#include "ui/tools/download_folder_check.h"
#include "ui/tools/folder_chooser.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

// The free space the window shows for `folder`: "<n>GB", n within a gigabyte of the drive's
// free space now (other programs write to the same drive meanwhile).
testing::AssertionResult ShowsFreeSpaceOf(const std::wstring& shown, const std::wstring& folder) {
  // Parses the leading number of both texts and passes when the shown count is within one gigabyte
  // of the count read now; for example "37GB" shown against "38GB" now passes, against "39GB"
  // fails.
  const std::wstring now = FreeSpaceText(folder);
  // Gives -1 for any text that does not end in "GB" or is nothing but "GB", so a shown text of
  // another form always fails the check below.
  const auto gigabytes = [](const std::wstring& text) {
    return text.size() > 2 && text.ends_with(L"GB") ? std::wcstol(text.c_str(), nullptr, 10) : -1L;
  };
  const long shownGb = gigabytes(shown);
  if (shownGb >= 0 && std::labs(shownGb - gigabytes(now)) <= 1) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "shown " << foundation::WideToUtf8(shown) << ", free now "
                                     << foundation::WideToUtf8(now);
}

using test_support::ModalScript;

// The tests expect an empty text here whenever autostart is off.
std::wstring RunValue() {
  return foundation::ReadRegStringW(win::HKEY_CURRENT_USER, kRunKey, kRunValueName);
}

// The main line of a message box text.
std::wstring MainLine(const std::wstring& text) { return text.substr(0, text.find(L'|')); }

// Reads the whole file as raw bytes, so the cancel test can compare the ini byte for byte.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own root folder, the string libraries in place, a settings file with a known
// download folder and autostart off, and the config home pointed into that root.
class SettingWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test_support::PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
    test_support::PlaceStringLibrary(PARVOLO_MORVANE, "Morvane.so");
    config_ = root_.path() / "config";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An optional tells an unset variable apart from an empty one, so TearDown can unset it again
    // instead of leaving it set to an empty value.
    oldConfig_ = old == nullptr ? std::optional<std::string>() : std::string(old);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    iniPath_ = foundation::GetUserDataFolder() + L"\\setting.ini";
    store_ = std::make_unique<foundation::SettingStore>(iniPath_);
    store_->LoadAccount();
    store_->LoadBasic();
    store_->LoadDownload();
    store_->LoadUpdate();
    // A fresh DownloadSetting: only the path is set, and every other download option keeps the
    // struct's defaults.
    foundation::DownloadSetting download;
    download.downloadPath = L"C:\\Downloads\\";
    // Made on the host, so that the free space the window shows for it can be compared with the
    // drive's.
    std::filesystem::create_directories(*win::ToHostPath(download.downloadPath));
    store_->SaveDownload(download);
    foundation::BasicSetting basic = store_->Basic();
    basic.isAutoRun = false;  // the Run value is not there either
    store_->SaveBasic(basic);
  }
  void TearDown() override {
    // The folder chooser set by a parameterised test captures that test's locals by reference, so
    // it is removed before they go out of scope.
    SetFolderChooser(nullptr);
    if (oldConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  // Runs the window; `steps` run once it is up, the last one should close it.
  bool Run(std::function<void(ui::WindowImplBase&)> steps) {
    // The window works on the fixture's store, so its saves reach the same file that Reread opens.
    CSettingWindow window(*store_);
    // When the SettingWindow is up the steps run first, so their direct checks see the window as
    // it opened, and only then does script_.Start() run what they queued with Then.
    script_.On(L"SettingWindow", [&](ui::WindowImplBase& w) {
      steps(w);
      script_.Start();
    });
    // RunModalPopup must succeed; what Run returns is whether the window saved, not how it was
    // closed.
    EXPECT_TRUE(RunModalPopup(window, nullptr));
    return window.IsSaved();
  }
  // A fresh store over the same file.
  std::unique_ptr<foundation::SettingStore> Reread() {
    auto fresh = std::make_unique<foundation::SettingStore>(iniPath_);
    fresh->LoadBasic();
    fresh->LoadDownload();
    fresh->LoadUpdate();
    fresh->LoadAccount();
    return fresh;
  }
  static ui::Control* Find(ui::WindowImplBase& w, const wchar_t* name) {
    return w.GetPaintManager().FindControl(name);
  }

  test_support::ScopedRoot root_;
  std::filesystem::path config_;
  std::optional<std::string> oldConfig_;
  std::wstring iniPath_;
  std::unique_ptr<foundation::SettingStore> store_;
  ModalScript script_;
};

TEST_F(SettingWindowTest, ChangedOptionsRoundTripThroughTheSettingsFile) {
  const bool saved = Run([&](ui::WindowImplBase& w) {
    EXPECT_FALSE(Find(w, L"updateSetOption")->IsVisible());
    EXPECT_TRUE(Find(w, L"basicSetContent")->IsVisible());
    EXPECT_FALSE(Find(w, L"limitingEdit")->IsEnabled());  // the limit is off
    EXPECT_TRUE(Find(w, L"uploadLimitEdit")->IsEnabled());
    EXPECT_FALSE(Find(w, L"bagContent")->IsEnabled());
    EXPECT_EQ(Find(w, L"bagContent")->GetText(), L"C:\\Downloads\\");
    EXPECT_TRUE(ShowsFreeSpaceOf(Find(w, L"spaceone")->GetText(), L"C:\\Downloads\\"));
    EXPECT_TRUE(dynamic_cast<ui::Option*>(Find(w, L"toExitOption"))->IsSelected());
    // Going by the checks after the save, toTrayOption is what sets cliclCloseButton to 2 and
    // minToTrayOption is what sets runGame to 2.
    script_.Then([&] { ModalScript::Click(w, L"toTrayOption"); });
    script_.Then([&] { ModalScript::Click(w, L"minToTrayOption"); });
    script_.Then([&] { ModalScript::Click(w, L"downloadSetOption"); });
    script_.Then([&] {
      EXPECT_TRUE(Find(w, L"downloadSetContent")->IsVisible());
      EXPECT_FALSE(Find(w, L"basicSetContent")->IsVisible());
      // deletebag turns isDetele on; limitingOption enables the limit edit, which the next step
      // checks.
      ModalScript::Click(w, L"deletebag");
      ModalScript::Click(w, L"limitingOption");
    });
    script_.Then([&] {
      EXPECT_TRUE(Find(w, L"limitingEdit")->IsEnabled());
      ModalScript::Click(w, L"limitingEdit");
      // End then Backspace drop the edit's last character, so a one-character value is emptied
      // before "51234" is typed.
      win::PostMessageW(w.GetHWND(), ui::WM_KEYDOWN, ui::vk::kEnd, 0);
      win::PostMessageW(w.GetHWND(), ui::WM_KEYDOWN, ui::vk::kBack, 0);
      for (wchar_t c : std::wstring(L"51234")) win::PostMessageW(w.GetHWND(), ui::WM_CHAR, c, 0);
    });
    script_.Then([&] {
      // Of "51234" only the first four digits stay, and that is also the value found in the file
      // after saving.
      EXPECT_EQ(Find(w, L"limitingEdit")->GetText(), L"5123");  // four digits at most
      ModalScript::Click(w, L"saveButton");
    });
  });
  EXPECT_TRUE(saved);
  const auto fresh = Reread();
  EXPECT_EQ(fresh->Basic().cliclCloseButton, 2);
  EXPECT_EQ(fresh->Basic().runGame, 2);
  EXPECT_FALSE(fresh->Basic().isAutoRun);
  EXPECT_TRUE(fresh->Download().isDetele);
  EXPECT_TRUE(fresh->Download().isSpeedLimit);
  EXPECT_EQ(fresh->Download().speedLimit, 5123);
  // The upload limit is never touched, so it keeps the value written by SetUp's fresh setting.
  EXPECT_EQ(fresh->Download().uploadLimit, 0);
  EXPECT_EQ(fresh->Download().downloadPath, L"C:\\Downloads\\");
  // autoStartOption is never clicked, so no Run value is written.
  EXPECT_EQ(RunValue(), L"");
}

TEST_F(SettingWindowTest, CancelLeavesTheFileAsItWas) {
  // Snapshot taken before the window opens; cancelling after a change must leave the file
  // identical.
  const std::string before = ReadFile(*win::ToHostPath(iniPath_));
  const bool saved = Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"toTrayOption"); });
    script_.Then([&] { ModalScript::Click(w, L"cancleButton"); });
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(*win::ToHostPath(iniPath_)), before);
}

TEST_F(SettingWindowTest, StartWithTheSessionWritesAndRemovesRunValueAndAutostartEntry) {
  EXPECT_TRUE(Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"autoStartOption"); });
    script_.Then([&] { ModalScript::Click(w, L"saveButton"); });
  }));
  EXPECT_TRUE(Reread()->Basic().isAutoRun);
  // Checking the option and saving writes the Run value as the program path followed by "
  // --autorun".
  EXPECT_EQ(RunValue(), foundation::GetProgramPathW() + L" --autorun");
  // The entry lies in the autostart folder under the config home that SetUp redirected, named
  // after the program file with ".desktop" added.
  const std::filesystem::path entry = config_ / "autostart" /
      (foundation::WideToUtf8(foundation::GetProgramFileName(false)) + ".desktop");
  EXPECT_EQ(AutostartEntryPath(), entry);
  const std::string text = ReadFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  // The Exec line quotes the program's host path, not its Windows form, and passes --autorun.
  EXPECT_NE(text.find("Exec=\"" + win::ToHostPath(foundation::GetProgramPathW())->string() +
                      "\" --autorun\n"),
            std::string::npos)
      << text;

  // Unchecking acts at once, even when the window is then cancelled.
  EXPECT_FALSE(Run([&](ui::WindowImplBase& w) {
    EXPECT_TRUE(dynamic_cast<ui::Option*>(Find(w, L"autoStartOption"))->IsSelected());
    script_.Then([&] { ModalScript::Click(w, L"autoStartOption"); });
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  }));
  EXPECT_EQ(RunValue(), L"");
  EXPECT_FALSE(std::filesystem::exists(entry));
  // The file still says on, because the cancelled window saved nothing; only the Run value and the
  // entry went away.
  EXPECT_TRUE(Reread()->Basic().isAutoRun);
}

TEST_F(SettingWindowTest, RestoringDefaultsActsAtOnce) {
  foundation::AccountSetting account;
  account.userName = L"tester";
  account.isAutoLogin = true;
  // Saved before the window opens, to show that restoring defaults turns auto login off but keeps
  // the user name.
  store_->SaveAccount(account);
  // The confirmation box is answered with its OK button.
  script_.Answer({"okButton"});
  const bool saved = Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"resetButton"); });
    script_.Then([&] {
      EXPECT_TRUE(dynamic_cast<ui::Option*>(Find(w, L"autoStartOption"))->IsSelected());
      EXPECT_EQ(Find(w, L"limitingEdit")->GetText(), L"0");
      ModalScript::Click(w, L"cancleButton");
    });
  });
  EXPECT_FALSE(saved);
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{kConfirmResetText});
  const auto fresh = Reread();
  EXPECT_FALSE(fresh->Account().isAutoLogin);
  EXPECT_EQ(fresh->Account().userName, L"tester");
  // All these hold although the window was cancelled: the reset writes the file, the Run value and
  // the autostart entry on its own.
  EXPECT_TRUE(fresh->Basic().isAutoRun);
  EXPECT_EQ(fresh->Basic().cliclCloseButton, 1);
  EXPECT_NE(fresh->Download().downloadPath, L"C:\\Downloads\\");
  EXPECT_EQ(RunValue(), foundation::GetProgramPathW() + L" --autorun");
  EXPECT_TRUE(std::filesystem::exists(AutostartEntryPath()));
}

TEST_F(SettingWindowTest, ASpeedLimitThatIsNotANumberIsRefused) {
  const bool saved = Run([&](ui::WindowImplBase& w) {
    script_.Then([&] {
      Find(w, L"uploadLimitEdit")->SetText(L"1O0");  // a letter O, as pasted
      ModalScript::Click(w, L"saveButton");
    });
    script_.Then([&] {
      EXPECT_NE(win::FindWindowW(L"SettingWindow", nullptr), nullptr);  // still open
      ModalScript::Click(w, L"cancleButton");
    });
  });
  EXPECT_FALSE(saved);
  // The box text is expected to equal kLimitNotNumberText up to its first '|'.
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{MainLine(kLimitNotNumberText)});
  EXPECT_EQ(Reread()->Download().uploadLimit, 0);
}

// One chosen folder: the case name, the chooser's answer, and the box text expected when the
// window refuses it.
struct FolderCase {
  const char* name;
  std::function<std::wstring()> choose;  // the chooser's answer
  const wchar_t* message;                // null: accepted
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class DownloadFolderChoice : public SettingWindowTest,
                             public testing::WithParamInterface<FolderCase> {};

TEST_P(DownloadFolderChoice, IsShownAndSavedOnlyWhenItCanTakeDownloads) {
  const FolderCase& c = GetParam();
  // Called once, before the chooser is installed, so each case makes its folders or drive before
  // the window opens.
  const std::wstring chosen = c.choose();
  // The chooser checks the dialog title and answers with the case's folder every time it is asked.
  SetFolderChooser([&](win::HWND, const std::wstring& title) -> std::optional<std::wstring> {
    EXPECT_EQ(title, kChooseFolderTitle);
    return chosen;
  });
  const bool saved = Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"downloadSetOption"); });
    script_.Then([&] { ModalScript::Click(w, L"checkContent"); });
    script_.Then([&] {
      // Refused: the old folder stays. Accepted: the chosen folder with a backslash added, so
      // C:\游戏下载 shows as C:\游戏下载\.
      const std::wstring expected = c.message ? L"C:\\Downloads\\" : chosen + L"\\";
      EXPECT_EQ(Find(w, L"bagContent")->GetText(), expected);
      EXPECT_TRUE(ShowsFreeSpaceOf(Find(w, L"spaceone")->GetText(), expected));
      ModalScript::Click(w, L"saveButton");
    });
  });
  // The save succeeds either way; a refused folder only leaves the old path in the file.
  EXPECT_TRUE(saved);
  if (c.message) {
    EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{MainLine(c.message)});
    EXPECT_EQ(Reread()->Download().downloadPath, L"C:\\Downloads\\");
  } else {
    EXPECT_TRUE(script_.boxTexts.empty());
    EXPECT_EQ(Reread()->Download().downloadPath, chosen + L"\\");
  }
}

// Makes the folder on the host and returns its Windows path for the chooser to answer with.
std::wstring MadeFolder(const wchar_t* windowsPath) {
  std::filesystem::create_directories(*win::ToHostPath(windowsPath));
  return windowsPath;
}

// Named cases cover an accepted folder and refusals for a drive root, an unwritable or missing
// folder, a nearly full drive and a folder inside the program folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, DownloadFolderChoice,
    testing::Values(
        FolderCase{"Writable", [] { return MadeFolder(L"C:\\游戏下载"); }, nullptr},
        FolderCase{"DriveRoot", [] { return std::wstring(L"C:\\"); }, kChooseAFolderText},
        FolderCase{"NotWritable", [] { return std::wstring(L"Z:\\proc"); }, kFolderNotWritableText},
        FolderCase{"Missing", [] { return std::wstring(L"C:\\gone"); }, kFolderNotWritableText},
        FolderCase{"FullDisk",
                   [] {
                     // Drive D is mapped to a folder in the test root with one byte less free than
                     // kMinimumDownloadFreeBytes and 100 GiB (100 << 30 = 107374182400 bytes) in
                     // total.
                     win::Drive drive;
                     drive.folder = win::ParvoloRoot() / "drive_d";
                     drive.free_bytes = kMinimumDownloadFreeBytes - 1;
                     drive.total_bytes = 100ull << 30;
                     std::filesystem::create_directories(drive.folder);
                     win::SetDrive(L'D', drive);
                     return MadeFolder(L"D:\\Games");
                   },
                   kFolderDiskFullText},
        FolderCase{"InsideProgramFolder",
                   [] { return foundation::GetProgramFolderW() + L"downloads"; },
                   kFolderInProgramText}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

struct LanguageCase {
  const char* name;
  LanguageType language;
  // False removes Morvane.so from the test's system folder before the window opens.
  bool libraryThere;
  // Expected texts of titletext, resetButton, checkContent, spacetext and loadcounttext.
  std::vector<std::wstring> texts;
};

class SettingWindowLanguage : public SettingWindowTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(SettingWindowLanguage, TextsComeFromTheStringLibraryOfTheChosenLanguage) {
  const LanguageCase& c = GetParam();
  // The language is chosen before Run makes the window.
  CLingotta().ChangeLanguage(c.language);
  if (!c.libraryThere) {
    std::filesystem::remove(*win::ToHostPath(L"C:\\Windows\\System32\\Morvane.so"));
  }
  std::vector<std::wstring> shown;
  Run([&](ui::WindowImplBase& w) {
    // Read in the order of LanguageCase::texts, as soon as the window is up.
    for (const wchar_t* name : {L"titletext", L"resetButton", L"checkContent", L"spacetext", L"loadcounttext"}) {
      shown.push_back(Find(w, name)->GetText());
    }
    script_.Then([&] { ModalScript::Click(w, L"cancleButton"); });
  });
  EXPECT_EQ(shown, c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SettingWindowLanguage,
    testing::Values(LanguageCase{"Simplified", kLanguageSimplified, true,
                                 {L"设置", L"恢复默认设置", L"更改", L"可用空间:", L"同时下载数量"}},
                    LanguageCase{"Traditional", kLanguageTraditional, true,
                                 {L"設置", L"恢復默認設置", L"更改", L"可用空間:", L"同時下載數量"}},
                    // Without the library each control keeps its skin's text.
                    LanguageCase{"SimplifiedLibraryMissing", kLanguageSimplified, false,
                                 {L"设置", L"恢复默认设置", L"更改目录", L"剩余空间：", L"同时下载数量"}}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST_F(SettingWindowTest, OpenButtonOpensTheDownloadFolder) {
  // The test's shell; Opened() lists what the window asked it to open.
  test_support::ScopedRecordingShell shell;
  Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"downloadSetOption"); });
    script_.Then([&] { ModalScript::Click(w, L"openButton"); });
    script_.Then([&] { ModalScript::Click(w, L"cancleButton"); });
  });
  EXPECT_EQ(shell->Opened(), std::vector<std::wstring>{L"C:\\Downloads\\"});
}

}  // namespace
}  // namespace client_ui
