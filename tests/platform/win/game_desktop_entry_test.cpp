// A game's launchers for the Linux desktop: where they go (the applications folder, and the
// desktop folder as xdg-user-dir finds it), that desktop-file-validate takes them, that the
// desktop's own launcher starts the client with the game's command whatever its path holds,
// and that they are removed again. Every folder is a temporary one (HOME included).
#include "platform/win/game_desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;

// Saves HOME and the two XDG variables, then points them into a per-process folder under the root.
// TearDown restores each one, or unsets it when it was not set before, so no test leaves the real
// home in play.
class GameDesktopEntry : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      if (const char* value = std::getenv(name)) saved_[name] = value;
    // The process id in the name keeps test runs started at the same time out of each other's
    // folders.
    folder_ = fs::path(std::getenv("PARVOLO_ROOT")) / ("desktop-entry-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(home_());
    setenv("HOME", home_().c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      if (saved_.count(name)) setenv(name, saved_[name].c_str(), 1);
      else unsetenv(name);
    }
    fs::remove_all(folder_);
  }

  fs::path home_() const { return folder_ / "home"; }
  // Writes user-dirs.dirs in the config folder that XDG_CONFIG_HOME names, where both
  // UserDesktopFolder and xdg-user-dir read it.
  void UserDirs(const std::string& text) {
    fs::create_directories(folder_ / "config");
    test_support::WriteFile(folder_ / "config" / "user-dirs.dirs", text);
  }
  // What xdg-user-dir prints for the desktop.
  std::string XdgUserDir() {
    // Runs the real tool with the scratch folder as its working folder and its output captured.
    // The trailing newline is cut so the output compares as a path.
    test_support::StartedProgram tool("/usr/bin/xdg-user-dir", {"DESKTOP"}, folder_, folder_ / "out");
    EXPECT_EQ(tool.Wait(10s), 0);
    std::string out = tool.Output();
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  fs::path folder_;
  std::map<std::string, std::string> saved_;
};

TEST_F(GameDesktopEntry, TheDesktopFolderIsTheOneXdgUserDirNames) {
  const struct {
    const char* label;
    const char* user_dirs;  // nullptr: no file
    const char* made;       // the folder made below the home folder; nullptr: none
    bool found;
  } cases[] = {
      {"no file, Desktop in the home folder", nullptr, "Desktop", true},
      {"no file and no folder", nullptr, nullptr, false},
      {"the home form", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "桌面", true},
      {"an absolute path", "XDG_DESKTOP_DIR=\"@/Schreibtisch\"\n", "Schreibtisch", true},
      {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, false},
      {"a folder that is not there", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(home_());
    fs::create_directories(home_());
    fs::remove(folder_ / "config" / "user-dirs.dirs");
    if (c.user_dirs != nullptr) {
      std::string text = c.user_dirs;
      // '@' in a case's text is replaced by the home path, which builds the absolute-path form of
      // the line.
      if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, home_().string());
      UserDirs(text);
    }
    if (c.made != nullptr) fs::create_directories(home_() / c.made);
    const std::optional<fs::path> desktop = win::UserDesktopFolder();
    ASSERT_EQ(desktop.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(*desktop, home_() / c.made);
      // The tool's output is normalised before it is compared with the function's result, so both
      // must name the same folder.
      EXPECT_EQ(fs::path(XdgUserDir()).lexically_normal(), *desktop);
    }
  }
}

// The client's path holds what the Exec rules reserve: the desktop's launcher still starts it
// with the game's command as its one argument.
TEST_F(GameDesktopEntry, TheEntryIsValidStartsTheClientWithTheGameAndIsRemoved) {
  UserDirs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
  fs::create_directories(home_() / "Desktop");
  // The client's folder holds a space, $HOME, double quotes, backticks, a backslash and single
  // quotes, all of which the Exec line has to carry through unchanged.
  const fs::path client_folder = folder_ / "Pro gram $HOME \"q\" `x` \\b 'y'";
  fs::create_directories(client_folder);
  const fs::path client = client_folder / "Parvolo";
  const fs::path received = folder_ / "received";
  // The script writes to a .tmp file and then renames it, so once received exists it is complete.
  // The wait at 582 relies on this.
  test_support::WriteScript(client, "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + received.string() +
                                        ".tmp\"\nmv \"" + received.string() + ".tmp\" \"" + received.string() + "\"\n");
  const fs::path icon = folder_ / "icon 1.png";
  test_support::WriteFile(icon, "png");

  win::GameLauncher launcher;
  launcher.game_id = 20003;
  // A name with non-ASCII text, double quotes and a backslash, so the Name line's escaping is
  // tested too.
  launcher.name = "像素赛车 \"Pixel\" \\ Racer";
  launcher.client = client;
  launcher.icon = icon;
  std::string failure;
  ASSERT_TRUE(win::WriteGameDesktopEntries(launcher, &failure)) << failure;
  EXPECT_EQ(failure, "");
  const fs::path in_menu = folder_ / "data" / "applications" / "parvolo-game-20003.desktop";
  const fs::path on_desktop = home_() / "Desktop" / "parvolo-game-20003.desktop";
  ASSERT_TRUE(fs::exists(in_menu));
  // The desktop copy must be byte for byte the same as the menu entry.
  EXPECT_EQ(ReadFile(on_desktop), ReadFile(in_menu));
  struct stat mode {};
  ASSERT_EQ(::stat(on_desktop.c_str(), &mode), 0);
  // The desktop copy needs the owner's execute bit.
  EXPECT_NE(mode.st_mode & S_IXUSR, 0u);
  // In the Name line only the backslash is doubled; the quotes stay as they are.
  EXPECT_NE(ReadFile(in_menu).find("\nName=像素赛车 \"Pixel\" \\\\ Racer\n"), std::string::npos) << ReadFile(in_menu);

  test_support::StartedProgram validate("/usr/bin/desktop-file-validate", {in_menu.string()}, folder_, folder_ / "out");
  EXPECT_EQ(validate.Wait(30s), 0) << validate.Output() << validate.Errors();
  // An empty output means the validator printed no hints or warnings either, not only that it
  // exited with 0.
  EXPECT_EQ(validate.Output(), "") << ReadFile(in_menu);

  // The desktop's own launcher reads the Exec line back.
  test_support::StartedProgram launch("/usr/bin/gio", {"launch", in_menu.string()}, folder_, folder_ / "out");
  EXPECT_EQ(launch.Wait(30s), 0) << launch.Errors();
  ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(received); }, 30s));
  // The client is started with $0 as its own path and exactly one argument, the game's address for
  // id 20003.
  EXPECT_EQ(ReadFile(received), client.string() + "\ntesselclient://rungame/?id=20003\n");

  // A '%' in the client's path: GLib would not find the program, so the URL is opened.
  const fs::path percent_folder = folder_ / "100%";
  fs::create_directories(percent_folder);
  fs::copy_file(client, percent_folder / "Parvolo");
  launcher.client = percent_folder / "Parvolo";
  ASSERT_TRUE(win::WriteGameDesktopEntries(launcher, &failure)) << failure;
  // With a % in the client's path, the Exec line falls back to xdg-open with the game's address,
  // and the entry must still validate.
  EXPECT_NE(ReadFile(in_menu).find("\nExec=xdg-open \"tesselclient://rungame/?id=20003\"\n"), std::string::npos)
      << ReadFile(in_menu);
  test_support::StartedProgram again("/usr/bin/desktop-file-validate", {in_menu.string()}, folder_, folder_ / "out");
  EXPECT_EQ(again.Wait(30s), 0) << again.Output();

  // The return value counts the files removed: 2 here, the menu entry and the desktop copy. A
  // second call finds nothing and returns 0.
  EXPECT_EQ(win::RemoveGameDesktopEntries(20003), 2);
  EXPECT_FALSE(fs::exists(in_menu));
  EXPECT_FALSE(fs::exists(on_desktop));
  EXPECT_EQ(win::RemoveGameDesktopEntries(20003), 0);
}

TEST_F(GameDesktopEntry, WithoutTheClientTheDesktopOpensTheGamesAddressAndNoDesktopFolderIsNoFailure) {
  win::GameLauncher launcher;
  launcher.game_id = 20004;
  launcher.name = "水晶矿坑";
  std::string failure;
  // No client or icon is set, and no desktop folder exists because this test makes none and writes
  // no user-dirs file. Writing still succeeds.
  ASSERT_TRUE(win::WriteGameDesktopEntries(launcher, &failure)) << failure;
  const std::string entry = ReadFile(folder_ / "data" / "applications" / "parvolo-game-20004.desktop");
  EXPECT_NE(entry.find("\nExec=xdg-open \"tesselclient://rungame/?id=20004\"\n"), std::string::npos) << entry;
  // An unset icon leaves out the Icon= line altogether.
  EXPECT_EQ(entry.find("Icon="), std::string::npos);
  // Only the menu entry was written, so removal counts 1.
  EXPECT_EQ(win::RemoveGameDesktopEntries(20004), 1);
}

// What stands under a launcher's name is replaced: a link is not followed, a file that was
// not executable becomes a launcher that is.
TEST_F(GameDesktopEntry, WhatStandsUnderTheNameIsReplacedNotFollowed) {
  const fs::path menu = folder_ / "data" / "applications";
  const fs::path desktop = home_() / "Desktop";
  fs::create_directories(menu);
  fs::create_directories(desktop);
  const fs::path outside = folder_ / "outside.txt";
  test_support::WriteFile(outside, "not a launcher");
  // A symbolic link at the menu entry's name points at a file outside, and an older,
  // non-executable file stands at the desktop entry's name.
  fs::create_symlink(outside, menu / "parvolo-game-20006.desktop");
  test_support::WriteFile(desktop / "parvolo-game-20006.desktop", "old");
  fs::permissions(desktop / "parvolo-game-20006.desktop", fs::perms(0644));

  win::GameLauncher launcher;
  launcher.game_id = 20006;
  launcher.name = "Tidewater";
  std::string failure;
  ASSERT_TRUE(win::WriteGameDesktopEntries(launcher, &failure)) << failure;
  EXPECT_EQ(failure, "");
  // The outside file is unchanged, so the link was replaced rather than written through.
  EXPECT_EQ(ReadFile(outside), "not a launcher");
  for (const fs::path& entry : {menu / "parvolo-game-20006.desktop", desktop / "parvolo-game-20006.desktop"}) {
    SCOPED_TRACE(entry.string());
    EXPECT_EQ(ReadFile(entry), *win::GameDesktopEntry(launcher));
    struct stat mode {};
    // lstat, not stat, so a link still at this name would show as a link and fail the S_ISREG
    // check.
    ASSERT_EQ(::lstat(entry.c_str(), &mode), 0);
    EXPECT_TRUE(S_ISREG(mode.st_mode));
    // The mode must be exactly 0755, whatever the old file had.
    EXPECT_EQ(mode.st_mode & 07777, 0755u);
  }
}

TEST_F(GameDesktopEntry, ANameWithALineBreakMakesNoEntry) {
  // An empty name, a newline that would start a new key line, and a trailing carriage return are
  // each refused, with a message and no file left behind.
  for (const char* name : {"", "Game\nExec=/bin/sh", "Game\r"}) {
    win::GameLauncher launcher;
    launcher.game_id = 20005;
    launcher.name = name;
    std::string failure;
    EXPECT_FALSE(win::WriteGameDesktopEntries(launcher, &failure));
    EXPECT_NE(failure, "");
    EXPECT_FALSE(fs::exists(folder_ / "data" / "applications" / "parvolo-game-20005.desktop"));
  }
}

}  // namespace
