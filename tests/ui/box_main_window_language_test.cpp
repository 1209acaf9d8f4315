// The main window's platform name, edition label, skin folder and shop page follow the
// language chosen in setting.ini, with the texts from that language's string library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win/message_box.h"
#include "platform/win/paths.h"
#include "tests/support/script_files.h"
#include "tests/ui/main_window_support.h"

namespace client_ui {
namespace {

namespace fs = std::filesystem;

// The language library's settings file of this test program (named after the program).
fs::path LanguageSettingFile() {
  return *win::ToHostPath(win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\" +
                          fs::read_symlink("/proc/self/exe").filename().wstring() +
                          L"\\userdata\\setting.ini");
}

// The system folder, where the language library also looks for its string libraries.
fs::path SystemFolder() { return *win::ToHostPath(L"C:\\Windows\\System32"); }

// Records every message box instead of showing it. TearDown deletes the settings file and both
// string libraries, so the language of one case cannot reach the next, which may write no setting
// at all.
class MainWindowLanguageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The presenter is installed after the base SetUp and the old one is kept for TearDown.
    // Answering IDOK at once means a box never blocks the test, and `boxes_` receives each text in
    // the order shown.
    old_presenter_ = win::SetMessageBoxPresenter(
        [this](win::HWND, const std::wstring& text, const std::wstring&, win::UINT) {
          boxes_.push_back(text);
          return win::IDOK;
        });
  }
  void TearDown() override {
    // The base TearDown runs before the presenter is restored, so boxes raised while the window
    // closes still land in `boxes_`.
    MainWindowTest::TearDown();
    win::SetMessageBoxPresenter(old_presenter_);
    std::error_code ignored;
    fs::remove(LanguageSettingFile(), ignored);
    fs::remove(SystemFolder() / "Trelisk.so", ignored);
    fs::remove(SystemFolder() / "Morvane.so", ignored);
  }
  // Copies both libraries into the host folder that stands for System32. `overwrite_existing`
  // keeps copy_file from failing on a copy an earlier run left behind.
  static void PlaceStringLibraries() {
    fs::create_directories(SystemFolder());
    fs::copy_file(PARVOLO_TRELISK, SystemFolder() / "Trelisk.so", fs::copy_options::overwrite_existing);
    fs::copy_file(PARVOLO_MORVANE, SystemFolder() / "Morvane.so", fs::copy_options::overwrite_existing);
  }
  static void ChooseLanguage(const char* value) {
    // Null means "no language section": no file is written, and TearDown has already removed any
    // earlier one.
    if (value == nullptr) return;
    fs::create_directories(LanguageSettingFile().parent_path());
    // Writes the value exactly as given, with CRLF line ends, so "Trad" reaches the library in its
    // own case.
    test_support::WriteFile(LanguageSettingFile(), std::string("[language]\r\nlanguageSource=") + value + "\r\n");
  }
  // Find's result is dereferenced directly, so the named control must exist in the skin.
  std::wstring TextOf(const wchar_t* name) { return window_->Find(name)->GetText(); }

  std::vector<std::wstring> boxes_;
  win::MessageBoxPresenter old_presenter_;
};

// One row per language setting, holding the texts, the single skin folder and the shop address the
// window must end up with.
struct LanguageCase {
  const char* name;
  const char* setting;  // null: no language section
  const wchar_t* platformName;
  const wchar_t* edition;
  const wchar_t* skinFolder;
  const char* shop;
};

class MainWindowLanguageCases : public MainWindowLanguageTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(MainWindowLanguageCases, TextsSkinFolderAndShopFollowTheLanguage) {
  const LanguageCase& c = GetParam();
  PlaceStringLibraries();
  ChooseLanguage(c.setting);
  CBoxMainWindow& window = Open();
  EXPECT_EQ(TextOf(L"boxnametext"), c.platformName);
  EXPECT_EQ(TextOf(L"languageType"), c.edition);
  EXPECT_EQ(services_->skinFolders, std::vector<std::wstring>{c.skinFolder});
  EXPECT_EQ(window.GetTabUrl(kTabShop), c.shop);
  EXPECT_TRUE(boxes_.empty());
}

// "TradInOtherCase" pins down that the value is matched by case: "Trad" gives the same results as
// no section or "simp". Only the exact "trad" switches to the second text set, skin2 and the
// second shop.
INSTANTIATE_TEST_SUITE_P(
    Languages, MainWindowLanguageCases,
    testing::Values(LanguageCase{"NoSection", nullptr, L"帕沃洛游戏平台", L"简体版", L"skin\\", "http://shop.test/"},
                    LanguageCase{"Simplified", "simp", L"帕沃洛游戏平台", L"简体版", L"skin\\", "http://shop.test/"},
                    LanguageCase{"Traditional", "trad", L"帕沃洛遊戲平台", L"繁体版", L"skin2\\", "http://shop-hk.test/"},
                    LanguageCase{"TradInOtherCase", "Trad", L"帕沃洛游戏平台", L"简体版", L"skin\\", "http://shop.test/"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// The shop address is read again when the tab is clicked, not only at start. The setting written
// after Open changes the load the click makes.
TEST_F(MainWindowLanguageTest, ALanguageChosenWhileRunningChangesTheShopPage) {
  PlaceStringLibraries();
  CBoxMainWindow& window = Open();
  EXPECT_EQ(window.GetTabUrl(kTabShop), "http://shop.test/");
  ChooseLanguage("trad");
  Click(L"Store");
  // Asserted before back(), which would be undefined on an empty list.
  ASSERT_FALSE(pages_->mainLoads.empty());
  EXPECT_EQ(pages_->mainLoads.back(), (PageLoad{kTabShop, "http://shop-hk.test/"}));
}

// No libraries are placed. The skin folder still follows the setting, the platform name keeps the
// skin's own text, the edition label stays empty, and the window still finishes initialising.
TEST_F(MainWindowLanguageTest, WithoutTheStringLibraryTheSkinsTextsStay) {
  ChooseLanguage("trad");
  Open();
  // The language library tells the user once for each text it could not load.
  EXPECT_EQ(boxes_, (std::vector<std::wstring>{L"加载资源文件失败！", L"加载资源文件失败！"}));
  EXPECT_EQ(TextOf(L"boxnametext"), L"帕沃洛游戏盒子");
  EXPECT_EQ(TextOf(L"languageType"), L"");
  EXPECT_EQ(services_->skinFolders, std::vector<std::wstring>{L"skin2\\"});
  EXPECT_TRUE(window_->IsInitialised());
}

}  // namespace
}  // namespace client_ui
