// The installer layer against packages that wixl builds here: what a game package leaves
// (files in nested folders, registry values, a desktop entry), the messages a handler sees,
// and that refused, broken, cancelled or failing installations leave nothing behind.
#include "platform/msi/msi.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/msi/install_plan.h"
#include "platform/msi/package_tables.h"
#include "platform/win/paths.h"
#include "tests/installers/msi_packages.h"
#include "tests/support/registry_values.h"
#include "tests/support/script_files.h"

namespace {
namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TestFolder;

// Collects every message the installer sends to the handler, in order.
struct Seen {
  std::vector<std::pair<unsigned, std::wstring>> messages;
  int cancel_at_progress_report = -1;  // answer IDCANCEL to that report (0-based)
  // Counts the progress reports seen so far; Record compares it with cancel_at_progress_report
  // before incrementing, so 0 cancels the first report and -1 never matches.
  int reports = 0;
};

// The external handler. Progress messages starting "1: 2 " are the reports that advance the bar,
// and only those count toward a cancel. Every error is answered IDCANCEL and every other message
// IDOK.
int Record(void* context, unsigned type, const wchar_t* text) {
  auto* seen = static_cast<Seen*>(context);
  seen->messages.emplace_back(type, text);
  if (type == msi::INSTALLMESSAGE_PROGRESS && std::wstring(text).rfind(L"1: 2 ", 0) == 0 &&
      seen->reports++ == seen->cancel_at_progress_report)
    return msi::IDCANCEL;
  return type == msi::INSTALLMESSAGE_ERROR ? msi::IDCANCEL : msi::IDOK;
}

std::wstring PathValue(const std::string& id, const wchar_t* name = L"Path") {
  // The game id is widened one char at a time, which is enough for the ASCII digits used here;
  // tests compare the result with L"" to check that the value is absent.
  return foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\" + std::wstring(id.begin(), id.end()), name);
}

std::wstring ErrorsOf(const Seen& seen) {
  // Error messages are joined with no separator, only for substring checks.
  std::wstring text;
  for (const auto& [type, message] : seen.messages)
    if (type == msi::INSTALLMESSAGE_ERROR) text += message;
  return text;
}

class MsiInstall : public testing::Test {
 protected:
  // Installs the package of game `game_id`.
  unsigned Install(const fs::path& package, const std::wstring& target, Seen& seen, const wchar_t* game_id) {
    // The internal UI is switched off so that every message reaches Record.
    msi::MsiSetInternalUI(msi::INSTALLUILEVEL_NONE, nullptr);
    // All bits of the filter are set, so every message type is passed to Record with the caller's
    // Seen.
    msi::MsiSetExternalUIW(Record, 0xFFFFFFFF, &seen);
    // GAMEPATH is quoted so that a target with blanks, such as "Test Game", stays one value.
    const unsigned result = msi::MsiInstallGameProductW(win::ToWindowsPath(package).c_str(),
                                                        (L"GAMEPATH=\"" + target + L"\"").c_str(), game_id);
    // The handler is cleared before returning, because Seen is a local of the calling test and a
    // later call must not write into it.
    msi::MsiSetExternalUIW(nullptr, 0, nullptr);
    return result;
  }
  // A missing folder and an empty one both count as nothing left behind.
  static bool Empty(const fs::path& folder) { return !fs::exists(folder) || fs::is_empty(folder); }
  // The desktop folder is asked for by its Windows id and mapped to the host path where .desktop
  // entries are written.
  static fs::path Desktop() { return *win::ToHostPath(win::SHGetFolderPath(win::CSIDL_DESKTOPDIRECTORY)); }
};

TEST_F(MsiInstall, EmbeddedCabinetInstallsFilesRegistryAndShortcut) {
  TestFolder folder(L"msi_embedded");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30001", test_support::kEmbeddedMedia)));
  // The target ends in a backslash, and the recorded Path must equal it exactly, trailing
  // backslash included.
  const std::wstring target = folder.windows + L"\\Games\\Test Game\\";
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), target, seen, L"30001"), msi::ERROR_SUCCESS) << ErrorsOf(seen).size();
  const fs::path installed = *win::ToHostPath(target);
  EXPECT_EQ(ReadFile(installed / "game.exe"), "#!/bin/sh\necho game\n");
  EXPECT_EQ(ReadFile(installed / "data" / "levels" / "level1.dat").size(), 40000u);
  EXPECT_EQ(PathValue("30001"), target);
  // The product code ends in the game id; GameWxs builds it that way, as the codes of games 30050
  // and 30130 show.
  EXPECT_EQ(PathValue("30001", L"GUID"), L"{6A0B2C1D-0000-4000-8000-000000030001}");
  const std::string entry = ReadFile(Desktop() / "Test Game 30001.desktop");
  // The desktop entry runs the installed program by its quoted host path.
  EXPECT_NE(entry.find("Exec=\"" + (installed / "game.exe").string() + "\""), std::string::npos) << entry;
  // Nothing else is left in the game folder (no staging folder).
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(installed)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"data", "game.exe"}));

  // The messages: a reset of the bar, reports adding up to its total, action starts.
  long long total = -1, reported = 0;
  int action_starts = 0;
  for (const auto& [type, text] : seen.messages) {
    // A message "1: 0 2: N" resets the bar to a total of N, and "1: 2 2: N" adds N to it.
    // substr(8) skips the eight-character prefix, and stoll stops at the first non-digit, so "1: 2
    // 2: 40000 ..." adds 40000.
    if (type == msi::INSTALLMESSAGE_PROGRESS && text.rfind(L"1: 0 2: ", 0) == 0) total = std::stoll(text.substr(8));
    if (type == msi::INSTALLMESSAGE_PROGRESS && text.rfind(L"1: 2 2: ", 0) == 0) reported += std::stoll(text.substr(8));
    if (type == msi::INSTALLMESSAGE_ACTIONSTART) ++action_starts;
  }
  // The reports must add up to exactly the total announced at the reset, neither short nor over.
  EXPECT_EQ(reported, total);
  EXPECT_GE(action_starts, 3);
}

TEST_F(MsiInstall, ExternalCabinetBesideThePackage) {
  TestFolder folder(L"msi_external");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30002", test_support::kExternalMedia)));
  // The cabinet is built as a separate file next to game.msi, and the install must find it there.
  ASSERT_TRUE(test_support::BuildExternalCabinet(folder.host));
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30002"), msi::ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(folder.host / "G" / "data" / "levels" / "level1.dat").size(), 40000u);
}

struct RefusedCase {
  const char* label;
  test_support::WxsExtra extra;
  // A substring the error text must contain; for table names it is the ASCII name itself.
  const wchar_t* says;  // part of the error text
};

// A component that records a folder of the user's as game folder "Path", made by the install.
test_support::WxsExtra RegistryExtra(const std::string& root, const std::string& key) {
  // Four parts of a WxsExtra; the component goes in the second part, inside the game folder, and
  // its ref in the fourth. Its Path value names a folder of the user's, so the package would
  // record that folder as a game folder in whichever key it is given.
  return {"",
          R"(<Component Id="Record" Guid="{6A0B2C1D-6666-4000-8000-000000000001}">
               <RegistryValue Root=")" + root + R"(" Key=")" + key + R"(" Name="Path" Type="string" Value="C:\Users\me\Pictures\" KeyPath="yes"/>
               <RegistryValue Root=")" + root + R"(" Key=")" + key + R"(" Name="Created" Type="string" Value="1"/>
             </Component>)",
          "", R"(<ComponentRef Id="Record"/>)"};
}

// A component with a launcher on the desktop: its attributes as given.
test_support::WxsExtra LauncherExtra(const std::string& shortcut_attributes) {
  // The component's key path is under game 30010's key, so it belongs to the refused-case game;
  // ALauncherQuotesItsProgramAndEachArgument rewrites it to 30070.
  return {"",
          R"(<Component Id="Launch" Guid="{6A0B2C1D-8888-4000-8000-000000000001}">
               <Shortcut Id="Launcher" Directory="DesktopFolder" WorkingDirectory="GAMEPATH" )" + shortcut_attributes + R"(/>
               <RegistryValue Root="HKCU" Key="SOFTWARE\TesselClient\Games\30010" Name="Launcher" Type="string" Value="1" KeyPath="yes"/>
             </Component>)",
          "", R"(<ComponentRef Id="Launch"/>)"};
}

// Runs PackagesNeedingWhatIsNotCarriedOutAreRefusedWholly once for each RefusedCase listed in
// INSTANTIATE_TEST_SUITE_P below.
class MsiRefused : public MsiInstall, public testing::WithParamInterface<RefusedCase> {};

TEST_P(MsiRefused, PackagesNeedingWhatIsNotCarriedOutAreRefusedWholly) {
  const RefusedCase& c = GetParam();
  TestFolder folder(L"msi_refused");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30010", test_support::kEmbeddedMedia, c.extra)));
  Seen seen;
  // Every refusal fails the whole install with ERROR_INSTALL_FAILURE, not just the offending part.
  EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30010"), msi::ERROR_INSTALL_FAILURE);
  std::wstring errors = ErrorsOf(seen);
  const std::size_t at = errors.find(c.says);
  ASSERT_NE(at, std::wstring::npos) << foundation::WideToUtf8(errors);
  // A table the installer does not carry out is named in a text that is Chinese otherwise.
  if (std::all_of(c.says, c.says + std::wcslen(c.says), [](wchar_t ch) { return ch < 0x80; })) {
    errors.erase(at, std::wcslen(c.says));
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](wchar_t ch) { return std::iswalpha(ch) && ch < 0x80; }), 0)
        << foundation::WideToUtf8(errors);
  }
  // Nothing may be left: no files, no Path under this game or under the keys the registry cases
  // aim at (20004, 300100), and no desktop entry.
  EXPECT_TRUE(Empty(folder.host / "G"));
  EXPECT_EQ(PathValue("30010"), L"");
  EXPECT_EQ(PathValue("20004"), L"");
  EXPECT_EQ(PathValue("300100"), L"");
  EXPECT_FALSE(fs::exists(Desktop() / "Test Game 30010.desktop"));
}

TEST_F(MsiInstall, ThePackageWritesItsOwnKeysInAnyLetterCase) {
  TestFolder folder(L"msi_own_keys");
  // The package writes below its own game key, spelled in other letter case, and must still be
  // allowed.
  test_support::WxsExtra extra = RegistryExtra("HKCU", "software\\tesselclient\\GAMES\\30050\\Settings");
  // A second component writes the uninstall entry named by [ProductCode], which counts as the
  // product's own.
  extra.in_game_folder += R"(<Component Id="Entry" Guid="{6A0B2C1D-7777-4000-8000-000000000001}">
      <RegistryValue Root="HKCU" Key="Software\Microsoft\Windows\CurrentVersion\Uninstall\[ProductCode]" Name="DisplayName" Type="string" Value="Test Game" KeyPath="yes"/>
    </Component>)";
  extra.refs += R"(<ComponentRef Id="Entry"/>)";
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30050", test_support::kEmbeddedMedia, extra)));
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30050"), msi::ERROR_SUCCESS);
  EXPECT_EQ(PathValue("30050"), folder.windows + L"\\G\\");
  EXPECT_EQ(PathValue("30050\\Settings", L"Created"), L"1");
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER,
                                       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                       L"{6A0B2C1D-0000-4000-8000-000000030050}",
                                       L"DisplayName"),
            L"Test Game");
  // Without a game, the same package may not write the per-game key.
  TestFolder again(L"msi_no_game");
  ASSERT_TRUE(test_support::BuildMsi(again.host, "game", test_support::GameWxs("30051", test_support::kEmbeddedMedia)));
  Seen refused;
  // Set directly because Install always passes a game id, and this call must run without one.
  msi::MsiSetExternalUIW(Record, 0xFFFFFFFF, &refused);
  // Without a game id the default package's own per-game key is not its own, so the install is
  // refused.
  EXPECT_EQ(msi::MsiInstallProductW(win::ToWindowsPath(again.Host("game.msi")).c_str(), L"GAMEPATH=C:\\msi_no_game\\G"),
            msi::ERROR_INSTALL_FAILURE);
  msi::MsiSetExternalUIW(nullptr, 0, nullptr);
  EXPECT_NE(ErrorsOf(refused).find(L"不属于本游戏"), std::wstring::npos);
  EXPECT_EQ(PathValue("30051"), L"");
  EXPECT_TRUE(Empty(again.host / "G"));
}

// A component writing the product's settings key, named by its properties and written out.
test_support::WxsExtra SettingsKeyExtra() {
  // The first value's key is built from the [Manufacturer] and [ProductName] properties; the
  // second spells the same key out in other letter case. With the package defaults "Tests" and
  // "Test Game", both resolve to Software\Tests\Test Game.
  return {"",
          R"(<Component Id="Settings" Guid="{6A0B2C1D-9999-4000-8000-000000000001}">
               <RegistryValue Root="HKCU" Key="Software\[Manufacturer]\[ProductName]" Name="Volume" Type="integer" Value="7" KeyPath="yes"/>
               <RegistryValue Root="HKCU" Key="SOFTWARE\tests\TEST GAME\Controls" Name="Jump" Type="string" Value="Space"/>
             </Component>)",
          "", R"(<ComponentRef Id="Settings"/>)"};
}

// Replaces only the first match; with no match the text comes back unchanged, so a misspelt
// pattern leaves the package as built.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(MsiInstall, TheProductsOwnSettingsKeyIsWrittenAndTakenBack) {
  TestFolder folder(L"msi_vendor_key");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30100", test_support::kEmbeddedMedia, SettingsKeyExtra())));
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30100"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(seen));
  win::HKEY key = nullptr;
  // The key is opened in its canonical spelling, though the package wrote it as
  // SOFTWARE\tests\TEST GAME, so the registry's lookup is case-insensitive here.
  ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Tests\\Test Game", 0, win::KEY_READ, &key),
            win::ERROR_SUCCESS);
  win::DWORD volume = 0;
  win::DWORD size = sizeof volume;
  // Volume is an integer value, read raw into a DWORD.
  EXPECT_EQ(win::RegQueryValueExW(key, L"Volume", nullptr, nullptr, reinterpret_cast<win::BYTE*>(&volume), &size),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  EXPECT_EQ(volume, 7u);
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"Software\\Tests\\Test Game\\Controls", L"Jump"), L"Space");
  ASSERT_EQ(msi::MsiConfigureProductW(L"{6A0B2C1D-0000-4000-8000-000000030100}", msi::INSTALLLEVEL_DEFAULT,
                                      msi::INSTALLSTATE_ABSENT),
            msi::ERROR_SUCCESS);
  // Removing the product takes back the settings values it wrote.
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"Software\\Tests\\Test Game\\Controls", L"Jump"), L"");
}

// A package whose maker is a name the system or the client holds gets no settings key.
TEST_F(MsiInstall, APackageNamedAfterAReservedVendorKeyIsRefused) {
  // Each maker and name pair resolves Software\maker\name onto a key that the system or the client
  // holds.
  for (const auto& [maker, name] : {std::pair<std::string, std::string>{"Microsoft", "Windows"},
                                    {"Classes", "CLSID"},
                                    {"TesselClient", "Games"}}) {
    TestFolder folder(L"msi_reserved_vendor");
    std::string wxs = test_support::GameWxs("30101", test_support::kEmbeddedMedia, SettingsKeyExtra());
    // The product name and maker are swapped in, so [Manufacturer]\[ProductName] resolves to the
    // reserved key.
    wxs = Replaced(wxs, R"(Name="Test Game" Language)", "Name=\"" + name + "\" Language");
    wxs = Replaced(wxs, R"(Manufacturer="Tests")", "Manufacturer=\"" + maker + "\"");
    // The spelled-out value is redirected to a Run subkey below the resolved key, so the refusal
    // must cover subkeys too.
    wxs = Replaced(wxs, R"(Key="SOFTWARE\tests\TEST GAME\Controls")", R"(Key="Software\[Manufacturer]\[ProductName]\Run")");
    ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", wxs));
    Seen seen;
    EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30101"), msi::ERROR_INSTALL_FAILURE)
        << maker;
    EXPECT_NE(ErrorsOf(seen).find(L"不属于本游戏"), std::wstring::npos) << maker;
    EXPECT_TRUE(Empty(folder.host / "G")) << maker;
    // Nothing may be written below the reserved key.
    EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER,
                                         foundation::Utf8ToWide("Software\\" + maker + "\\" + name + "\\Run"), L"Jump"),
              L"")
        << maker;
  }
}

// A second game's package that takes the product code of a game installed before is refused:
// installing it would take over the first game's record, and its removal the first game's files.
TEST_F(MsiInstall, AProductCodeAnotherGameHoldsIsRefused) {
  TestFolder folder(L"msi_taken_code");
  // The first game's product code; the second package takes it by having its own code replaced.
  const std::string code = "{6A0B2C1D-0000-4000-8000-000000030110}";
  ASSERT_TRUE(test_support::BuildMsi(folder.host / "first", "game", test_support::GameWxs("30110", test_support::kEmbeddedMedia)));
  ASSERT_TRUE(test_support::BuildMsi(
      folder.host / "second", "game",
      Replaced(test_support::GameWxs("30111", test_support::kEmbeddedMedia),
               "{6A0B2C1D-0000-4000-8000-000000030111}", code)));
  Seen seen;
  ASSERT_EQ(Install(folder.host / "first" / "game.msi", folder.windows + L"\\A\\", seen, L"30110"), msi::ERROR_SUCCESS);
  // The first install records the code for game 30110.
  EXPECT_EQ(msi::InstalledProductOfGame(L"30110"), foundation::Utf8ToWide(code));
  Seen refused;
  EXPECT_EQ(Install(folder.host / "second" / "game.msi", folder.windows + L"\\B\\", refused, L"30111"),
            msi::ERROR_INSTALL_FAILURE);
  EXPECT_NE(ErrorsOf(refused).find(L"已属于另一个已安装的产品"), std::wstring::npos);
  EXPECT_TRUE(Empty(folder.host / "B"));
  EXPECT_EQ(msi::InstalledProductOfGame(L"30111"), L"");
  // The refusal leaves the first game's record as it was.
  EXPECT_EQ(msi::InstalledProductOfGame(L"30110"), foundation::Utf8ToWide(code));
  // The same game installs its own package again.
  Seen again;
  EXPECT_EQ(Install(folder.host / "first" / "game.msi", folder.windows + L"\\A\\", again, L"30110"), msi::ERROR_SUCCESS);
  EXPECT_EQ(msi::InstalledProductOfGame(L"30110"), foundation::Utf8ToWide(code));
}

// Reads the installer's own records, which are kept under Installer below the client's key.
std::wstring InstallerRecord(const std::wstring& key, const wchar_t* name) {
  return foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Installer\\" + key, name);
}

// A second game's package that names the first game's maker and product (in other letter case)
// or its desktop shortcut is refused before it writes anything; the first game's uninstall
// gives the settings key up.
TEST_F(MsiInstall, AnotherGamesSettingsKeyOrShortcutIsRefused) {
  TestFolder folder(L"msi_claims");
  const std::wstring first_code = L"{6A0B2C1D-0000-4000-8000-000000030120}";
  ASSERT_TRUE(test_support::BuildMsi(folder.host / "first", "game",
                                     test_support::GameWxs("30120", test_support::kEmbeddedMedia, SettingsKeyExtra())));
  std::string vendor = test_support::GameWxs("30121", test_support::kEmbeddedMedia, SettingsKeyExtra());
  // The same maker and product in other letter case, with Volume 1 in place of 7, so an overwrite
  // would show.
  vendor = Replaced(vendor, R"(Name="Test Game" Language)", R"(Name="test GAME" Language)");
  vendor = Replaced(vendor, R"(Manufacturer="Tests")", R"(Manufacturer="TESTS")");
  vendor = Replaced(vendor, R"(Value="7")", R"(Value="1")");
  ASSERT_TRUE(test_support::BuildMsi(folder.host / "vendor", "game", vendor));
  ASSERT_TRUE(test_support::BuildMsi(
      folder.host / "shortcut", "game",
      Replaced(test_support::GameWxs("30122", test_support::kEmbeddedMedia), "Test Game 30122", "Test Game 30120")));
  Seen seen;
  ASSERT_EQ(Install(folder.host / "first" / "game.msi", folder.windows + L"\\A\\", seen, L"30120"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(seen));
  const fs::path shortcut = Desktop() / "Test Game 30120.desktop";
  const std::string first_entry = ReadFile(shortcut);
  ASSERT_NE(first_entry.find((folder.host / "A" / "game.exe").string()), std::string::npos) << first_entry;
  // Returns 0 when the settings key cannot be opened, otherwise the Volume value.
  const auto volume = [] {
    win::DWORD value = 0;
    win::DWORD size = sizeof value;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, L"Software\\Tests\\Test Game", 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS)
      return 0u;
    win::RegQueryValueExW(key, L"Volume", nullptr, nullptr, reinterpret_cast<win::BYTE*>(&value), &size);
    win::RegCloseKey(key);
    return static_cast<unsigned>(value);
  };
  ASSERT_EQ(volume(), 7u);

  // The owner as recorded, and for keys written before owners were recorded, as its values tell.
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded);
    // The second pass deletes the VendorKeys records, so the refusal cannot rest on a recorded
    // owner.
    if (!recorded) win::RegDeleteTreeW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Installer\\VendorKeys");
    for (const auto& [package, game, says] :
         {std::tuple<const char*, const wchar_t*, const wchar_t*>{"vendor", L"30121", L"不属于本游戏的注册表项 HKCU\\Software\\TESTS\\test GAME"},
          {"shortcut", L"30122", L"Test Game 30120"}}) {
      Seen refused;
      EXPECT_EQ(Install(folder.host / package / "game.msi", folder.windows + L"\\B\\", refused, game),
                msi::ERROR_INSTALL_FAILURE) << package;
      const std::wstring errors = ErrorsOf(refused);
      EXPECT_NE(errors.find(says), std::wstring::npos) << foundation::WideToUtf8(errors);
      // The error text names the game that holds the key or entry.
      EXPECT_NE(errors.find(L"游戏 30120"), std::wstring::npos) << foundation::WideToUtf8(errors);
      EXPECT_TRUE(Empty(folder.host / "B")) << package;
      EXPECT_EQ(PathValue(foundation::WideToUtf8(game)), L"") << package;
      EXPECT_EQ(msi::InstalledProductOfGame(game), L"") << package;
    }
    EXPECT_EQ(volume(), 7u);
    // The first game's settings value and desktop entry are unchanged after both refusals.
    EXPECT_EQ(ReadFile(shortcut), first_entry);
  }

  // Removed, the first game gives up its settings key and its product-code record.
  ASSERT_EQ(msi::MsiConfigureProductW(first_code.c_str(), msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
            msi::ERROR_SUCCESS);
  // Removal drops the first game's product-code record and its desktop entry.
  EXPECT_EQ(InstallerRecord(L"GameProducts\\30120", L"ProductCode"), L"");
  EXPECT_FALSE(fs::exists(shortcut));
  Seen second;
  // With the first game gone, the vendor package now installs into that settings key and
  // overwrites Volume with 1.
  ASSERT_EQ(Install(folder.host / "vendor" / "game.msi", folder.windows + L"\\B\\", second, L"30121"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(second));
  EXPECT_EQ(volume(), 1u);
  // The owner record's key path is stored in lower case, so every letter-case spelling of the
  // settings key maps to one record.
  EXPECT_EQ(InstallerRecord(L"VendorKeys\\software\\tests\\test game", L"Game"), L"30121");
}

// An uninstall entry that another program wrote (a game's folder may be found by it) is not
// the package's; values that a game keeps in its settings key do not make the key anyone's.
TEST_F(MsiInstall, AnUninstallEntryOfAnotherProgramIsRefused) {
  TestFolder folder(L"msi_entry_taken");
  test_support::WxsExtra extra = SettingsKeyExtra();
  extra.in_game_folder += R"(<Component Id="Entry" Guid="{6A0B2C1D-7777-4000-8000-000000000001}">
      <RegistryValue Root="HKCU" Key="Software\Microsoft\Windows\CurrentVersion\Uninstall\[ProductCode]" Name="InstallLocation" Type="string" Value="[GAMEPATH]" KeyPath="yes"/>
    </Component>)";
  extra.refs += R"(<ComponentRef Id="Entry"/>)";
  std::string wxs = test_support::GameWxs("30124", test_support::kEmbeddedMedia, extra);
  // The new maker makes this package's settings key Software\Entry Tests\Test Game, the key seeded
  // with a Saved value below.
  wxs = Replaced(wxs, R"(Manufacturer="Tests")", R"(Manufacturer="Entry Tests")");
  wxs = Replaced(wxs, R"(Key="SOFTWARE\tests\TEST GAME\Controls")", R"(Key="Software\Entry Tests\Test Game\Controls")");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", wxs));
  const std::wstring entry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6A0B2C1D-0000-4000-8000-000000030124}";
  // The uninstall entry this package would write already exists with another program's
  // InstallLocation.
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, entry, L"InstallLocation", L"C:\\Other\\");
  // A value already in the settings key, which by itself does not make the key another's.
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"Software\\Entry Tests\\Test Game\\Saved", L"Level", L"3");
  Seen seen;
  EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30124"), msi::ERROR_INSTALL_FAILURE);
  EXPECT_NE(ErrorsOf(seen).find(L"不属于本游戏的注册表项"), std::wstring::npos) << foundation::WideToUtf8(ErrorsOf(seen));
  // The refused install leaves the other program's entry untouched.
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, entry, L"InstallLocation"), L"C:\\Other\\");
  EXPECT_TRUE(Empty(folder.host / "G"));
  // Without the other program's entry it installs, into the settings key the game's values are in.
  win::RegDeleteTreeW(win::HKEY_CURRENT_USER, entry.c_str());
  Seen again;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", again, L"30124"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(again));
  // Once the foreign entry is deleted, the install writes the entry, and the seeded Level value
  // stays.
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, entry, L"InstallLocation"), folder.windows + L"\\G\\");
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"Software\\Entry Tests\\Test Game\\Saved", L"Level"), L"3");
  // Installed again by its own game, over its own values.
  Seen own;
  EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", own, L"30124"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(own));
}

// A desktop file that no installation wrote is not replaced either.
TEST_F(MsiInstall, ADesktopFileOfNoInstallationIsNotReplaced) {
  TestFolder folder(L"msi_own_file");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30123", test_support::kEmbeddedMedia)));
  // A desktop file with the name the package's entry would use, written by no installation.
  test_support::WriteFile(Desktop() / "Test Game 30123.desktop", "the player's own");
  Seen seen;
  EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30123"), msi::ERROR_INSTALL_FAILURE);
  EXPECT_NE(ErrorsOf(seen).find(L"Test Game 30123"), std::wstring::npos);
  EXPECT_EQ(ReadFile(Desktop() / "Test Game 30123.desktop"), "the player's own");
  EXPECT_TRUE(Empty(folder.host / "G"));
  // Removed so that a later run of the test starts with no such file.
  fs::remove(Desktop() / "Test Game 30123.desktop");
}

// A game that an earlier version installed is found by its product, removed, and installed again.
TEST_F(MsiInstall, AnEarlierVersionsInstallIsTakenUpOnceAndRemovable) {
  TestFolder folder(L"msi_earlier");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30130", test_support::kEmbeddedMedia)));
  const std::wstring code = L"{6A0B2C1D-0000-4000-8000-000000030130}";
  const std::wstring target = folder.windows + L"\\G\\";
  const fs::path installed = folder.host / "G";
  // Checks that every trace of the earlier install is gone: files, desktop entry, Path, and both
  // installer records.
  const auto removed_whole = [&] {
    EXPECT_FALSE(fs::exists(installed / "game.exe"));
    EXPECT_FALSE(fs::exists(Desktop() / "Test Game 30130.desktop"));
    EXPECT_EQ(PathValue("30130"), L"");
    EXPECT_EQ(InstallerRecord(L"Products\\" + code, L"Root"), L"");
    EXPECT_EQ(InstallerRecord(L"GameProducts\\30130", L"ProductCode"), L"");
  };

  // Another game's key naming the same product and folder does not make it that game's.
  test_support::WriteEarlierMsiInstall(installed, target, "30130", code, Desktop());
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\30131", L"GUID", code);
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\30131", L"Path", target);
  // Game 30131's key names the same product and folder, but that does not make the install game
  // 30131's.
  EXPECT_EQ(msi::InstalledProductOfGame(L"30131"), L"");
  EXPECT_EQ(InstallerRecord(L"Products\\" + code, L"Game"), L"");

  // Uninstalled as it stands.
  ASSERT_EQ(msi::InstalledProductOfGame(L"30130"), code);
  EXPECT_EQ(InstallerRecord(L"Products\\" + code, L"Game"), L"30130");
  ASSERT_EQ(msi::MsiConfigureProductW(code.c_str(), msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
            msi::ERROR_SUCCESS);
  removed_whole();

  // Installed again over it, then uninstalled.
  test_support::WriteEarlierMsiInstall(installed, target, "30130", code, Desktop());
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), target, seen, L"30130"), msi::ERROR_SUCCESS)
      << foundation::WideToUtf8(ErrorsOf(seen));
  ASSERT_EQ(msi::InstalledProductOfGame(L"30130"), code);
  EXPECT_NE(ReadFile(Desktop() / "Test Game 30130.desktop").find("Exec="), std::string::npos);
  ASSERT_EQ(msi::MsiConfigureProductW(code.c_str(), msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
            msi::ERROR_SUCCESS);
  removed_whole();
}

TEST_F(MsiInstall, ALauncherQuotesItsProgramAndEachArgument) {
  TestFolder folder(L"msi_launcher");
  test_support::WxsExtra extra = LauncherExtra(
      R"(Name="Launch 30070" Target="[#GameExe]" Arguments="-level &quot;two words&quot; C:\saves `id` 100% ;rm")");
  // Moves the launcher's key from game 30010's to this game's, so it counts as the package's own.
  extra.in_game_folder = std::regex_replace(extra.in_game_folder, std::regex("30010"), "30070");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30070", test_support::kEmbeddedMedia, extra)));
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30070"), msi::ERROR_SUCCESS);
  const std::string entry = ReadFile(Desktop() / "Launch 30070.desktop");
  const std::string program = (folder.host / "G" / "game.exe").string();
  // Program and arguments are each quoted. One backslash becomes four, a backtick gets two
  // backslashes before it, % becomes %%, and "two words" stays one argument.
  EXPECT_NE(entry.find("\nExec=\"" + program + R"(" "-level" "two words" "C:\\\\saves" "\\`id\\`" "100%%" ";rm")" + "\n"),
            std::string::npos)
      << entry;
  // The working directory is the game folder as a host path.
  EXPECT_NE(entry.find("\nPath=" + (folder.host / "G").string()), std::string::npos) << entry;
  // Both desktop entries are removed so that later runs start without them.
  fs::remove(Desktop() / "Launch 30070.desktop");
  fs::remove(Desktop() / "Test Game 30070.desktop");
}

TEST_F(MsiInstall, ARemovalTakesTheRecordedInstallationAndNothingElse) {
  TestFolder folder(L"msi_removal");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30080", test_support::kEmbeddedMedia)));
  Seen seen;
  ASSERT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30080"), msi::ERROR_SUCCESS);
  // A file the player added inside the game folder after the install.
  test_support::WriteFile(folder.host / "G" / "data" / "mine.txt", "the player's");
  const std::wstring product = L"{6A0B2C1D-0000-4000-8000-000000030080}";
  // Only INSTALLSTATE_ABSENT is carried out; state 3 is refused without changes.
  EXPECT_EQ(msi::MsiConfigureProductW(product.c_str(), msi::INSTALLLEVEL_DEFAULT, 3), msi::ERROR_CALL_NOT_IMPLEMENTED);
  ASSERT_EQ(msi::MsiConfigureProductW(product.c_str(), msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
            msi::ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(folder.host / "G" / "game.exe"));
  // data/levels goes, but data stays because it still holds mine.txt.
  EXPECT_FALSE(fs::exists(folder.host / "G" / "data" / "levels"));
  EXPECT_EQ(ReadFile(folder.host / "G" / "data" / "mine.txt"), "the player's");
  EXPECT_FALSE(fs::exists(Desktop() / "Test Game 30080.desktop"));
  EXPECT_EQ(PathValue("30080"), L"");
  EXPECT_EQ(PathValue("30080", L"GUID"), L"");
  // The package file itself is not removed.
  EXPECT_TRUE(fs::exists(folder.Host("game.msi")));
  // Once removed, or never installed, a product is unknown.
  for (const wchar_t* code : {product.c_str(), L"{NEVER}", L"", L"..\\Games"})
    EXPECT_EQ(msi::MsiConfigureProductW(code, msi::INSTALLLEVEL_DEFAULT, msi::INSTALLSTATE_ABSENT),
              msi::ERROR_UNKNOWN_PRODUCT);
}

// Only root 1 counts. Keys are compared without regard to case, doubled or leading backslashes,
// and the product code's letter case, and they match on whole path elements: 300600 and 3006 do
// not match game 30060.
TEST(MsiOwnKeys, OnlyTheGamesKeyAndTheProductsEntryBelowTheCurrentUser) {
  const auto own = msi::OwnRegistryKeys(L"30060", L"{ABC}");
  const struct {
    int root;
    const wchar_t* key;
    bool own;
  } cases[] = {
      {1, L"SOFTWARE\\TesselClient\\Games\\30060", true},
      {1, L"\\software\\\\tesselclient\\games\\30060\\a\\b", true},
      {1, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{abc}", true},
      {1, L"SOFTWARE\\TesselClient\\Games\\300600", false},
      {1, L"SOFTWARE\\TesselClient\\Games\\3006", false},
      {1, L"SOFTWARE\\TesselClient\\Games", false},
      {1, L"SOFTWARE\\TesselClient\\Games\\20004", false},
      {1, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ABCD}", false},
      {1, L"", false},
      {2, L"SOFTWARE\\TesselClient\\Games\\30060", false},
      {0, L"SOFTWARE\\TesselClient\\Games\\30060", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(msi::IsOwnRegistryKey(c.root, c.key, own), c.own) << c.root << " " << foundation::WideToUtf8(c.key);
  // Names that are not plain give no key at all.
  EXPECT_TRUE(msi::OwnRegistryKeys(L"..\\20004", L"").empty());
  EXPECT_TRUE(msi::OwnRegistryKeys(L"", L"a\\b").empty());
}

// The settings key is Software\maker\name and the keys below it, under root 1 only. Reserved
// makers and names that hold a backslash, "..", nothing, a blank or a control character give no
// key.
TEST(MsiOwnKeys, TheProductsSettingsKeyIsNamedByItsMakerAndName) {
  const struct {
    const wchar_t* maker;
    const wchar_t* name;
    int root;
    const wchar_t* key;
    bool own;
  } cases[] = {
      {L"Tests", L"Test Game", 1, L"Software\\Tests\\Test Game", true},
      {L"Tests", L"Test Game", 1, L"SOFTWARE\\tests\\TEST GAME\\Options\\Keys", true},
      {L"Tests", L"Test Game", 1, L"Software\\Tests", false},
      {L"Tests", L"Test Game", 1, L"Software\\Tests\\Test Game 2", false},
      {L"Tests", L"Test Game", 1, L"Software\\Other\\Test Game", false},
      {L"Tests", L"Test Game", 2, L"Software\\Tests\\Test Game", false},
      {L"Tests", L"Test Game", 0, L"Software\\Tests\\Test Game", false},
      {L"Microsoft", L"Windows", 1, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {L"MICROSOFT", L"Windows", 1, L"Software\\Microsoft\\Windows", false},
      {L"Classes", L"CLSID", 1, L"Software\\Classes\\CLSID", false},
      {L"Policies", L"Microsoft", 1, L"Software\\Policies\\Microsoft", false},
      {L"Wow6432Node", L"Tests", 1, L"Software\\Wow6432Node\\Tests", false},
      {L"TesselClient", L"Games", 1, L"Software\\TesselClient\\Games\\20004", false},
      {L"Brenta", L"Parvolo", 1, L"Software\\Brenta\\Parvolo", false},
      {L"Tests\\Test Game", L"..", 1, L"Software\\Tests\\Test Game", false},
      {L"Tests", L"Game\\..\\..\\Microsoft", 1, L"Software\\Tests\\Game", false},
      {L"", L"Test Game", 1, L"Software\\Test Game", false},
      {L" ", L"Test Game", 1, L"Software\\ \\Test Game", false},
      {L"Tests", L"Test\nGame", 1, L"Software\\Tests\\Test\nGame", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(msi::IsOwnRegistryKey(c.root, c.key, msi::OwnRegistryKeys(L"30060", L"{ABC}", c.maker, c.name)), c.own)
        << foundation::WideToUtf8(c.maker) << " / " << foundation::WideToUtf8(c.name) << ": "
        << foundation::WideToUtf8(c.key);
}

// Each case is named by its label. The CustomAction case uses the first WxsExtra part, outside any
// component, and the files case uses the third, a folder beside the game folder.
INSTANTIATE_TEST_SUITE_P(
    Msi, MsiRefused,
    testing::Values(
        RefusedCase{"CustomAction",
                    {R"(<CustomAction Id="Run" FileKey="GameExe" ExeCommand="/x" Return="ignore"/>
                        <InstallExecuteSequence><Custom Action="Run" After="InstallFiles"/></InstallExecuteSequence>)",
                     "", "", ""},
                    L"CustomAction"},
        RefusedCase{"Service",
                    {"",
                     R"(<Component Id="Svc" Guid="{6A0B2C1D-4444-4000-8000-000000000001}">
                          <File Id="SvcExe" Name="svc.exe" Source="src/game.exe" KeyPath="yes"/>
                          <ServiceInstall Id="S" Name="TestSvc" Type="ownProcess" Start="auto" ErrorControl="normal"/>
                        </Component>)",
                     "", R"(<ComponentRef Id="Svc"/>)"},
                    L"ServiceInstall"},
        RefusedCase{"FilesOutsideTheGameFolder",
                    {"", "",
                     R"(<Directory Id="Elsewhere" Name="Elsewhere">
                          <Component Id="Out" Guid="{6A0B2C1D-5555-4000-8000-000000000001}">
                            <File Id="OutFile" Name="out.txt" Source="src/game.exe" KeyPath="yes"/>
                          </Component></Directory>)",
                     R"(<ComponentRef Id="Out"/>)"},
                    L"安装目录以外"},
        RefusedCase{"AnotherGamesRecord", RegistryExtra("HKCU", "SOFTWARE\\TesselClient\\Games\\20004"), L"不属于本游戏"},
        RefusedCase{"AKeyNamedLikeTheGamesWithMore", RegistryExtra("HKCU", "SOFTWARE\\TesselClient\\Games\\300100"),
                    L"不属于本游戏"},
        RefusedCase{"TheGamesList", RegistryExtra("HKCU", "SOFTWARE\\TesselClient\\Games"), L"不属于本游戏"},
        RefusedCase{"TheGamesKeyOfTheMachine", RegistryExtra("HKLM", "SOFTWARE\\TesselClient\\Games\\30010"),
                    L"不属于本游戏"},
        RefusedCase{"ALauncherNameWithALineBreak", LauncherExtra(R"(Name="Game&#10;Exec=sh" Target="[#GameExe]")"),
                    L"控制字符"},
        RefusedCase{"ALauncherArgumentWithALineBreak",
                    LauncherExtra(R"(Name="Game" Target="[#GameExe]" Arguments="-a&#10;Exec=/bin/sh")"), L"控制字符"},
        RefusedCase{"ALauncherOfAProgramOutsideTheGame", LauncherExtra(R"(Name="Shell" Target="/bin/sh")"),
                    L"指向安装目录以外"},
        RefusedCase{"ALauncherThatClimbsOutOfTheGame",
                    LauncherExtra(R"(Name="Shell" Target="[GAMEPATH]..\..\bin\sh")"), L"指向安装目录以外"},
        RefusedCase{"AStartupEntry", RegistryExtra("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                    L"不属于本游戏"},
        RefusedCase{"AnotherVendorsProductKey", RegistryExtra("HKCU", "Software\\Other Maker\\Other Game"),
                    L"不属于本游戏"},
        RefusedCase{"AnotherProductOfItsVendor", RegistryExtra("HKCU", "Software\\Tests\\Test Game 2"),
                    L"不属于本游戏"},
        RefusedCase{"ItsVendorsWholeKey", RegistryExtra("HKCU", "Software\\Tests"), L"不属于本游戏"},
        RefusedCase{"ItsProductKeyOfTheMachine", RegistryExtra("HKLM", "Software\\Tests\\Test Game"),
                    L"不属于本游戏"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST_F(MsiInstall, BrokenOrMissingPackagesFailWithTheirNumbers) {
  TestFolder folder(L"msi_broken");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30020", test_support::kEmbeddedMedia)));
  // Two broken copies of a valid package: its first third, and a file that is not a package at
  // all.
  const std::string bytes = ReadFile(folder.Host("game.msi"));
  test_support::WriteFile(folder.Host("cut.msi"), bytes.substr(0, bytes.size() / 3));
  test_support::WriteFile(folder.Host("text.msi"), "not a package");
  Seen seen;
  // A missing file and a non-package each fail with their own code; a truncated package must fail
  // with some code other than success.
  EXPECT_EQ(Install(folder.Host("missing.msi"), folder.windows + L"\\G\\", seen, L"30020"), msi::ERROR_INSTALL_PACKAGE_OPEN_FAILED);
  EXPECT_EQ(Install(folder.Host("text.msi"), folder.windows + L"\\G\\", seen, L"30020"), msi::ERROR_INSTALL_PACKAGE_INVALID);
  EXPECT_NE(Install(folder.Host("cut.msi"), folder.windows + L"\\G\\", seen, L"30020"), msi::ERROR_SUCCESS);
  EXPECT_TRUE(Empty(folder.host / "G"));
  EXPECT_EQ(PathValue("30020"), L"");
  // A missing external cabinet.
  TestFolder external(L"msi_nocab");
  // The package expects its cabinet beside it, but none is built.
  ASSERT_TRUE(test_support::BuildMsi(external.host, "game", test_support::GameWxs("30021", test_support::kExternalMedia)));
  Seen nocab;
  EXPECT_EQ(Install(external.Host("game.msi"), external.windows + L"\\G\\", nocab, L"30021"), msi::ERROR_INSTALL_FAILURE);
  // The error names the missing cabinet file.
  EXPECT_NE(ErrorsOf(nocab).find(L"game.cab"), std::wstring::npos);
  EXPECT_TRUE(Empty(external.host / "G"));
}

// The GLib warnings and errors logged while one lives (the package library reports through GLib).
class GLibMessages {
 public:
  // Replaces the default GLib log handler for this object's lifetime; the destructor puts the
  // previous one back.
  GLibMessages() { previous_ = g_log_set_default_handler(&GLibMessages::Keep, this); }
  ~GLibMessages() { g_log_set_default_handler(previous_, nullptr); }
  std::vector<std::string> texts;

 private:
  static void Keep(const gchar*, GLogLevelFlags level, const gchar* text, gpointer self) {
    // Only warnings, criticals and errors are kept; every other level is dropped.
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) return;
    static_cast<GLibMessages*>(self)->texts.emplace_back(text == nullptr ? "" : text);
  }
  GLogFunc previous_;
};

TEST_F(MsiInstall, TablesThePackageLacksAreSkippedWithoutWarnings) {
  TestFolder folder(L"msi_lacking");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30090", test_support::kEmbeddedMedia)));
  GLibMessages messages;
  std::string error;
  const auto tables = msi::PackageTables::Open(folder.Host("game.msi").string(), error);
  ASSERT_NE(tables, nullptr) << error;
  EXPECT_TRUE(tables->HasRows("File"));
  // The package has two File rows, game.exe and level1.dat.
  EXPECT_EQ(tables->Rows("File", {"File", "FileName"}).value_or(std::vector<msi::Row>{}).size(), 2u);
  EXPECT_FALSE(tables->HasRows("MoveFile"));
  // A table the package lacks yields no rows and no value, and neither check may log a GLib
  // warning.
  EXPECT_FALSE(tables->Rows("MoveFile", {"FileKey"}).has_value());
  Seen seen;
  EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30090"), msi::ERROR_SUCCESS);
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST_F(MsiInstall, ACancelTakesEverythingBack) {
  TestFolder folder(L"msi_cancel");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30030", test_support::kEmbeddedMedia)));
  // Cancels at each of the first four progress reports, so the rollback runs after one, two, three
  // and four steps.
  for (int at = 0; at < 4; ++at) {
    Seen seen;
    seen.cancel_at_progress_report = at;  // after a file, after a registry value, ...
    EXPECT_EQ(Install(folder.Host("game.msi"), folder.windows + L"\\G\\", seen, L"30030"), msi::ERROR_INSTALL_USEREXIT) << at;
    EXPECT_TRUE(Empty(folder.host / "G")) << at;
    EXPECT_EQ(PathValue("30030"), L"") << at;
    EXPECT_EQ(PathValue("30030", L"GUID"), L"") << at;
  }
}

TEST_F(MsiInstall, AFullDiskLeavesNothing) {
  TestFolder folder(L"msi_full");
  ASSERT_TRUE(test_support::BuildMsi(folder.host, "game", test_support::GameWxs("30040", test_support::kEmbeddedMedia)));
  const std::wstring package = win::ToWindowsPath(folder.Host("game.msi"));
  const std::wstring target = folder.windows + L"\\G\\";
  // Forked so that the file-size limit applies only to the child's install.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ is ignored, so an over-limit write fails with an error instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    // 20000 bytes is below level1.dat's 40000, so writing it fails.
    const rlimit limit{20000, 20000};  // smaller than level1.dat
    setrlimit(RLIMIT_FSIZE, &limit);
    // An exit status carries only 8 bits, so the result is masked, and the expected code is masked
    // the same way.
    _exit(static_cast<int>(msi::MsiInstallGameProductW(package.c_str(), (L"GAMEPATH=\"" + target + L"\"").c_str(), L"30040") & 0xFF));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), msi::ERROR_INSTALL_FAILURE & 0xFF);
  EXPECT_TRUE(Empty(folder.host / "G"));
  EXPECT_EQ(PathValue("30040"), L"");
}

TEST(MsiPropertyLine, QuotedValuesKeepBlanksAndBadLinesAreRefused) {
  // A quoted value keeps its blanks, and a backslash before the closing quote stays part of it.
  const auto properties = msi::ParsePropertyLine(L"GAMEPATH=\"C:\\My Games\\X\\\" OTHER=1");
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->at("GAMEPATH"), L"C:\\My Games\\X\\");
  EXPECT_EQ(properties->at("OTHER"), L"1");
  // An unterminated quote or a name without '=' is refused; an empty line gives an empty set.
  EXPECT_FALSE(msi::ParsePropertyLine(L"GAMEPATH=\"C:\\unterminated"));
  EXPECT_FALSE(msi::ParsePropertyLine(L"novalue"));
  EXPECT_TRUE(msi::ParsePropertyLine(L"")->empty());
}

}  // namespace
