// Installing, launching and uninstalling games with small scripts in place of the installers,
// games and uninstallers, and a test window in place of the main window.
#include "games/game_actions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/setting_store.h"
#include "foundation/system_helpers.h"
#include "foundation/text_conversions.h"
#include "games/game_executable_chooser.h"
#include "games/game_launchers.h"
#include "games/main_window_messages.h"
#include "games/product_info.h"
#include "platform/msi/msi.h"
#include "platform/ui/button.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/window_manager.h"
#include "tests/installers/msi_packages.h"
#include "tests/support/box_answers.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace games {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::SetRegistryString;
using test_support::TestFolder;
using test_support::WriteFile;
using test_support::WriteScript;

// Records its arguments one a line in $PARVOLO_ROOT/args-<name>, its working folder in
// $PARVOLO_ROOT/cwd-<name>.
const char kRecorder[] =
    "name=$(basename \"$0\")\n"
    "out=\"$PARVOLO_ROOT/args-$name\"\n"
    ": > \"$out.tmp\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
    "pwd > \"$PARVOLO_ROOT/cwd-$name\"\n"
    "mv \"$out.tmp\" \"$out\"\n";

class GameActions : public testing::Test {
 protected:
  void SetUp() override {
    // Every test needs the recording main window: each PumpUntil and Find below reads the messages
    // posted to it, so a null handle would turn every later check into a wait on nothing.
    ASSERT_NE(main_.hwnd, nullptr);
    // The downloads folder, with a trailing backslash, becomes the saved download setting, so code
    // that reads the setting sees the same folder the tests pass to Install.
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
  }

  fs::path Root() const { return root_.path(); }
  // What the recorder named `name` was given; empty while it has not run.
  std::vector<std::string> ArgumentsOf(const std::string& name) const {
    // Splits the recorder's output on '\n'; each argument is one line because the recorder prints
    // it with printf '%s\n'. For example "-a\nb c\n" gives {"-a", "b c"}, and text after the last
    // newline is dropped.
    std::vector<std::string> lines;
    const std::string text = ReadFile(Root() / ("args-" + name));
    std::size_t start = 0;
    // Each pass takes the text from start up to the next newline, then moves start just past that
    // newline; the loop ends when no newline is left.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The recorder writes its arguments to a .tmp file, writes cwd-<name>, and only then renames the
  // .tmp to args-<name>. So once this file exists, both the arguments and the working folder are
  // complete.
  bool HasRun(const std::string& name) const { return fs::exists(Root() / ("args-" + name)); }
  std::string WorkingFolderOf(const std::string& name) const {
    std::string text = ReadFile(Root() / ("cwd-" + name));
    // Drops the newline that pwd ends its output with; an empty text, from a recorder that has not
    // run, stays empty.
    if (!text.empty()) text.pop_back();
    return text;
  }
  bool WaitForRun(const std::string& name) {
    // Keeps the main window's messages flowing while it polls, and returns whatever PumpUntil
    // returns, so a false result means the recorder had not finished when the pumping stopped.
    return main_.PumpUntil([&] { return HasRun(name); });
  }
  // Maps a Windows-style path such as one built from downloads_.windows to the host file system
  // path the scripts are written to and read from.
  static std::string Host(const std::wstring& windows) { return win::ToHostPath(windows)->string(); }

  // A recorder in the program folder (where the installer programs live), put in place
  // by rename so that a running copy is never rewritten.
  static void WriteProgramFolderRecorder(const std::string& name) {
    const fs::path folder = Host(foundation::GetProgramFolderW());
    // The process id in the temporary name keeps two test processes that share the program folder
    // from writing the same temporary file.
    const fs::path temp = folder / (name + ".tmp" + std::to_string(getpid()));
    WriteScript(temp, kRecorder);
    // fs::rename replaces the target in one step, so a copy of the recorder that is already
    // running keeps the file it started from.
    fs::rename(temp, folder / name);
  }

  // ArgumentsOf and WorkingFolderOf read under root_.path(), while the recorder writes under
  // $PARVOLO_ROOT; the tests rely on the two naming the same folder.
  test_support::ScopedRoot root_;
  // The space in "Down Load" is what the MSI installer test expects to arrive as '?', and what the
  // RAR test expects to keep inside one argument.
  TestFolder downloads_{L"Down Load"};
  test_support::RecordingWindow main_{kMainWindowClassName};
};

// An installable game: its package in the download folder.
GameInfo PackagedGame(int install_type, const TestFolder& downloads) {
  GameInfo game;
  // Id 10001 is the value checked in message wparams, in log lines and in the launcher file name.
  game.id = 10001;
  game.installType = install_type;
  // Quotes, spaces and '&' in the name check that each field reaches the installer program as one
  // unchanged argument, with nothing read by a shell.
  game.gameName = L"Ju \"Long\" & Co";
  game.productName = "Foo Bar";
  game.setupFile = L"Foo Bar\\setup file.rar";
  game.icon.filePath = L"C:\\image cache\\icon 1.png";
  game.gameRealRunExe = L"bin\\real game.exe";
  fs::create_directories(downloads.host / "Foo Bar");
  // The package is a recorder script, so whatever Install starts for it leaves an args file
  // telling what it was given.
  WriteScript(downloads.host / "Foo Bar" / "setup file.rar", kRecorder);
  return game;
}

TEST_F(GameActions, RarInstallerGetsEachFieldAsOneArgument) {
  // Caskel is the program the RAR install type starts, so its recorder must be in the program
  // folder before Install.
  WriteProgramFolderRecorder("Caskel");
  GameInfo game = PackagedGame(kInstallRar, downloads_);
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  const std::wstring target = downloads_.windows + L"\\Games\\Foo Bar\\";
  // Six arguments in order: the package path, the target folder under Games with a trailing
  // backslash, the name, the id, the icon path, and the target joined with the relative real run
  // exe.
  const std::vector<std::string> expected = {
      foundation::WideToUtf8(downloads_.windows + L"\\Foo Bar\\setup file.rar"),
      foundation::WideToUtf8(target),
      "Ju \"Long\" & Co",
      "10001",
      "C:\\image cache\\icon 1.png",
      foundation::WideToUtf8(target + L"bin\\real game.exe")};
  EXPECT_EQ(ArgumentsOf("Caskel"), expected);
  // The installer runs in the package's folder, not in the download root.
  EXPECT_EQ(WorkingFolderOf("Caskel"), (downloads_.host / "Foo Bar").string());
}

TEST_F(GameActions, MsiInstallerGetsBlanksAsQuestionMarks) {
  WriteProgramFolderRecorder("Tarrow");
  GameInfo game = PackagedGame(kInstallMsi, downloads_);
  game.setupFile = L"Foo Bar\\setup file.rar";
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  // These expected paths assume downloads_.windows is C:\Down Load. Every space in the three paths
  // becomes '?', while the name and icon path keep their spaces, and there is no sixth argument.
  const std::vector<std::string> want = {"C:\\Down?Load\\Foo?Bar\\setup?file.rar",
                                         "C:\\Down?Load\\Games\\Foo?Bar\\", "Ju \"Long\" & Co",
                                         "10001", "C:\\image cache\\icon 1.png"};
  EXPECT_EQ(ArgumentsOf("Tarrow"), want);
}

TEST_F(GameActions, OwnSetupRunsThePackageWithoutArguments) {
  // The own-setup type starts the downloaded package itself, not a program from the program
  // folder.
  GameInfo game = PackagedGame(kInstallOwnSetup, downloads_);
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  EXPECT_TRUE(HasRun("setup file.rar"));
  EXPECT_TRUE(ArgumentsOf("setup file.rar").empty());
}

// A setup still open for writing somewhere (a download's file inherited by another program)
// cannot be run: no success, one log line, and the main window is told.
TEST_F(GameActions, SetupThatCannotStartIsReportedAndLogged) {
  GameInfo game = PackagedGame(kInstallOwnSetup, downloads_);
  const fs::path setup = downloads_.host / "Foo Bar" / "setup file.rar";
  // O_CLOEXEC keeps this descriptor out of any process Install spawns. On Linux, exec of a file
  // still open for writing fails (ETXTBSY), and the test expects that failure to reach the window
  // as ERROR_ACCESS_DENIED.
  const int writer = ::open(setup.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  test_support::LogCapture log;
  game.status = kStatusDownloading;
  // Install reports success because the package exists; the failure to start shows only in the
  // status, the message and the log line.
  EXPECT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd)) << "the package is there";
  ::close(writer);
  // Starting from kStatusDownloading shows that the failed start moves the status to not
  // installed.
  EXPECT_EQ(game.status, kStatusNotInstalled);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALLER_NOT_STARTED));
  const std::optional<test_support::Received> told = main_.Find(WM_INSTALLER_NOT_STARTED);
  EXPECT_EQ(told->wparam, 10001u);
  EXPECT_EQ(told->lparam, win::ERROR_ACCESS_DENIED);
  const std::vector<std::string> lines = log.LinesWith("installer of product 10001 did not start");
  ASSERT_EQ(lines.size(), 1u) << log.Text();
  EXPECT_NE(lines[0].find("setup file.rar"), std::string::npos) << lines[0];
  // A setup that never started must not also report an ended install.
  EXPECT_FALSE(main_.Find(WM_INSTALL_FINISHED).has_value());
  EXPECT_FALSE(HasRun("setup file.rar"));
}

TEST_F(GameActions, InstallerExitReportsWhetherTheGameIsInstalled) {
  // The uninstalled round runs first: the registry value written in the installed round is never
  // removed, so the reverse order would find it in both rounds.
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    // Clearing the messages and the old args file keeps the previous round's message and run from
    // satisfying this round's waits.
    main_.Clear();
    fs::remove(Root() / "args-setup file.rar");
    GameInfo game = PackagedGame(kInstallRar, downloads_);
    game.installType = kInstallOwnSetup;
    game.locationSearchType = 0;
    // With search type 0 the search string holds root, key and value separated by commas. When the
    // value exists, its folder "C:\Foo" becomes installpath with a backslash added.
    game.searchString = L"HKEY_CURRENT_USER,SOFTWARE\\Maker\\Foo,Dir";
    if (installed) SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\Maker\\Foo", L"Dir", L"C:\\Foo");
    ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
    ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
    const std::optional<test_support::Received> finished = main_.Find(WM_INSTALL_FINISHED);
    EXPECT_EQ(finished->wparam, 10001u);
    EXPECT_EQ(finished->lparam, installed ? 1 : 0);
    EXPECT_EQ(game.status, installed ? kStatusInstalled : kStatusNotInstalled);
    EXPECT_EQ(game.installpath, installed ? L"C:\\Foo\\" : L"");
    // An installed game gets its launcher where the Linux desktop shows it.
    const fs::path launcher = fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "parvolo-game-10001.desktop";
    EXPECT_EQ(fs::exists(launcher), installed);
    if (installed) {
      EXPECT_NE(ReadFile(launcher).find("tesselclient://rungame/?id=10001"), std::string::npos);
    }
  }
}

// Caskel and Tarrow end with 3 when they told the person why nothing was installed, with
// another code other than 0 when they could not work at all (no window): the person is told
// then besides the log line. An own setup's code is only logged.
TEST_F(GameActions, AnInstallerThatCouldNotWorkIsReported) {
  // Each row gives the install type, the exit code handed to OnInstallerExited, and whether
  // WM_INSTALLER_NOT_STARTED is expected. For example {kInstallRar, 2} is told, while
  // {kInstallRar, 3} and {kInstallMsi, 3} are only logged.
  const struct {
    int install_type;
    int exit_code;
    bool told;
  } cases[] = {{kInstallRar, 2, true},       {kInstallMsi, 2, true},  {kInstallOwnSetup, 3, false},
               {kInstallRar, 0, false},      {kInstallMsi, 3, false}, {kInstallRar, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.install_type) + " " + std::to_string(c.exit_code));
    main_.Clear();
    GameInfo game = PackagedGame(c.install_type, downloads_);
    test_support::LogCapture log;
    // The game in PackagedGame has no search string, so no folder is found and every row reports
    // not installed, exit code 0 included.
    EXPECT_FALSE(game.OnInstallerExited(main_.hwnd, c.exit_code));
    ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
    EXPECT_EQ(main_.Find(WM_INSTALL_FINISHED)->lparam, 0);
    if (c.told) {
      ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALLER_NOT_STARTED));
      EXPECT_EQ(main_.Find(WM_INSTALLER_NOT_STARTED)->wparam, 10001u);
      EXPECT_EQ(main_.Find(WM_INSTALLER_NOT_STARTED)->lparam, c.exit_code);
    }
    EXPECT_EQ(main_.Find(WM_INSTALLER_NOT_STARTED).has_value(), c.told);
    // Only a nonzero code is logged, once; the {kInstallRar, 0} row expects no failure line.
    EXPECT_EQ(log.Count("installer of product 10001 failed with exit code " + std::to_string(c.exit_code)),
              c.exit_code != 0 ? 1 : 0)
        << log.Text();
  }
  // The exit code comes through from the real process.
  main_.Clear();
  GameInfo game = PackagedGame(kInstallOwnSetup, downloads_);
  // Overwrites the recorder with a script that exits 5, so the code comes from a process that
  // really ran rather than one handed in.
  WriteScript(downloads_.host / "Foo Bar" / "setup file.rar", "exit 5\n");
  test_support::LogCapture log;
  ASSERT_TRUE(game.Install(downloads_.windows + L"\\", main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  EXPECT_EQ(log.Count("installer of product 10001 failed with exit code 5"), 1) << log.Text();
}

// The folder of an earlier install says nothing when Caskel or Tarrow ended without installing
// (a refused reinstall): the game is not reported installed and gets no launcher.
TEST_F(GameActions, AnInstallerThatEndedBadlyInstallsNothingOverAnOldFolder) {
  const fs::path launcher = fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "parvolo-game-10001.desktop";
  // The launcher is a per-user file in the shared XDG folder, so one left from an earlier test
  // would fail the checks below.
  RemoveGameLaunchers(10001);  // an earlier test's
  TestFolder old(L"old game folder");
  // Points the game's Path record at a folder that really exists, the folder an earlier install
  // would have left.
  SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path", old.windows + L"\\");
  for (const int type : {kInstallMsi, kInstallRar}) {
    // An empty optional stands for an exit code that is not known; it, 3 and 1 must all count as
    // not installed despite the recorded folder.
    for (const std::optional<int> exit_code : {std::optional<int>(3), std::optional<int>(), std::optional<int>(1)}) {
      SCOPED_TRACE(std::to_string(type) + " " + (exit_code ? std::to_string(*exit_code) : "none"));
      main_.Clear();
      GameInfo game = PackagedGame(type, downloads_);
      test_support::LogCapture log;
      EXPECT_FALSE(game.OnInstallerExited(main_.hwnd, exit_code));
      ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
      EXPECT_EQ(main_.Find(WM_INSTALL_FINISHED)->lparam, 0);
      EXPECT_EQ(game.status, kStatusNotInstalled);
      EXPECT_FALSE(fs::exists(launcher));
      // Each round logs the not-installed line exactly once.
      EXPECT_EQ(log.Count("the game is not installed"), 1) << log.Text();
    }
  }
  main_.Clear();
  GameInfo game = PackagedGame(kInstallMsi, downloads_);
  // With exit code 0 the same recorded folder now counts: the result is true, lparam is 1 and a
  // launcher is written, which the last line removes for later tests.
  EXPECT_TRUE(game.OnInstallerExited(main_.hwnd, 0));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_INSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_INSTALL_FINISHED)->lparam, 1);
  EXPECT_TRUE(fs::exists(launcher));
  RemoveGameLaunchers(10001);
}

TEST_F(GameActions, UnsafeOrMissingPackagesStartNothing) {
  WriteProgramFolderRecorder("Caskel");
  // Each case changes one field of an otherwise installable game. The Caskel recorder is in place,
  // so any start would leave its args file.
  struct Case {
    const char* name;
    std::function<void(GameInfo&)> change;
  } cases[] = {
      {"missing package", [](GameInfo& g) { g.setupFile = L"Foo Bar\\none.rar"; }},
      {"setup file above the folder", [](GameInfo& g) { g.setupFile = L"..\\Down Load\\Foo Bar\\setup file.rar"; }},
      {"setup file on a drive", [](GameInfo& g) { g.setupFile = L"C:\\Down Load\\Foo Bar\\setup file.rar"; }},
      {"product name ..", [](GameInfo& g) { g.productName = ".."; }},
      {"product name with a folder", [](GameInfo& g) { g.productName = "a\\..\\..\\b"; }},
      {"real run exe above the folder", [](GameInfo& g) { g.gameRealRunExe = L"..\\..\\x.exe"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameInfo game = PackagedGame(kInstallRar, downloads_);
    // Starting from kStatusDownloading shows that every refusal also sets the status to not
    // installed.
    game.status = kStatusDownloading;
    c.change(game);
    EXPECT_FALSE(game.Install(downloads_.windows + L"\\", main_.hwnd));
    EXPECT_EQ(game.status, kStatusNotInstalled);
  }
  // Gives any process that had been started, or any message that had been posted, 200 ms to show
  // before the absence checks.
  main_.PumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(HasRun("Caskel"));
  EXPECT_TRUE(main_.Messages().empty());
}

// A RAR game installed in C:\Games\<name>\ with its launcher script.
class Launching : public GameActions {
 protected:
  void SetUp() override {
    GameActions::SetUp();
    // The Launching fixture installs a RAR game whose launcher is a recorder in install_.
    game_.id = 10002;
    game_.installType = kInstallRar;
    game_.gameLauncherEXE = L"run game.exe";
    // The expected split is "-a", "b c", "d&e": double quotes group words and '&' stays a literal
    // character.
    game_.runParam = L"-a \"b c\" d&e";
    // The Path record has no trailing backslash; Launch is expected to set installpath with one
    // added.
    SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10002", L"Path",
                      install_.windows);
    WriteScript(install_.host / "run game.exe", kRecorder);
  }
  std::string LayerOf(const std::wstring& executable) {
    // Reads the compatibility layer stored under the executable's full Windows path, converted to
    // ANSI, as the value name.
    return foundation::ReadRegStringA(win::HKEY_CURRENT_USER,
                                      "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers",
                                      foundation::WideToAnsi(executable));
  }

  TestFolder install_{L"Games\\Zork Two"};
  GameInfo game_;
};

TEST_F(Launching, StartsTheGameWithItsLayerAndReportsStartAndEnd) {
  game_.compatibilityModeReg = "WINXPSP3 RUNASADMIN";
  game_.Launch(main_.hwnd, false);
  EXPECT_EQ(game_.installpath, install_.windows + L"\\");
  // The layer string is written for the launcher's full path before the game starts.
  EXPECT_EQ(LayerOf(install_.windows + L"\\run game.exe"), "WINXPSP3 RUNASADMIN");
  ASSERT_TRUE(main_.PumpUntilMessage(WM_GAME_EXITED));
  // Exactly two messages, started and then exited, both carrying the id; after the exit the status
  // is back to installed.
  ASSERT_EQ(main_.Messages().size(), 2u);
  EXPECT_EQ(main_.Messages()[0].message, WM_GAME_STARTED);
  EXPECT_EQ(main_.Messages()[0].wparam, 10002u);
  EXPECT_EQ(main_.Messages()[1].wparam, 10002u);
  EXPECT_EQ(game_.status, kStatusInstalled);
  // The working folder is the install folder, and the quoted runParam arrives as three arguments.
  EXPECT_EQ(ArgumentsOf("run game.exe"), (std::vector<std::string>{"-a", "b c", "d&e"}));
  EXPECT_EQ(WorkingFolderOf("run game.exe"), install_.host.string());
}

TEST_F(Launching, EmptyLayerWritesNothing) {
  game_.Launch(main_.hwnd, false);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_GAME_EXITED));
  win::UniqueHKey key;
  // A missing Layers key passes; an existing one must have no values, so enumerating index 0 must
  // return ERROR_NO_MORE_ITEMS.
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers", 0,
                         win::KEY_READ, key.put()) == win::ERROR_SUCCESS) {
    char name[512];
    win::DWORD length = sizeof name;
    EXPECT_EQ(win::RegEnumValueA(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              win::ERROR_NO_MORE_ITEMS);
  }
}

TEST_F(Launching, LauncherOutsideTheInstallFolderIsNeverStarted) {
  WriteScript(install_.host.parent_path() / "outside.exe", kRecorder);
  // A climbing relative path, a path with a drive, and a rooted path without a drive all point at
  // the script beside the install folder.
  for (const wchar_t* launcher : {L"..\\outside.exe", L"C:\\Games\\outside.exe", L"\\Games\\outside.exe"}) {
    SCOPED_TRACE(foundation::WideToUtf8(launcher));
    game_.gameLauncherEXE = launcher;
    game_.status = kStatusInstalled;
    // Launching silently keeps any box from waiting for an answer. The status stays installed, so
    // these launchers are neither run nor treated as missing.
    game_.Launch(main_.hwnd, true);
    EXPECT_EQ(game_.status, kStatusInstalled);
  }
  main_.PumpFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(HasRun("outside.exe"));
  EXPECT_TRUE(main_.Messages().empty());
}

// The game counts as running only when this user runs its launcher from its install folder;
// then the start is refused, logged and (unless silent) told.
TEST_F(Launching, ARunningCopyInTheGamesFolderRefusesTheStartAndSaysWhy) {
  const std::filesystem::path busy = install_.host / "busy.exe";
  // A copy of /bin/sleep under the launcher's name gives a real process running from the install
  // folder for 30 seconds.
  std::filesystem::copy_file("/bin/sleep", busy);
  game_.gameLauncherEXE = L"busy.exe";
  auto running = win::SpawnProcess(busy.string(), {busy.string(), "30"});
  ASSERT_TRUE(running);
  // Waits until the process lookup sees the copy, so the refusal below is not a race with its
  // start.
  ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(L"busy.exe") != 0; }));
  const int before = game_.status;
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "asked");
    test_support::LogCapture log;
    test_support::BoxAnswers answers("okButton");
    game_.Launch(main_.hwnd, silent);
    // Only the non-silent launch shows a box, answered with okButton; both launches log one
    // refusal line.
    EXPECT_EQ(answers.texts, silent ? std::vector<std::wstring>{} : std::vector<std::wstring>{kGameAlreadyRunningText});
    EXPECT_EQ(log.Count("game 10002 not started: it is already running (process "), 1) << log.Text();
  }
  // The copy is stopped and reaped before pumping, so it neither outlives the test nor sends
  // anything to the window.
  running->Terminate();
  running->Wait();
  main_.PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(main_.Messages().empty());
  // The refused launches posted nothing and left the status where it was.
  EXPECT_EQ(game_.status, before);
}

TEST_F(Launching, ACopyOfTheSameNameOutsideTheGamesFolderDoesNotCount) {
  // Same file name as the launcher, but in a sibling folder of the install folder.
  const std::filesystem::path other = install_.host.parent_path() / "Elsewhere" / "run game.exe";
  std::filesystem::create_directories(other.parent_path());
  std::filesystem::copy_file("/bin/sleep", other);
  auto running = win::SpawnProcess(other.string(), {other.string(), "30"});
  ASSERT_TRUE(running);
  ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(L"run game.exe") != 0; }));
  test_support::BoxAnswers answers("okButton");
  // No box is expected, and the game starts and ends normally, so the lookup counts a process only
  // when it runs from the install folder.
  game_.Launch(main_.hwnd, false);
  ASSERT_TRUE(main_.PumpUntilMessage(WM_GAME_EXITED));
  running->Terminate();
  running->Wait();
  EXPECT_TRUE(answers.texts.empty());
  EXPECT_TRUE(main_.Find(WM_GAME_STARTED).has_value());
  EXPECT_TRUE(HasRun("run game.exe"));
}

TEST_F(Launching, MissingExecutableWhenSilentAsksForADownload) {
  game_.gameLauncherEXE = L"gone.exe";
  game_.status = kStatusInstalled;
  game_.Launch(main_.hwnd, true);
  // A silent launch asks nothing: one download request for the id, and the status drops to not
  // installed.
  ASSERT_EQ(main_.Messages().size(), 1u);
  EXPECT_EQ(main_.Messages()[0].message, WM_ADD_TO_DOWNLOAD_CENTRE);
  EXPECT_EQ(main_.Messages()[0].wparam, 10002u);
  EXPECT_EQ(game_.status, kStatusNotInstalled);
}

class FakeChooser : public GameExecutableChooser {
 public:
  explicit FakeChooser(std::wstring answer) : answer_(std::move(answer)) {}
  // Records every initial folder it is asked about and always returns the fixed answer; an empty
  // answer is how LocateExecutable sees a cancelled choice.
  std::wstring Choose(const std::wstring& initial_folder) override {
    asked.push_back(initial_folder);
    return answer_;
  }
  std::vector<std::wstring> asked;

 private:
  std::wstring answer_;
};

struct ChooserScope {
  // Installs the chooser for the scope's lifetime, and the destructor clears it, so a chooser
  // never carries into a later test. This also covers the unscoped chooser set at the end of
  // LocateExecutable.
  explicit ChooserScope(std::shared_ptr<GameExecutableChooser> chooser) {
    SetGameExecutableChooser(std::move(chooser));
  }
  ~ChooserScope() { SetGameExecutableChooser(nullptr); }
};

TEST_F(Launching, MissingExecutableAsksWhatToDo) {
  auto chooser = std::make_shared<FakeChooser>(L"D:\\Other Place\\bin\\zork.exe");
  ChooserScope scope(chooser);
  struct Case {
    // cancleButton is the button name as the box defines it.
    const char* button;  // nullptr: the box is closed
    int status;
    bool download;
    std::wstring launcher;
  } cases[] = {
      {"okButton", kStatusInstalled, false, L"zork.exe"},
      {"cancleButton", kStatusNotInstalled, true, L"gone.exe"},
      {nullptr, kStatusDownloading, false, L"gone.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "closed");
    main_.Clear();
    // Each round starts from the same missing launcher and downloading status, because the ok
    // round changes both.
    game_.gameLauncherEXE = L"gone.exe";
    game_.status = kStatusDownloading;
    {
      // The inner block limits the BoxAnswers object to this Launch call.
      test_support::BoxAnswers answers(c.button);
      game_.Launch(main_.hwnd, false);
      ASSERT_FALSE(answers.texts.empty());
      // The last box shown is the can't-locate-the-program text in every round.
      EXPECT_EQ(answers.texts.back(), L"无法定位游戏运行程序");
    }
    EXPECT_EQ(game_.status, c.status);
    EXPECT_EQ(main_.Find(WM_ADD_TO_DOWNLOAD_CENTRE).has_value(), c.download);
    EXPECT_EQ(game_.gameLauncherEXE, c.launcher);
    if (c.launcher == L"zork.exe") {
      // The chosen path is split into installpath and launcher: "D:\Other Place\bin\zork.exe"
      // gives "D:\Other Place\bin\" and "zork.exe".
      EXPECT_EQ(game_.installpath, L"D:\\Other Place\\bin\\");
    }
  }
  // Only the okButton round consults the chooser, and it starts from the install folder with a
  // trailing backslash.
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0], install_.windows + L"\\");
}

TEST(LocateExecutable, SplitsTheChoiceAtItsLastBackslash) {
  // "D:\A B\game.exe" splits at its last backslash into "D:\A B\" and "game.exe", and the game
  // counts as installed.
  auto chooser = std::make_shared<FakeChooser>(L"D:\\A B\\game.exe");
  ChooserScope scope(chooser);
  GameInfo game;
  EXPECT_TRUE(game.LocateExecutable());
  EXPECT_EQ(game.installpath, L"D:\\A B\\");
  EXPECT_EQ(game.gameLauncherEXE, L"game.exe");
  EXPECT_EQ(game.status, kStatusInstalled);
  // A game with no install path starts the chooser in the program folder.
  EXPECT_EQ(chooser->asked, std::vector<std::wstring>{foundation::GetProgramFolderW()});

  SetGameExecutableChooser(std::make_shared<FakeChooser>(L""));
  GameInfo cancelled;
  cancelled.gameLauncherEXE = L"old.exe";
  // A cancelled choice keeps the old launcher and marks the game not installed.
  EXPECT_FALSE(cancelled.LocateExecutable());
  EXPECT_EQ(cancelled.gameLauncherEXE, L"old.exe");
  EXPECT_EQ(cancelled.status, kStatusNotInstalled);
}

TEST_F(Launching, SettingsProgramOpensOnlyInsideTheInstallFolder) {
  fs::create_directories(install_.host / "cfg");
  WriteScript(install_.host / "cfg" / "set up.exe", kRecorder);
  WriteScript(install_.host.parent_path() / "outside.exe", kRecorder);
  game_.installpath = install_.windows + L"\\";
  // A climbing path, a path with a drive, and a missing file inside the folder are all refused.
  for (const wchar_t* unsafe : {L"..\\outside.exe", L"C:\\Games\\outside.exe", L"cfg\\none.exe"}) {
    game_.configExePath = unsafe;
    EXPECT_FALSE(game_.RunConfigTool()) << foundation::WideToUtf8(unsafe);
  }
  game_.configExePath = L"cfg\\set up.exe";
  ASSERT_TRUE(game_.RunConfigTool());
  ASSERT_TRUE(WaitForRun("set up.exe"));
  EXPECT_TRUE(ArgumentsOf("set up.exe").empty());
  // The settings program runs with no arguments, in its own sub-folder cfg rather than the install
  // root.
  EXPECT_EQ(WorkingFolderOf("set up.exe"), (install_.host / "cfg").string());
  EXPECT_FALSE(HasRun("outside.exe"));
}

TEST_F(GameActions, GamePageRequestCarriesTheAddress) {
  // An empty address and a null address both post nothing.
  SendGamePageRequest(main_.hwnd, "");
  SendGamePageRequest(main_.hwnd, nullptr);
  EXPECT_TRUE(main_.Messages().empty());
  SendGamePageRequest(main_.hwnd, "http://127.0.0.1/game?id=1&x=2");
  ASSERT_EQ(main_.Messages().size(), 1u);
  EXPECT_EQ(main_.Messages()[0].message, WM_OPEN_GAME_PAGE);
  // The address reaches the window unchanged, '&' and query included.
  EXPECT_EQ(main_.Messages()[0].page, "http://127.0.0.1/game?id=1&x=2");
}

// A RAR game with files, a folder and a link to the outside in its install folder.
class RarUninstall : public GameActions {
 protected:
  void SetUp() override {
    GameActions::SetUp();
    game_.id = 10003;
    game_.installType = kInstallRar;
    game_.gameName = L"Zork Three";
    game_.installpath = install_.windows + L"\\";
    game_.status = kStatusInstalled;
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", install_.windows);
    // Created=1 records that the install made the folder, which the uninstall tests below rewrite
    // before each run.
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Created", L"1");  // the install made the folder
    fs::create_directories(install_.host / "data" / "deep");
    WriteFile(install_.host / "data" / "deep" / "save.dat", "x");
    WriteFile(outside_.host / "keep.txt", "keep");
    // A folder link and a file link inside the install folder both point at outside_, whose
    // keep.txt must survive every uninstall.
    fs::create_symlink(outside_.host, install_.host / "data" / "link to outside");
    fs::create_symlink(outside_.host / "keep.txt", install_.host / "file link");
    desktop_ = Host(foundation::GetDesktopFolder());
    fs::create_directories(desktop_);
    WriteFile(desktop_ / "Zork Three.url", "[InternetShortcut]\n");
    WriteFile(desktop_ / "Zork Three.desktop", "[Desktop Entry]\n");
    // Other.url shares the desktop with the game's shortcuts and must be left.
    WriteFile(desktop_ / "Other.url", "[InternetShortcut]\n");
  }
  void ExpectOutsideIntact() {
    EXPECT_EQ(ReadFile(outside_.host / "keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(desktop_ / "Other.url"));
  }

  static constexpr const wchar_t* kKey = L"SOFTWARE\\TesselClient\\Games\\10003";
  TestFolder install_{L"Down Load\\Games\\Zork Three"};  // in the downloads' games folder
  TestFolder outside_{L"Outside"};
  fs::path desktop_;
  GameInfo game_;
};

TEST_F(RarUninstall, DeletesOnlyInsideTheInstallFolder) {
  // The test expects a false outcome and, at the end, no posted message: the RAR removal is
  // finished when Uninstall returns.
  EXPECT_FALSE(game_.Uninstall(main_.hwnd));
  // symlink_status looks at the path itself, so even a dangling link left in its place would count
  // as still existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(install_.host)));
  EXPECT_FALSE(fs::exists(desktop_ / "Zork Three.url"));
  EXPECT_FALSE(fs::exists(desktop_ / "Zork Three.desktop"));
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, kKey, L"Path"), L"");
  EXPECT_EQ(game_.installpath, L"");
  EXPECT_EQ(game_.status, kStatusNotInstalled);
  ExpectOutsideIntact();
  EXPECT_TRUE(main_.Messages().empty());
}

// A failed uninstall leaves the game as it was and says why.
TEST_F(RarUninstall, WithoutItsKeyNothingIsDeleted) {
  // Deleting the games key removes both Path and Created.
  win::RegDeleteTreeW(win::HKEY_CURRENT_USER, kKey);
  const UninstallOutcome outcome = game_.Uninstall(main_.hwnd);
  EXPECT_EQ(outcome.kind, UninstallOutcome::kFailed);
  // The outcome carries kNoInstallRecordText as its reason, and the folder, shortcuts, installpath
  // and status are all kept.
  EXPECT_EQ(outcome.reason, kNoInstallRecordText);
  EXPECT_TRUE(fs::exists(install_.host / "data" / "deep" / "save.dat"));
  EXPECT_TRUE(fs::exists(desktop_ / "Zork Three.url"));
  EXPECT_TRUE(fs::exists(desktop_ / "Zork Three.desktop"));
  EXPECT_EQ(game_.installpath, install_.windows + L"\\");
  EXPECT_EQ(game_.status, kStatusInstalled);
}

// Judged when it is asked for: while this user runs the game's launcher (or the program the
// client watches) from its folder, or the game is started by the client, nothing is removed.
TEST_F(RarUninstall, ARunningGameIsRefusedAndKeepsEverything) {
  const fs::path busy = install_.host / "busy.exe";
  fs::copy_file("/bin/sleep", busy);
  auto running = win::SpawnProcess(busy.string(), {busy.string(), "30"});
  ASSERT_TRUE(running);
  ASSERT_TRUE(test_support::WaitUntil([&] { return foundation::IsProcessRunning(L"busy.exe") != 0; }));
  // Runs once with the launcher field and once with the real run exe field set to busy.exe,
  // clearing the other each time, so either field alone makes the game count as running.
  for (const auto program : {&GameInfo::gameLauncherEXE, &GameInfo::gameRealRunExe}) {
    game_.gameLauncherEXE.clear();
    game_.gameRealRunExe.clear();
    game_.*program = L"busy.exe";
    test_support::LogCapture log;
    EXPECT_EQ(game_.Uninstall(main_.hwnd).kind, UninstallOutcome::kRunning);
    EXPECT_EQ(log.Count("uninstall refused: game 10003 is running"), 1) << log.Text();
  }
  running->Terminate();
  running->Wait();
  game_.gameLauncherEXE.clear();
  game_.gameRealRunExe.clear();
  // With the copy stopped and no program named, the running status by itself still refuses the
  // uninstall.
  game_.status = kStatusRunning;
  EXPECT_EQ(game_.Uninstall(main_.hwnd).kind, UninstallOutcome::kRunning);
  EXPECT_TRUE(fs::exists(install_.host / "data" / "deep" / "save.dat"));
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, kKey, L"Path"), install_.windows);
  EXPECT_EQ(game_.status, kStatusRunning);
  EXPECT_TRUE(main_.Messages().empty());
}

TEST_F(RarUninstall, UnsafeFolderOrNameDeletesNothingOutside) {
  struct Case {
    std::wstring installpath;
    std::wstring name;
  } cases[] = {
      {L"C:\\Games\\Zork Three\\..\\..\\Outside\\", L"..\\Other"},
      {L"C:\\", L"Zork Three"},
      {L"C:\\Outside\\.\\", L"Zork Three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(foundation::WideToUtf8(c.installpath));
    // The records are written again each round, because any round may clear them.
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", install_.windows);
    SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Created", L"1");  // the install made the folder
    game_.installpath = c.installpath;
    game_.gameName = c.name;
    // UninstallRarPackage is called directly, with an installpath that does not match the Path
    // record and a name that climbs out of the desktop.
    game_.UninstallRarPackage();
    ExpectOutsideIntact();
  }
  // A folder that is itself a link to the outside loses only the link.
  fs::remove_all(install_.host);
  // Replaces the install folder by a link to outside_, with the records pointing at it.
  fs::create_directory_symlink(outside_.host, install_.host);
  SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Path", install_.windows);
  SetRegistryString(win::HKEY_CURRENT_USER, kKey, L"Created", L"1");
  game_.installpath = install_.windows + L"\\";
  game_.UninstallRarPackage();
  EXPECT_FALSE(fs::exists(fs::symlink_status(install_.host)));
  ExpectOutsideIntact();
}

class SetupUninstall : public GameActions {
 protected:
  static constexpr const wchar_t* kUninstallKey =
      L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ZORK}";
  TestFolder install_{L"Games\\Zork Four"};
  TestFolder tools_{L"Tools"};
};

TEST_F(SetupUninstall, QuotedUninstallStringRunsAndTheEndIsReported) {
  // The uninstaller's path contains a space, so only the quotes around UninstallString keep it one
  // program.
  WriteScript(tools_.host / "unins 000.exe", kRecorder);
  SetRegistryString(win::HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString",
                    L"\"" + tools_.windows + L"\\unins 000.exe\"");
  SetRegistryString(win::HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", install_.windows);
  GameInfo game;
  game.id = 10004;
  game.locationSearchType = 1;
  game.searchString = L"{ZORK}";
  game.installpath = install_.windows + L"\\";
  game.status = kStatusInstalled;
  // Install type 0 with location search type 1 finds the folder through InstallLocation under the
  // Uninstall key named by searchString.
  ASSERT_TRUE(game.Uninstall(main_.hwnd));
  {
    // The uninstaller's waiting thread writes the record too.
    auto lock = LockRecords();
    // Right after the start, the status reads not installed until the waiting thread judges the
    // folder.
    EXPECT_EQ(game.status, kStatusNotInstalled);
  }
  ASSERT_TRUE(WaitForRun("unins 000.exe"));
  // The uninstaller runs in the install folder, which the rm -r "$PWD" scripts below rely on.
  EXPECT_EQ(WorkingFolderOf("unins 000.exe"), install_.host.string());
  // The folder is still there: still installed.
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->wparam, 10004u);
  // lparam 1 means the folder was still there when the uninstaller ended, so the game is installed
  // again.
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, 1);
  EXPECT_EQ(game.status, kStatusInstalled);
}

// The log tells how an uninstall ended: the uninstaller's exit code, a failure when it is not
// 0, and what is left of the game folder.
TEST_F(SetupUninstall, TheOutcomeIsLoggedWithTheExitCodeAndWhatIsLeft) {
  const struct {
    const char* script;
    int lparam;
    const char* line;
  } cases[] = {
      {"rm -r \"$PWD\"\nexit 0\n", 0, "INFO: uninstall ended: game 10004: the uninstaller ended with exit code 0; folder "},
      {"exit 3\n", 1, "ERROR: uninstall failed: game 10004: the uninstaller ended with exit code 3; folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    main_.Clear();
    fs::create_directories(install_.host);
    test_support::WriteFile(install_.host / "game.exe", "game");
    WriteScript(tools_.host / "unins 000.exe", c.script);
    SetRegistryString(win::HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", tools_.windows + L"\\unins 000.exe");
    SetRegistryString(win::HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", install_.windows);
    GameInfo game;
    game.id = 10004;
    game.locationSearchType = 1;
    game.searchString = L"{ZORK}";
    game.installpath = install_.windows + L"\\";
    game.status = kStatusInstalled;
    // A launcher is made in each round, so its presence afterwards depends only on the outcome.
    ASSERT_TRUE(PutGameLaunchers(10004, L"Zork Four", L""));
    const fs::path launcher = fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "parvolo-game-10004.desktop";
    test_support::LogCapture log;
    ASSERT_TRUE(game.Uninstall(main_.hwnd));
    ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
    EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, c.lparam);
    // The launcher goes with the folder.
    EXPECT_EQ(fs::exists(launcher), c.lparam == 1);
    const std::vector<std::string> lines = log.LinesWith("game 10004: the uninstaller ended");
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    // rfind with position 0 checks that the line starts with the expected level and text.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    const std::string folder = foundation::WideToUtf8(install_.windows) + "\\";
    // The folder is named as its Windows path plus a backslash; game.exe makes "1 entries" when it
    // stays.
    EXPECT_NE(lines[0].find(c.lparam == 0 ? folder + " removed" : folder + " still there with 1 entries"),
              std::string::npos)
        << lines[0];
  }
}

// An uninstaller that takes away the record the folder is found by, and the folder with it,
// has uninstalled the game: it is judged by the folder the game had.
TEST_F(SetupUninstall, AnUninstallerThatTookItsRecordAlongIsJudgedByTheFolderItLeft) {
  const struct {
    const char* script;
    int lparam;
  } cases[] = {
      {"rm -r \"$PWD\"\nexit 0\n", 0},
      {"exit 0\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    main_.Clear();
    fs::create_directories(install_.host);
    test_support::WriteFile(install_.host / "game.exe", "game");
    WriteScript(tools_.host / "unins 000.exe", c.script);
    // No InstallLocation: after the uninstaller the folder can no longer be looked up.
    win::RegDeleteTreeW(win::HKEY_LOCAL_MACHINE, kUninstallKey);
    SetRegistryString(win::HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", tools_.windows + L"\\unins 000.exe");
    GameInfo game;
    game.id = 10004;
    game.locationSearchType = 1;
    game.searchString = L"{ZORK}";
    game.installpath = install_.windows + L"\\";
    game.status = kStatusInstalled;
    ASSERT_TRUE(game.Uninstall(main_.hwnd));
    ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
    EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, c.lparam);
    auto lock = LockRecords();
    // Read under the records lock, since the waiting thread sets status and installpath: a removed
    // folder clears installpath and marks not installed.
    EXPECT_EQ(game.status, c.lparam == 0 ? kStatusNotInstalled : kStatusInstalled);
    EXPECT_EQ(game.installpath.empty(), c.lparam == 0);
  }
}

TEST_F(SetupUninstall, MissingOwnUninstallerStartsNothing) {
  GameInfo game;
  game.locationSearchType = 0;
  game.searchString = L"{NONE}";
  game.installpath = install_.windows + L"\\";
  game.status = kStatusInstalled;
  // A missing relative uninstaller and one that climbs into Tools (where no file is written here)
  // both fail with kNoUninstallerText and keep the status.
  for (const wchar_t* path : {L"unins.exe", L"..\\Tools\\unins 000.exe"}) {
    game.unSetupExePath = path;
    const UninstallOutcome outcome = game.Uninstall(main_.hwnd);
    EXPECT_EQ(outcome.kind, UninstallOutcome::kFailed);
    EXPECT_EQ(outcome.reason, kNoUninstallerText);
    EXPECT_EQ(game.status, kStatusInstalled);
  }
}

TEST_F(GameActions, MsiUninstallRemovesWhatTheProductInstalled) {
  GameInfo game;
  game.id = 10005;
  game.installType = kInstallMsi;
  game.status = kStatusInstalled;
  // Before any MSI install there is no product code to remove, so the uninstall fails and the
  // status stays.
  EXPECT_EQ(game.Uninstall(main_.hwnd).kind, UninstallOutcome::kFailed);  // no GUID yet
  EXPECT_EQ(game.status, kStatusInstalled);

  TestFolder package(L"msi package");
  ASSERT_TRUE(test_support::BuildMsi(package.host, "game", test_support::GameWxs("10005", test_support::kEmbeddedMedia)));
  const std::wstring target = downloads_.windows + L"\\Games\\Msi Game\\";
  // Installs the built package to target through the GAMEPATH property, under the id 10005.
  ASSERT_EQ(msi::MsiInstallGameProductW(win::ToWindowsPath(package.Host("game.msi")).c_str(),
                                        (L"GAMEPATH=\"" + target + L"\"").c_str(), L"10005"),
            msi::ERROR_SUCCESS);
  const fs::path installed = Host(target);
  const fs::path desktop = Host(win::SHGetFolderPath(win::CSIDL_DESKTOPDIRECTORY));
  ASSERT_TRUE(fs::exists(installed / "data" / "levels" / "level1.dat"));
  ASSERT_TRUE(fs::exists(desktop / "Test Game 10005.desktop"));
  // A file the package never installed, which the uninstall must keep.
  WriteFile(installed / "save.dat", "the player's");
  const std::wstring key = L"SOFTWARE\\TesselClient\\Games\\10005";
  game.installpath = target;
  game.status = kStatusInstalled;
  ASSERT_TRUE(game.Uninstall(main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->wparam, 10005u);
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, 0);
  {
    auto lock = LockRecords();
    EXPECT_EQ(game.status, kStatusNotInstalled);
    EXPECT_EQ(game.installpath, L"");
  }
  // The product's files, folders, values and desktop entry go; the player's file stays.
  EXPECT_FALSE(fs::exists(installed / "game.exe"));
  EXPECT_FALSE(fs::exists(installed / "data"));
  EXPECT_EQ(ReadFile(installed / "save.dat"), "the player's");
  EXPECT_FALSE(fs::exists(desktop / "Test Game 10005.desktop"));
  // Both the Path and the GUID values are gone from the game's key.
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, key, L"Path"), L"");
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, key, L"GUID"), L"");

  // Once removed, a "GUID" value in the game's key names nothing to remove: the product code
  // comes only from what the installation recorded.
  main_.Clear();
  // A GUID value written back after the removal; the uninstall must still fail and keep the
  // player's file.
  SetRegistryString(win::HKEY_CURRENT_USER, key, L"GUID", L"{6A0B2C1D-0000-4000-8000-000000010005}");
  game.status = kStatusInstalled;
  EXPECT_EQ(game.Uninstall(main_.hwnd).kind, UninstallOutcome::kFailed);
  EXPECT_EQ(game.status, kStatusInstalled);
  EXPECT_EQ(ReadFile(installed / "save.dat"), "the player's");
}

// The package of the second game writes the first game's product code as its "GUID": its
// uninstall still removes its own product and leaves the first game installed.
TEST_F(GameActions, MsiUninstallRemovesTheProductItsInstallRecordedNotTheOneThePackageNames) {
  const std::string first_code = "{6A0B2C1D-0000-4000-8000-000000010011}";
  TestFolder packages(L"msi packages");
  std::string hostile = test_support::GameWxs("10012", test_support::kEmbeddedMedia);
  const std::string own_guid = R"(Name="GUID" Type="string" Value="[ProductCode]")";
  // Makes sure the text to replace exists, so the second package really does write first_code.
  ASSERT_NE(hostile.find(own_guid), std::string::npos);
  hostile.replace(hostile.find(own_guid), own_guid.size(), R"(Name="GUID" Type="string" Value=")" + first_code + "\"");
  ASSERT_TRUE(test_support::BuildMsi(packages.host / "first", "game", test_support::GameWxs("10011", test_support::kEmbeddedMedia)));
  ASSERT_TRUE(test_support::BuildMsi(packages.host / "second", "game", hostile));
  const std::wstring first_target = downloads_.windows + L"\\Games\\First\\";
  const std::wstring second_target = downloads_.windows + L"\\Games\\Second\\";
  ASSERT_EQ(msi::MsiInstallGameProductW(win::ToWindowsPath(packages.host / "first" / "game.msi").c_str(),
                                        (L"GAMEPATH=\"" + first_target + L"\"").c_str(), L"10011"),
            msi::ERROR_SUCCESS);
  ASSERT_EQ(msi::MsiInstallGameProductW(win::ToWindowsPath(packages.host / "second" / "game.msi").c_str(),
                                        (L"GAMEPATH=\"" + second_target + L"\"").c_str(), L"10012"),
            msi::ERROR_SUCCESS);
  // Confirms the second install wrote first_code as its GUID value.
  ASSERT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10012", L"GUID"),
            foundation::Utf8ToWide(first_code));

  GameInfo second;
  second.id = 10012;
  second.installType = kInstallMsi;
  second.installpath = second_target;
  second.status = kStatusInstalled;
  // The code the second install recorded is not first_code, the value its package wrote.
  EXPECT_EQ(second.RecordedProductCode(), L"{6A0B2C1D-0000-4000-8000-000000010012}");
  ASSERT_TRUE(second.Uninstall(main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, 0);
  EXPECT_FALSE(fs::exists(fs::path(Host(second_target)) / "game.exe"));
  // Uninstalling the second game leaves the first game's files and Path record.
  EXPECT_TRUE(fs::exists(fs::path(Host(first_target)) / "game.exe"));
  EXPECT_TRUE(fs::exists(fs::path(Host(first_target)) / "data" / "levels" / "level1.dat"));
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10011", L"Path"),
            first_target);

  // The first game still uninstalls by its own record.
  main_.Clear();
  GameInfo first;
  first.id = 10011;
  first.installType = kInstallMsi;
  first.installpath = first_target;
  first.status = kStatusInstalled;
  ASSERT_TRUE(first.Uninstall(main_.hwnd));
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
  EXPECT_FALSE(fs::exists(fs::path(Host(first_target)) / "game.exe"));
}

// A game that the previous version installed (its product recorded without the game) is
// uninstalled by the client, and its product-code record goes with it.
TEST_F(GameActions, MsiUninstallOfAGameThePreviousVersionInstalled) {
  const std::wstring target = downloads_.windows + L"\\Games\\Earlier\\";
  const std::wstring code = L"{6A0B2C1D-0000-4000-8000-000000010021}";
  const fs::path desktop = Host(win::SHGetFolderPath(win::CSIDL_DESKTOPDIRECTORY));
  // WriteEarlierMsiInstall lays down the folder, the desktop entry and the product records for id
  // 10021 with the given code.
  test_support::WriteEarlierMsiInstall(Host(target), target, "10021", code, desktop);
  GameInfo game;
  game.id = 10021;
  game.installType = kInstallMsi;
  game.installpath = target;
  game.status = kStatusInstalled;
  test_support::LogCapture log;
  ASSERT_TRUE(game.Uninstall(main_.hwnd)) << log.Text();
  ASSERT_TRUE(main_.PumpUntilMessage(WM_UNINSTALL_FINISHED));
  EXPECT_EQ(main_.Find(WM_UNINSTALL_FINISHED)->lparam, 0);
  EXPECT_FALSE(fs::exists(fs::path(Host(target)) / "game.exe"));
  EXPECT_FALSE(fs::exists(desktop / "Test Game 10021.desktop"));
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10021", L"Path"), L"");
  // Both installer records, the one under the product code and the one under the game id, must be
  // gone.
  for (const std::wstring& record : {L"Products\\" + code, std::wstring(L"GameProducts\\10021")}) {
    win::HKEY key = nullptr;
    EXPECT_NE(win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (L"SOFTWARE\\TesselClient\\Installer\\" + record).c_str(), 0,
                                 win::KEY_READ, &key),
              win::ERROR_SUCCESS)
        << foundation::WideToUtf8(record);
  }
  // The product was found through those records, so the not-recorded line never appears.
  EXPECT_EQ(log.Count("no installed product is recorded"), 0) << log.Text();
}

TEST_F(GameActions, UninstallerEndWithoutAFolderFoundCountsAsInstalled) {
  GameInfo game;
  game.id = 10006;
  // No key means no folder is found, and the test expects that to count as still installed, with
  // lparam 1.
  game.installType = kInstallRar;  // no key: no folder found
  EXPECT_TRUE(game.OnUninstallerExited(main_.hwnd));
  EXPECT_EQ(game.status, kStatusInstalled);
  ASSERT_EQ(main_.Messages().size(), 1u);
  EXPECT_EQ(main_.Messages()[0].lparam, 1);
}

class SaveData : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
};

TEST_F(SaveData, FolderByKind) {
  const std::string documents = foundation::WideToAnsi(foundation::GetDocumentsFolder());
  GameInfo game;
  game.savedataFolder = "unchanged";
  // Kind 0 leaves the folder as it was.
  game.ResolveSaveDataFolder(0, "Saves");
  EXPECT_EQ(game.savedataFolder, "unchanged");
  // With no install folder, kind 5 gives the sub-folder alone, without its trailing backslash.
  game.ResolveSaveDataFolder(5, "Saves\\");
  EXPECT_EQ(game.savedataFolder, "Saves");  // no install folder: the sub-folder alone
  // Kind 1 joins the documents folder and the sub-folder, with the UTF-8 sub-folder converted to
  // ANSI and its trailing backslash dropped.
  game.ResolveSaveDataFolder(1, "My Games\\存档\\");
  EXPECT_EQ(game.savedataFolder, documents + foundation::Utf8ToAnsi("My Games\\存档"));
  // A climbing sub-folder is refused and the previous value is kept.
  game.ResolveSaveDataFolder(1, "..\\..\\Windows");
  EXPECT_EQ(game.savedataFolder, documents + foundation::Utf8ToAnsi("My Games\\存档"));
  GameInfo roaming;
  roaming.ResolveSaveDataFolder(3, "A");
  GameInfo four;
  four.ResolveSaveDataFolder(4, "A");
  // Kinds 3 and 4 resolve "A" to the same folder, and that folder is not "A" itself.
  EXPECT_EQ(four.savedataFolder, roaming.savedataFolder);
  EXPECT_NE(four.savedataFolder, "A");
}

}  // namespace
}  // namespace games
