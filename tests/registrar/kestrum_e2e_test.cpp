// Kestrum and Parvolo run for real: the registrar registers the URL scheme in the registry
// and with the desktop, the main program starts it when the scheme does not point at it, and
// a link opened through the desktop reaches the running main program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/main_window_messages.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "foundation/url_protocol.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;

constexpr char kEntry[] = "parvolo-tesselclient.desktop";

// A test root whose desktop folders lie inside it; no desktop of the machine is asked. The
// runtime folder (window sockets) gets a short path of its own below the program's root.
class DesktopRoot {
 public:
  DesktopRoot() : runtime_(ShortRuntimeFolder()) {
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
    setenv("HOME", root_.path().c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
    unsetenv("KDE_FULL_SESSION");
    unsetenv("GNOME_DESKTOP_SESSION_ID");
  }
  const fs::path& path() const { return root_.path(); }

 private:
  static fs::path ShortRuntimeFolder() {
    static int counter = 0;
    fs::path folder = fs::path(std::getenv("PARVOLO_ROOT")) / ("r" + std::to_string(counter++));
    fs::create_directories(folder);
    return folder;
  }

  fs::path runtime_;
  test_support::ScopedRoot root_;
};

// Runs a command line of the test (no outside input in it) and gives its output.
std::string Run(const std::string& command) {
  const fs::path out = fs::path(std::getenv("PARVOLO_ROOT")) / "command.out";
  if (std::system((command + " > '" + out.string() + "' 2>&1").c_str()) != 0) return "(failed)";
  std::string text = test_support::ReadFile(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string DefaultHandler() { return Run("xdg-mime query default x-scheme-handler/tesselclient"); }

std::string OpenCommand() {
  return foundation::ReadRegStringA(win::HKEY_CLASSES_ROOT, "tesselclient\\Shell\\Open\\Command", "");
}

std::string CommandFor(const fs::path& program) {
  return foundation::MakeUrlProtocolCommand(foundation::WideToAnsi(win::ToWindowsPath(program)));
}

std::string LogText() {
  std::string text;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*win::ToHostPath(foundation::GetLogFolder()), ec))
    if (entry.is_regular_file()) text += test_support::ReadFile(entry.path());
  return text;
}

const fs::path kProgramFolder = fs::path(PARVOLO_PROGRAM).parent_path();

TEST(KestrumTest, RegistersTheSchemeForTheProgramBesideIt) {
  DesktopRoot root;
  for (int run = 0; run < 2; ++run) {  // the second run finds everything in place
    test_support::StartedProgram kestrum(PARVOLO_KESTRUM, {}, {}, root.path() / ("kestrum" + std::to_string(run)));
    ASSERT_EQ(kestrum.Wait(60s), 0) << kestrum.Errors();
    EXPECT_EQ(OpenCommand(), CommandFor(PARVOLO_PROGRAM));
    EXPECT_EQ(foundation::ReadRegStringA(win::HKEY_CLASSES_ROOT, "tesselclient", ""), "URL:tesselclient protocol");
    EXPECT_EQ(DefaultHandler(), kEntry);
    EXPECT_TRUE(foundation::IsUrlSchemeInPlace(
        "tesselclient", foundation::WideToAnsi(win::ToWindowsPath(PARVOLO_PROGRAM))));
    EXPECT_NE(kestrum.Errors().find("the URL scheme tesselclient opens "), std::string::npos) << kestrum.Errors();
  }
}

TEST(KestrumTest, WhatCannotBeWrittenEndsWithZeroAndALogLine) {
  const struct {
    const char* name;
    const char* spoil;  // a path below the root made into what cannot be written
    bool as_folder;
    const char* line;
  } cases[] = {
      {"registry", "registry/HKCR.db", true, "the URL scheme could not be registered"},
      {"applications folder", "data/applications", false, "the URL scheme was not given to the desktop"},
      {"configuration folder", "config", false, "the URL scheme was not given to the desktop: xdg-mime did not make the entry the default handler"},
  };
  for (const auto& c : cases) {
    DesktopRoot root;
    fs::create_directories((root.path() / c.spoil).parent_path());
    if (c.as_folder) fs::create_directories(root.path() / c.spoil);
    else test_support::WriteFile(root.path() / c.spoil, "not a folder");
    test_support::StartedProgram kestrum(PARVOLO_KESTRUM, {}, {}, root.path() / "kestrum");
    EXPECT_EQ(kestrum.Wait(60s), 0) << c.name;
    EXPECT_NE(kestrum.Errors().find(c.line), std::string::npos) << c.name << "\n" << kestrum.Errors();
    EXPECT_EQ(kestrum.Errors().find("the URL scheme tesselclient opens"), std::string::npos) << c.name;
  }
}

// Parvolo in `folder` (hard links of the build's files, or copies), with what lies beside it.
fs::path PlaceProgram(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : {"Parvolo", "Kestrum", "Lingotta_u.so", "Trelisk.so", "skin.ui", "skin2.ui"}) {
    std::error_code error;
    fs::create_hard_link(kProgramFolder / name, folder / name, error);
    if (error) fs::copy_file(kProgramFolder / name, folder / name, fs::copy_options::overwrite_existing);
  }
  return folder / "Parvolo";
}

// Starts the program, waits until it has started Kestrum and the scheme points at it, opens
// a link with `opener` and waits until the running program has it.
void OpenLinkThroughTheDesktop(const fs::path& program, const std::string& opener) {
  test_support::StartedProgram parvolo(program, {"-su"}, {}, fs::path(std::getenv("PARVOLO_ROOT")) / "parvolo");
  ASSERT_TRUE(WaitUntil([] { return LogText().find("main window ready") != std::string::npos; }, 60s))
      << parvolo.Errors();
  EXPECT_TRUE(WaitUntil([&] { return OpenCommand() == CommandFor(program) && DefaultHandler() == kEntry; }, 60s))
      << OpenCommand() << "\n" << DefaultHandler() << "\n" << parvolo.Errors();

  const std::string url = "tesselclient://rungame/?id=20001";
  const std::string opened = Run(opener + " '" + url + "'");
  EXPECT_EQ(opened.find("(failed)"), std::string::npos) << opened;
  EXPECT_TRUE(WaitUntil([&] {
    return LogText().find("command line from a second instance: " + url) != std::string::npos;
  }, 60s)) << LogText() << "\n" << opened << "\n" << parvolo.Errors();

  const win::HWND window = win::FindWindowW(foundation::kMainWindowClassName, nullptr);
  ASSERT_NE(window, nullptr);
  win::PostMessageW(window, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(parvolo.Wait(30s), 0) << parvolo.Errors();
}

TEST(SchemeLinkTest, XdgOpenReachesTheRunningProgramThatRegisteredItself) {
  DesktopRoot root;
  EXPECT_NE(DefaultHandler(), kEntry);
  // Without a desktop, xdg-open asks the handlers of the desktop entries only when a display
  // is named.
  OpenLinkThroughTheDesktop(PlaceProgram(root.path() / "box"), "DISPLAY=\"${DISPLAY:-:0}\" xdg-open");
}

TEST(SchemeLinkTest, AProgramFolderWithBlanksStillGetsTheLinkAsOneArgument) {
  DesktopRoot root;
  OpenLinkThroughTheDesktop(PlaceProgram(root.path() / "Program Files" / "Parvolo Box"), "gio open");
}

}  // namespace
