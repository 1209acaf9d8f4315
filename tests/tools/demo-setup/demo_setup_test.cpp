// The demo setup program as a real process, started in its package folder as the client
// starts a package's own setup: what it copies, where it records the install, and that a
// wrong setup.ini fails without writing anything.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "foundation/registry_helpers.h"
#include "games/product_info.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tools/demo-setup/setup_ini.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using demo_setup::SetupIni;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Three comma-separated parts: root key, key path and value name. The same text goes into the ini
// and into the product's search, so the setup and the catalogue meet at one registry value.
constexpr wchar_t kLocation[] = L"HKEY_CURRENT_USER,SOFTWARE\\Demo Maker\\Racer,InstallPath";

// Each test gets its own root, so drive C and the registry start empty. The package folder
// C:\Downloads\Racer holds the setup and the two files it copies.
class DemoSetup : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(PARVOLO_DEMO_SETUP, package_.host / "setup.exe");
    WriteBytes(package_.host / "Racer.exe", game_bytes_);
    WriteBytes(package_.host / "data" / "payload.bin", payload_);
    // outside.txt sits in C:\Downloads, one level above the package. The cases that point a file
    // outside the package therefore name a file that exists, and fail on the path rule alone.
    WriteBytes(package_.host.parent_path() / "outside.txt", "not part of the package");
  }

  // A valid ini that tests adjust. Its target ends with a backslash while the hand-written ini of
  // the first test has none, and both are expected to record the same folder.
  SetupIni GoodIni() const {
    SetupIni ini;
    ini.name = L"像素赛车";
    ini.target = L"C:\\Games\\Racer\\";
    ini.location = kLocation;
    ini.files = {L"Racer.exe", L"data\\payload.bin"};
    return ini;
  }

  // Runs setup.exe in its folder; its exit code (-1 when it hangs).
  int RunSetup(std::vector<std::string> arguments = {}) {
    test_support::StartedProgram setup(package_.host / "setup.exe", arguments, package_.host,
                                       root_.path() / "output");
    const std::optional<int> code = setup.Wait(10s);
    // errors_ and output_ hold only the latest run's streams and are replaced on each call.
    errors_ = setup.Errors();
    output_ = setup.Output();
    return code.value_or(-1);
  }

  // Location type 0 searches the registry value named by search, and 1 the uninstall key named by
  // it. This matches the ini's LocationType.
  static games::ProductInfo Product(int location_type, const std::wstring& search) {
    games::ProductInfo product;
    product.id = 10042;
    product.installType = games::kInstallOwnSetup;
    product.locationSearchType = location_type;
    product.searchString = search;
    return product;
  }

  // Every path on drive C, to see that a failed setup wrote nothing.
  std::set<fs::path> DriveC() const {
    std::set<fs::path> paths;
    // Only paths are collected, not contents. The comparison catches any file or folder made or
    // removed on drive C, but not bytes changed in an existing file.
    for (const auto& entry : fs::recursive_directory_iterator(*win::ToHostPath(L"C:\\")))
      paths.insert(entry.path());
    return paths;
  }

  // Declared first because members are built in order, so this test's PARVOLO_ROOT is in place
  // before package_ maps and makes its folder on drive C.
  test_support::ScopedRoot root_;
  test_support::TestFolder package_{L"Downloads\\Racer"};
  // Distinct sizes and seeds make the two files differ, so a file copied under the wrong name
  // would not compare equal.
  const std::string game_bytes_ = test_support::RandomBytes(70 * 1024, 1);
  const std::string payload_ = test_support::RandomBytes(5000, 2);
  std::string errors_, output_;
};

TEST_F(DemoSetup, CopiesTheListedFilesAndRecordsWhereTheCatalogueLooks) {
  // Written by hand, with CRLF line ends and numbered File keys, rather than by WriteSetupIni. The
  // program is thus checked against an ini its own writer did not produce.
  test_support::WriteFile(package_.host / "setup.ini",
                          "[Setup]\r\n"
                          "Name=像素赛车\r\n"
                          "Target=C:\\Games\\Racer\r\n"
                          "LocationType=0\r\n"
                          "Location=HKEY_CURRENT_USER,SOFTWARE\\Demo Maker\\Racer,InstallPath\r\n"
                          "[Files]\r\n"
                          "File1=Racer.exe\r\n"
                          "File2=data\\payload.bin\r\n");
  ASSERT_EQ(RunSetup(), 0) << errors_;
  EXPECT_EQ(errors_, "");
  const fs::path target = *win::ToHostPath(L"C:\\Games\\Racer");
  EXPECT_TRUE(ReadBytes(target / "Racer.exe") == game_bytes_);
  EXPECT_TRUE(ReadBytes(target / "data" / "payload.bin") == payload_);
  // The copied executable must be runnable, while the data file must not gain the execute bit.
  EXPECT_EQ(access((target / "Racer.exe").c_str(), X_OK), 0);  // the game can be started
  EXPECT_NE(access((target / "data" / "payload.bin").c_str(), X_OK), 0);
  EXPECT_FALSE(fs::exists(target / "setup.exe"));  // only what the ini lists

  games::ProductInfo product = Product(0, kLocation);
  EXPECT_EQ(product.InstallFolder(), L"C:\\Games\\Racer\\");
  EXPECT_TRUE(product.IsInstalled());
  EXPECT_EQ(product.installpath, L"C:\\Games\\Racer\\");
}

TEST_F(DemoSetup, AnUninstallKeyLocationIsFoundByTheUninstallSearch) {
  SetupIni ini = GoodIni();
  // With the uninstall key type, the location is a key name under the Uninstall key of
  // HKEY_LOCAL_MACHINE. The setup also writes the ini's Name there as DisplayName.
  ini.location_type = demo_setup::kLocationUninstallKey;
  ini.location = L"{RACER-1}";
  ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", ini));
  ASSERT_EQ(RunSetup(), 0) << errors_;
  EXPECT_EQ(Product(1, L"{RACER-1}").InstallFolder(), L"C:\\Games\\Racer\\");
  EXPECT_EQ(foundation::ReadRegStringW(
                win::HKEY_LOCAL_MACHINE,
                L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{RACER-1}", L"DisplayName"),
            L"像素赛车");
}

TEST_F(DemoSetup, RunningItAgainInstallsOverThePreviousCopy) {
  // The first run makes the install. The second copies a changed, shorter payload over it and must
  // succeed and replace the file.
  ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", GoodIni()));
  ASSERT_EQ(RunSetup(), 0) << errors_;
  const std::string newer = test_support::RandomBytes(100, 9);
  WriteBytes(package_.host / "data" / "payload.bin", newer);
  ASSERT_EQ(RunSetup(), 0) << errors_;
  EXPECT_EQ(ReadBytes(*win::ToHostPath(L"C:\\Games\\Racer\\data\\payload.bin")), newer);
}

TEST_F(DemoSetup, AWrongIniFailsWithAMessageAndWritesNothing) {
  const struct {
    const char* what;
    std::function<void(SetupIni&)> change;
  } cases[] = {
      {"relative target", [](SetupIni& ini) { ini.target = L"Games\\Racer"; }},
      {"unmapped drive", [](SetupIni& ini) { ini.target = L"Q:\\Games\\Racer"; }},
      {"no target", [](SetupIni& ini) { ini.target.clear(); }},
      {"file above the package", [](SetupIni& ini) { ini.files.push_back(L"..\\outside.txt"); }},
      {"absolute file", [](SetupIni& ini) { ini.files.push_back(L"C:\\Downloads\\outside.txt"); }},
      {"rooted file", [](SetupIni& ini) { ini.files.push_back(L"\\Downloads\\outside.txt"); }},
      {"missing file", [](SetupIni& ini) { ini.files.push_back(L"missing.bin"); }},
      {"a folder as a file", [](SetupIni& ini) { ini.files.push_back(L"data"); }},
      {"no files", [](SetupIni& ini) { ini.files.clear(); }},
      {"two-part location", [](SetupIni& ini) { ini.location = L"HKEY_CURRENT_USER,SOFTWARE\\Racer"; }},
      {"unknown root", [](SetupIni& ini) { ini.location = L"HKCU,SOFTWARE\\Racer,Path"; }},
      {"read-only root", [](SetupIni& ini) { ini.location = L"HKEY_USERS,S-1\\Racer,Path"; }},
      {"unknown location type", [](SetupIni& ini) { ini.location_type = 2; }},
      {"uninstall key with a folder",
       [](SetupIni& ini) {
         ini.location_type = demo_setup::kLocationUninstallKey;
         ini.location = L"..\\Racer";
       }},
  };
  // Each case writes its ini over the last one and snapshots drive C just before running, so a
  // case is judged only on what its own run changed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupIni ini = GoodIni();
    c.change(ini);
    ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", ini));
    const std::set<fs::path> before = DriveC();
    EXPECT_EQ(RunSetup(), 1);
    // rfind at position 0 checks that the message starts with the program's prefix.
    EXPECT_EQ(errors_.rfind("setup: ", 0), 0u) << errors_;
    EXPECT_EQ(DriveC(), before);
    EXPECT_EQ(Product(0, kLocation).InstallFolder(), L"");
  }
}

// Without setup.ini it fails and names the file. With a good ini, an argument such as /S still
// makes it refuse before C:\Games is made.
TEST_F(DemoSetup, WithoutItsIniOrWithArgumentsItFails) {
  EXPECT_EQ(RunSetup(), 1);
  EXPECT_NE(errors_.find("setup.ini"), std::string::npos) << errors_;
  ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", GoodIni()));
  EXPECT_EQ(RunSetup({"/S"}), 1);
  EXPECT_FALSE(fs::exists(*win::ToHostPath(L"C:\\Games")));
}

// The setup leaves its uninstaller in the game folder: started there, it removes the install,
// the whole folder when the setup made it, else only what it copied.
TEST_F(DemoSetup, TheUninstallerRemovesWhatTheSetupInstalled) {
  const fs::path target = *win::ToHostPath(L"C:\\Games\\Racer");
  // The false round runs first and ends with the target removed entirely, so the true round's
  // create_directories builds the pre-existing folder from nothing.
  for (const bool folder_was_there : {false, true}) {
    SCOPED_TRACE(folder_was_there);
    if (folder_was_there) {
      fs::create_directories(target);
      test_support::WriteFile(target / "mine.txt", "the player's");
    }
    ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", GoodIni()));
    ASSERT_EQ(RunSetup(), 0) << errors_;
    ASSERT_EQ(access((target / "uninst.exe").c_str(), X_OK), 0);
    // Written after the install, so the uninstaller did not copy it. In the first round it goes
    // with the whole folder; in the second it stays.
    test_support::WriteFile(target / "game.log", "started");  // written by the game
    ASSERT_EQ(Product(0, kLocation).InstallFolder(), L"C:\\Games\\Racer\\");

    test_support::StartedProgram uninstaller(target / "uninst.exe", {}, target, root_.path() / "output");
    EXPECT_EQ(uninstaller.Wait(10s), 0) << uninstaller.Errors();
    EXPECT_EQ(Product(0, kLocation).InstallFolder(), L"");
    if (folder_was_there) {
      EXPECT_EQ(test_support::ReadFile(target / "mine.txt"), "the player's");
      EXPECT_TRUE(fs::exists(target / "game.log"));
      // The setup's own uninst.exe and uninst.ini are removed too, not only the files the ini
      // listed.
      for (const char* gone : {"Racer.exe", "data", "uninst.exe", "uninst.ini"}) EXPECT_FALSE(fs::exists(target / gone)) << gone;
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
  // Without its record it removes nothing and fails.
  fs::create_directories(target);
  fs::copy_file(PARVOLO_DEMO_SETUP, target / "uninst.exe");
  test_support::WriteFile(target / "mine.txt", "the player's");
  test_support::StartedProgram alone(target / "uninst.exe", {}, target, root_.path() / "output");
  // Started as uninst.exe, the same binary acts as the uninstaller and exits with 1 when its
  // record is missing.
  EXPECT_EQ(alone.Wait(10s), 1);
  EXPECT_NE(alone.Errors().find("uninst.ini is missing"), std::string::npos) << alone.Errors();
  EXPECT_TRUE(fs::exists(target / "mine.txt"));
}

TEST_F(DemoSetup, ALinkInTheTargetThatLeadsOutIsNotFollowed) {
  const fs::path target = *win::ToHostPath(L"C:\\Games\\Racer");
  const fs::path elsewhere = root_.path() / "elsewhere";
  fs::create_directories(target);
  fs::create_directories(elsewhere);
  // data inside the target links to a folder outside it, so copying data\payload.bin would land in
  // elsewhere. The setup must refuse, leave elsewhere empty and record nothing.
  fs::create_directory_symlink(elsewhere, target / "data");
  ASSERT_TRUE(demo_setup::WriteSetupIni(package_.host / "setup.ini", GoodIni()));
  EXPECT_EQ(RunSetup(), 1);
  EXPECT_NE(errors_.find("outside the target folder"), std::string::npos) << errors_;
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(Product(0, kLocation).InstallFolder(), L"");
}

}  // namespace
