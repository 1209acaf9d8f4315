// Caskel's window in this process, with real archives: what a good archive leaves (files,
// the game's key, the desktop shortcut, the finish notice to the main window) and what each
// kind of bad input leaves (nothing recorded, nothing unpacked, a clear status line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/installer_record.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "installers/common/command_args.h"
#include "installers/common/desktop_shortcut.h"
#include "installers/common/finish_notice.h"
#include "installers/common/installer_messages.h"
#include "installers/rar/extraction_state.h"
#include "installers/rar/unrar_game_window.h"
#include "platform/ui/paint_manager.h"
#include "platform/unrar/unrar.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_files.h"
#include "tools/store-rar/store_rar.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using installers::rar::UnRarGameWindow;
using test_support::ReadFile;
using test_support::TestFolder;

// Narrows a wide string to the ANSI code page, which is how the installer receives its arguments
// and how the tests compare registry and shortcut text.
std::string Ansi(const std::wstring& text) { return foundation::WideToAnsi(text); }

// The needed space is the whole GiB count plus one: 0 bytes gives 0+1 = 1, 2^30-1 gives 0+1 = 1,
// exactly 2^30 gives 1+1 = 2, and 5<<32 (20 GiB) gives 21.
TEST(CaskelRules, NeededSpaceIsOneGiBMoreThanTheWholeGiB) {
  struct Case { std::uint64_t total; std::uint64_t needed; };
  // Each case is {total bytes, GiB needed}; the streamed total is printed on failure so the
  // failing row can be identified.
  for (const Case& c : {Case{0, 1}, Case{10ull << 20, 1}, Case{(1ull << 30) - 1, 1}, Case{1ull << 30, 2},
                        Case{3ull << 30, 4}, Case{5ull << 32, 21}})
    EXPECT_EQ(installers::rar::NeededGiB(c.total), c.needed) << c.total;
}

// Any value over 100 is shown as "50%", while 0 to 100 are printed as they are.
TEST(CaskelRules, PercentageLabelShowsAbove100As50) {
  EXPECT_EQ(installers::rar::PercentageText(0), L"0%");
  EXPECT_EQ(installers::rar::PercentageText(37), L"37%");
  EXPECT_EQ(installers::rar::PercentageText(100), L"100%");
  EXPECT_EQ(installers::rar::PercentageText(101), L"50%");
  // Integer division truncates, so 1 of 3 is 33.
  EXPECT_EQ(installers::rar::TotalPercentage(1, 3), 33);
  // A zero total yields 0 rather than dividing by zero.
  EXPECT_EQ(installers::rar::TotalPercentage(5, 0), 0);
  // 6 GiB times 100 overflows 32 bits, so this row only passes if the percentage is computed in 64
  // bits.
  EXPECT_EQ(installers::rar::TotalPercentage(6ull << 30, 6ull << 30), 100) << "64-bit sizes";
}

// Opening and processing map the same unrar codes to different installer codes, so the two tables
// are checked apart.
TEST(CaskelRules, ResultCodesFollowTheTable) {
  using namespace unrar;
  EXPECT_EQ(installers::rar::OpenResultCode(ERAR_NO_MEMORY), 2);
  EXPECT_EQ(installers::rar::OpenResultCode(ERAR_EOPEN), 3);
  EXPECT_EQ(installers::rar::OpenResultCode(ERAR_BAD_ARCHIVE), 4);
  EXPECT_EQ(installers::rar::OpenResultCode(ERAR_BAD_DATA), 5);
  // A missing password on open maps to 1, the same code as ERAR_UNKNOWN during processing.
  EXPECT_EQ(installers::rar::OpenResultCode(ERAR_MISSING_PASSWORD), 1);
  // Rows are {unrar result, installer code}.
  const int process[][2] = {{ERAR_BAD_DATA, 13}, {ERAR_BAD_ARCHIVE, 7}, {ERAR_UNKNOWN_FORMAT, 6},
                            {ERAR_EOPEN, 9}, {ERAR_ECREATE, 8}, {ERAR_ECLOSE, 10}, {ERAR_EREAD, 11},
                            {ERAR_EWRITE, 12}, {ERAR_MISSING_PASSWORD, 22 - 8}, {ERAR_UNKNOWN, 1}};
  for (const auto& [result, code] : process) EXPECT_EQ(installers::rar::ProcessResultCode(result), code);
}

// Leading digits are read and parsing stops at the first other character; no digits at all, or an
// empty string, gives 0.
TEST(CaskelRules, GameIdIsReadLikeAtoi) {
  EXPECT_EQ(installers::GameIdOf("20004"), 20004);
  EXPECT_EQ(installers::GameIdOf("123abc"), 123);
  EXPECT_EQ(installers::GameIdOf("abc"), 0);
  EXPECT_EQ(installers::GameIdOf(""), 0);
}

// The quoted program path and the quoted archive path keep their blanks, while unquoted fields
// split at blanks, giving seven fields in the order Start passes them.
TEST(CaskelRules, ArgumentsAreSplitByTheShellRules) {
  const auto args = installers::CommandLineArgsOf(
      L"\"C:\\P\\Caskel.exe\" \"C:\\Down loads\\g.rar\" C:\\Games\\G\\ 星海 20001 C:\\i.png C:\\Games\\G\\g.exe");
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[1], "C:\\Down loads\\g.rar");
  // The name survives the wide-to-ANSI round trip only if the code page can hold these characters.
  EXPECT_EQ(foundation::AnsiToWide(args[3]), L"星海");
  // A line with only the program in it returns no fields at all, not a vector holding the program.
  EXPECT_TRUE(installers::CommandLineArgsOf(L"\"C:\\P\\Caskel.exe\"").empty());
}

// The .url text uses CRLF after every line, including the last; the .desktop entry uses bare LF.
TEST(CaskelShortcut, InternetShortcutLinesEndWithCrLf) {
  EXPECT_EQ(installers::InternetShortcutText(L"20001", L"C:\\Games\\G\\g.exe"),
            "[InternetShortcut]\r\nIconIndex=0\r\nURL=tesselclient://rungame/?id=20001\r\n"
            "IconFile=C:\\Games\\G\\g.exe\r\n");
  // Quotes in the name are written into Name= as they are, while the URL in Exec= is quoted for
  // xdg-open.
  const std::string entry = installers::DesktopEntryText(L"星海 \"1\"", L"20001", L"C:\\Games\\G\\g.exe");
  EXPECT_NE(entry.find("Exec=xdg-open \"tesselclient://rungame/?id=20001\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Name=星海 \"1\"\n"), std::string::npos);
  // A name that is no plain file name writes nothing.
  EXPECT_FALSE(installers::CreateDesktopShortcut(L"..\\evil", L"1", L""));
  // A forward slash is refused just like a backslash or "..".
  EXPECT_FALSE(installers::CreateDesktopShortcut(L"a/b", L"1", L""));
}

// Each test creates a real installer window on the test thread; the finish notice reaches main_
// because main_ is registered under the main window's class name.
class Caskel : public testing::Test {
 protected:
  void SetUp() override {
    // The skin folder is given with a trailing backslash, since the paint manager joins resource
    // names directly onto it.
    ui::PaintManager::SetResourcePath(win::ToWindowsPath(fs::path(PARVOLO_SKIN_DIR) / "skin") + L"\\");
  }

  // Creates the window for the archive and a target folder; the window runs on this thread.
  UnRarGameWindow* Start(const fs::path& archive, const std::wstring& target, const std::string& id,
                         std::uint64_t free_gib = 100) {
    // The window is not deleted here; TearDown destroys it only through its HWND.
    auto* window = new UnRarGameWindow();
    // The default of 100 GiB is enough for every archive these tests build, so the space check
    // only fails where a test passes a smaller value.
    window->SetFreeGiB(free_gib);
    // The fields are, in order: program, archive, target folder, display name ("测试游戏" plus the
    // id), game id, icon picture and game executable. The picture file is never created.
    window->SetArguments({"Caskel.exe", Ansi(win::ToWindowsPath(archive)), Ansi(target), Ansi(L"测试游戏") + id, id,
                          Ansi(win::ToWindowsPath(archive.parent_path() / "pic.png")), Ansi(target) + "game.exe"});
    hwnd_ = window->Create(nullptr, L"", installers::kInstallerWindowStyle, installers::kInstallerWindowExStyle);
    EXPECT_NE(hwnd_, nullptr);
    return window;
  }
  void TearDown() override {
    // A window that already closed itself, as in the closing test, is not destroyed a second time;
    // pending messages are then drained so none leak into the next test.
    if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
    test_support::PumpPending();
  }
  std::wstring StatusOf(UnRarGameWindow* window) {
    // "UnRarShowText" is the status line, whose text each test compares with the expected message.
    return window->GetPaintManager().FindControl(L"UnRarShowText")->GetText();
  }
  static std::wstring PathValue(const std::string& id, const wchar_t* name = L"Path") {
    // Reads a value from the game's key under HKCU, for example …\Games\20101\Path. The failure
    // tests rely on an absent value reading back as an empty string.
    return foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\" + foundation::AnsiToWide(id), name);
  }

  test_support::RecordingWindow main_{foundation::kMainWindowClassName};
  win::HWND hwnd_ = nullptr;
};

TEST_F(Caskel, InstallsRecordsMakesTheShortcutAndTellsTheMainWindow) {
  TestFolder folder(L"caskel_ok");
  const fs::path archive = folder.Host("game.rar");
  // game.exe is stored with mode 0755 so that keeping the executable bit can be checked, and a
  // 70000-byte file in a subfolder makes the installer create a folder.
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"game.exe", store_rar::EntryKind::kFile, "#!/bin/sh\n", "", 0755},
                                                {"data/level1.dat", store_rar::EntryKind::kFile, std::string(70000, 'x'), "", 0}}));
  // The target has a blank in it and ends in a backslash; the recorded Path must keep both.
  const std::wstring target = folder.windows + L"\\Games\\Game One\\";
  UnRarGameWindow* window = Start(archive, target, "20101");
  ASSERT_TRUE(main_.PumpUntilMessage(installers::WM_INSTALLER_DONE));
  // wparam carries the numeric game id, and lparam is 0 on success.
  EXPECT_EQ(main_.Find(installers::WM_INSTALLER_DONE)->wparam, 20101u);
  EXPECT_EQ(main_.Find(installers::WM_INSTALLER_DONE)->lparam, 0);
  EXPECT_EQ(StatusOf(window), L"恭喜您安装完成");
  EXPECT_EQ(window->GetPaintManager().FindControl(L"UNRarPercentage")->GetText(), L"100%");
  EXPECT_EQ(window->GetPaintManager().FindControlAs<ui::Progress>(L"UnRarProgress")->GetValue(), 100);
  EXPECT_EQ(window->GetPaintManager().FindControl(L"GameName")->GetText(), L"测试游戏20101");
  // After a finished install the run-game button stays hidden.
  EXPECT_FALSE(window->GetPaintManager().FindControl(L"RunGamebtn")->IsVisible());

  // The Windows-style target is mapped back to a host path to inspect what was unpacked.
  const fs::path installed = *win::ToHostPath(target);
  EXPECT_EQ(ReadFile(installed / "data" / "level1.dat").size(), 70000u);
  struct stat st {};
  ASSERT_EQ(stat((installed / "game.exe").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "programs stay executable";
  EXPECT_EQ(PathValue("20101"), target);
  // What the install made, for the uninstall: the folder and the two files.
  EXPECT_EQ(PathValue("20101", L"Created"), L"1");
  // The file list is relative to the target, uses backslashes and is joined with "|".
  EXPECT_EQ(PathValue("20101", L"Files"), L"game.exe|data\\level1.dat");
  // Its own record, which no package can write, and its marker: a token in the folder and
  // the same in the record.
  const foundation::InstallerRecord own = foundation::ReadInstallerRecord(20101);
  EXPECT_EQ(own.folder, target);
  EXPECT_EQ(own.files, (std::vector<std::wstring>{L"game.exe", L"data\\level1.dat"}));
  // The token is 64 characters long; the marker file in the folder holds that token followed by a
  // newline.
  EXPECT_EQ(own.token.size(), 64u);
  EXPECT_EQ(ReadFile(installed / foundation::kInstallMarkerName), own.token + "\n");
  EXPECT_TRUE(foundation::FolderCarriesMarker(installed, own.token));

  const fs::path desktop = *win::ToHostPath(foundation::GetDesktopFolder());
  // The .url file is written in the ANSI code page, with IconFile set to the game executable that
  // was passed as the seventh field.
  EXPECT_EQ(ReadFile(desktop / foundation::WideToUtf8(L"测试游戏20101.url")),
            foundation::WideToAnsi(L"[InternetShortcut]\r\nIconIndex=0\r\nURL=tesselclient://rungame/?id=20101\r\nIconFile=") +
                Ansi(target) + "game.exe\r\n");
  const fs::path entry = desktop / foundation::WideToUtf8(L"测试游戏20101.desktop");
  EXPECT_NE(ReadFile(entry).find("tesselclient://rungame/?id=20101"), std::string::npos);
  ASSERT_EQ(stat(entry.c_str(), &st), 0);
  // The .desktop entry must be executable.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(Caskel, AnEmptyArchiveSucceedsAtOnce) {
  TestFolder folder(L"caskel_empty");
  ASSERT_TRUE(store_rar::WriteArchive(folder.Host("empty.rar"), {}));
  // An empty archive totals 0 bytes, so NeededGiB(0) = 1 and the 1 GiB of free space passed here
  // is just enough.
  UnRarGameWindow* window = Start(folder.Host("empty.rar"), folder.windows + L"\\G\\", "20102", 1);
  ASSERT_TRUE(main_.PumpUntilMessage(installers::WM_INSTALLER_DONE));
  EXPECT_EQ(window->GetPaintManager().FindControl(L"UNRarPercentage")->GetText(), L"100%");
  EXPECT_EQ(PathValue("20102"), folder.windows + L"\\G\\");
}

// Created is "0" when the target existed before the install, and then no marker or token is left.
TEST_F(Caskel, AFolderThatWasThereIsNotRecordedAsMade) {
  TestFolder folder(L"caskel_existing");
  const fs::path archive = folder.Host("game.rar");
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"game.exe", store_rar::EntryKind::kFile, "#!/bin/sh\n", "", 0755}}));
  const std::wstring target = folder.windows + L"\\Mine\\";
  fs::create_directories(*win::ToHostPath(target));
  Start(archive, target, "20103");
  ASSERT_TRUE(main_.PumpUntilMessage(installers::WM_INSTALLER_DONE));
  EXPECT_EQ(PathValue("20103", L"Created"), L"0");
  EXPECT_EQ(PathValue("20103", L"Files"), L"game.exe");
  // A folder it did not make gets no marker.
  EXPECT_FALSE(fs::exists(*win::ToHostPath(target) / foundation::kInstallMarkerName));
  const foundation::InstallerRecord own = foundation::ReadInstallerRecord(20103);
  EXPECT_EQ(own.folder, target);
  EXPECT_EQ(own.files, std::vector<std::wstring>{L"game.exe"});
  // A folder the install did not make gets an empty token in its record.
  EXPECT_EQ(own.token, "");
}

// A marker and record from an earlier install are set up first, as that install would have left
// them.
TEST_F(Caskel, InstallingAgainIntoTheFolderAnEarlierInstallMadeKeepsItsMarker) {
  TestFolder folder(L"caskel_again");
  const fs::path archive = folder.Host("game.rar");
  ASSERT_TRUE(store_rar::WriteArchive(archive, {{"game.exe", store_rar::EntryKind::kFile, "#!/bin/sh\n", "", 0755}}));
  const std::wstring target = folder.windows + L"\\Games\\Again\\";
  const fs::path installed = *win::ToHostPath(target);
  fs::create_directories(installed);
  const std::string token = foundation::NewInstallToken();
  ASSERT_TRUE(foundation::WriteInstallMarker(installed, token));
  // The earlier record lists old.exe, which lets the test tell whether the file list is rewritten
  // or merged.
  ASSERT_TRUE(foundation::WriteInstallerRecord("20104", Ansi(target), {"old.exe"}, token));
  Start(archive, target, "20104");
  ASSERT_TRUE(main_.PumpUntilMessage(installers::WM_INSTALLER_DONE));
  EXPECT_EQ(PathValue("20104", L"Created"), L"0");
  const foundation::InstallerRecord own = foundation::ReadInstallerRecord(20104);
  // The earlier token is kept, while the file list is replaced by what this archive unpacked
  // (old.exe is gone).
  EXPECT_EQ(own.token, token);
  EXPECT_EQ(own.files, std::vector<std::wstring>{L"game.exe"});
  EXPECT_TRUE(foundation::FolderCarriesMarker(installed, token));
}

// One bad-input scenario: the label names the test and the folder, make builds the input, free_gib
// is passed to the space check, and status is the line the window must end on.
struct FailureCase {
  const char* label;
  std::function<void(const fs::path& folder)> make;  // writes folder/pkg.rar (or not)
  std::uint64_t free_gib;
  const wchar_t* status;
};

class CaskelFailures : public Caskel, public testing::WithParamInterface<FailureCase> {};

TEST_P(CaskelFailures, LeaveNothingRecordedOrUnpacked) {
  const FailureCase& c = GetParam();
  TestFolder folder(foundation::Utf8ToWide(std::string("caskel_") + c.label));
  c.make(folder.host);
  // The id is "2020" followed by the label's hash mod 100, giving ids from 20200 to 202099.
  const std::string id = "2020" + std::to_string(std::hash<std::string>{}(c.label) % 100);
  UnRarGameWindow* window = Start(folder.Host("pkg.rar"), folder.windows + L"\\G\\", id, c.free_gib);
  // The wait ends only when the window is idle and showing the expected status; on timeout the
  // status it actually shows is printed.
  ASSERT_TRUE(main_.PumpUntil([&] { return window->idle() && StatusOf(window) == c.status; }, 10s))
      << foundation::WideToUtf8(StatusOf(window));
  // Messages keep being pumped for a while, so a late finish notice would still be counted below.
  main_.PumpFor(100ms);
  EXPECT_EQ(main_.Count(installers::WM_INSTALLER_DONE), 0);
  EXPECT_EQ(PathValue(id), L"");
  const fs::path target = folder.host / "G";
  // The target may be missing or empty, but it must not hold anything, so even the files unpacked
  // before a bad entry have to be gone.
  EXPECT_TRUE(!fs::exists(target) || fs::is_empty(target));
  EXPECT_FALSE(fs::exists(*win::ToHostPath(foundation::GetDesktopFolder()) / ("测试游戏" + id + ".url")));
}

void Copy(const char* name, const fs::path& folder) {
  // fs::copy_file throws if the source is missing or pkg.rar already exists.
  fs::copy_file(fs::path(PARVOLO_RAR_TESTDATA) / name, folder / "pkg.rar");
}

INSTANTIATE_TEST_SUITE_P(
    Rar, CaskelFailures,
    testing::Values(
        FailureCase{"Missing", [](const fs::path&) {}, 100, L"安装包无法读取，请重新下载"},
        FailureCase{"NotRar", [](const fs::path& f) { test_support::WriteFile(f / "pkg.rar", "PK\3\4 no rar"); }, 100,
                    L"安装包无法读取，请重新下载"},
        FailureCase{"EncryptedHeaders", [](const fs::path& f) { Copy("rar_encryption_header.rar", f); }, 100,
                    L"安装包无法读取，请重新下载"},
        FailureCase{"EncryptedData", [](const fs::path& f) { Copy("rar_encryption_data.rar", f); }, 100,
                    L"安装包无法读取，请重新下载"},
        // libarchive 3.6 does not flag RAR 5 encryption: its data fails to unpack.
        FailureCase{"EncryptedRar5", [](const fs::path& f) { Copy("rar5_encrypted.rar", f); }, 100,
                    L"安装失败，请关闭后重试"},
        FailureCase{"CorruptData", [](const fs::path& f) { Copy("rar5_bad_tables.rar", f); }, 100,
                    L"安装失败，请关闭后重试"},
        FailureCase{"Truncated",
                    [](const fs::path& f) {
                      // Two 5000-byte entries; cutting the last 2500 bytes leaves the second
                      // entry's data incomplete, and that is reported as an unreadable package.
                      store_rar::WriteArchive(f / "full.rar", {{"a.bin", store_rar::EntryKind::kFile, std::string(5000, 'a'), "", 0},
                                                               {"b.bin", store_rar::EntryKind::kFile, std::string(5000, 'b'), "", 0}});
                      const std::string bytes = ReadFile(f / "full.rar");
                      // The full archive stays next to pkg.rar, but only pkg.rar is given to the
                      // window.
                      test_support::WriteFile(f / "pkg.rar", bytes.substr(0, bytes.size() - 2500));
                    },
                    100, L"安装包无法读取，请重新下载"},
        // Volumes 1, 2 and 4 of a RAR 5 set: the entry running into volume 3 fails.
        FailureCase{"Rar5VolumeMissing",
                    [](const fs::path& f) {
                      // Only the .rar, .r00 and .r02 files are copied.
                      for (const char* tail : {"rar", "r00", "r02"})
                        fs::copy_file(fs::path(PARVOLO_RAR_TESTDATA) / (std::string("rar5_multiarchive.") + tail),
                                      f / (std::string("pkg.") + tail));
                    },
                    100, L"安装失败，请关闭后重试"},
        FailureCase{"HostileName",
                    [](const fs::path& f) {
                      // A harmless entry comes first, so the emptiness check shows that it is
                      // removed again once the escaping entry fails.
                      store_rar::WriteArchive(f / "pkg.rar", {{"ok.txt", store_rar::EntryKind::kFile, "ok", "", 0},
                                                              {"../../evil.txt", store_rar::EntryKind::kFile, "evil", "", 0}});
                    },
                    100, L"安装失败，请关闭后重试"},
        FailureCase{"NotEnoughSpace",
                    [](const fs::path& f) {
                      // With 0 GiB free, even a one-byte archive fails, because NeededGiB of any
                      // total is at least 1.
                      store_rar::WriteArchive(f / "pkg.rar", {{"a.txt", store_rar::EntryKind::kFile, "a", "", 0}});
                    },
                    0, L"磁盘空间不足，无法安装"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// 200 entries of 256 KiB (50 MiB in all) keep the extraction running long enough for WM_CLOSE to
// arrive partway through.
TEST_F(Caskel, ClosingDuringTheExtractionTakesBackWhatWasUnpacked) {
  TestFolder folder(L"caskel_close");
  std::vector<store_rar::Entry> entries;
  for (int i = 0; i < 200; ++i)
    entries.push_back({"part" + std::to_string(i) + ".bin", store_rar::EntryKind::kFile, std::string(256 * 1024, 'p'), "", 0});
  ASSERT_TRUE(store_rar::WriteArchive(folder.Host("pkg.rar"), entries));
  UnRarGameWindow* window = Start(folder.Host("pkg.rar"), folder.windows + L"\\G\\", "20110");
  // The test waits until the extraction has started, so the close cannot come before any file is
  // unpacked.
  ASSERT_TRUE(main_.PumpUntil([&] { return !window->idle(); }, 10s));
  win::PostMessageW(hwnd_, win::WM_CLOSE, 0, 0);
  // Closing must end with the window destroyed; the checks that follow show that nothing unpacked
  // so far remains and no finish notice was sent.
  ASSERT_TRUE(main_.PumpUntil([&] { return !win::IsWindow(hwnd_); }, 10s));
  EXPECT_EQ(main_.Count(installers::WM_INSTALLER_DONE), 0);
  EXPECT_EQ(PathValue("20110"), L"");
  EXPECT_TRUE(!fs::exists(folder.host / "G") || fs::is_empty(folder.host / "G"));
}

TEST_F(Caskel, TheWindowLooksRight) {
  TestFolder folder(L"caskel_look");
  std::vector<store_rar::Entry> entries;
  for (int i = 0; i < 3; ++i)
    entries.push_back({"f" + std::to_string(i), store_rar::EntryKind::kFile, "x", "", 0});
  ASSERT_TRUE(store_rar::WriteArchive(folder.Host("pkg.rar"), entries));
  // With 0 GiB free the install stops at the space check, and the controls are then set by hand to
  // a mid-install look.
  UnRarGameWindow* window = Start(folder.Host("pkg.rar"), folder.windows + L"\\G\\", "20111", 0);
  window->SetBar(42);
  window->SetPercentageLabel(L"42%");
  window->SetStatusText(L"请稍等正在安装中......");
  const char* out = std::getenv("PARVOLO_SCREENSHOT_DIR");
  // If PARVOLO_SCREENSHOT_DIR is set the picture is kept there; otherwise it goes into the test
  // folder.
  const fs::path png = out != nullptr ? fs::path(out) / "caskel.png" : folder.host / "caskel.png";
  ASSERT_TRUE(window->RenderToPng(png));
  // A PNG over 2000 bytes shows that something beyond a blank window was drawn.
  EXPECT_GT(fs::file_size(png), 2000u);
}

}  // namespace
