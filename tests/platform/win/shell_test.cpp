/*
 * Checks how the shell layer hands a target to the host. IsUrl and ShellTargetToHost decide
 * whether text passes through as a URL or is mapped as a Windows path. XdgShell starts the first
 * xdg-open it finds through PATH. Each launch test puts a fake xdg-open script in a fresh folder
 * at the head of PATH, then reads what the script recorded or what got logged. The last test swaps
 * the process-wide shell for a recorder.
 */
#include "platform/win/shell.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/log_capture.h"
#include "tests/support/recording_shell.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(IsUrl, TellsUrlsFromWindowsPaths) {
  struct Case {
    std::wstring text;
    bool url;
  };
  const Case cases[] = {
      {L"https://example.test/", true}, {L"mailto:someone@example.test", true},
      {L"tesselclient://rungame/?id=1", true}, {L"C:\\Games", false}, {L"c:/games", false},
      {L"readme.txt", false}, {L"", false}, {L"1http://x", false}, {L"a b://x", false},
  };
  // Drive-letter paths, text starting with a digit and a scheme holding a space all count as
  // paths. The printed text names any failing case.
  for (const Case& c : cases) EXPECT_EQ(win::IsUrl(c.text), c.url) << testing::PrintToString(c.text);
}

TEST(ShellTargetToHost, MapsWindowsPathsOnly) {
  // URLs go through as UTF-8 unchanged, non-ASCII text and query included. Windows paths become
  // whatever ToHostPath gives.
  EXPECT_EQ(win::ShellTargetToHost(L"https://example.test/游戏?a=1"), "https://example.test/游戏?a=1");
  EXPECT_EQ(win::ShellTargetToHost(L"C:\\docs\\a b.txt"), (*win::ToHostPath(L"C:\\docs\\a b.txt")).string());
}

// Waits until the fake opener has written its record.
std::string AwaitRecord(const fs::path& path) {
  std::string text;
  // Polls every 10 ms for up to 60 s. A record counts only once it ends in a newline, so a
  // half-written file is never taken.
  test_support::WaitUntil(
      [&] {
        text = test_support::ReadFile(path);
        return !text.empty() && text.back() == '\n';
      },
      60s, 10ms);
  // Gives an empty string on timeout, so the comparison fails showing no text instead of a partial
  // line.
  return !text.empty() && text.back() == '\n' ? text : "";
}

TEST(XdgShell, RunsXdgOpenWithTheTargetAsOneArgument) {
  test_support::TestFolder folder(L"shell_xdg");
  const fs::path record = folder.Host("record.txt");
  // The fake writes its argument count and first argument, joined by a bar, into the record file.
  test_support::WriteScript(folder.Host("xdg-open"),
                            "printf '%s|%s\\n' \"$#\" \"$1\" > '" + record.string() + "'\n");
  // Only the test folder and the system directories are searched, so the fake is found before any
  // other xdg-open.
  test_support::ScopedPath path(folder.host.string() + ":/usr/bin:/bin");
  win::XdgShell shell;
  // The space and the semicolon must reach the opener inside one argument and never be run by a
  // shell, so the record must start with 1.
  ASSERT_TRUE(shell.Open(L"C:\\docs\\a b; rm -rf x.txt"));
  EXPECT_EQ(AwaitRecord(record), "1|" + win::ToHostPath(L"C:\\docs\\a b; rm -rf x.txt")->string() + "\n");
  // Removing the record makes the next wait see only the second launch's output.
  fs::remove(record);
  ASSERT_TRUE(shell.Open(L"https://example.test/?a=1&b=$(id)"));
  EXPECT_EQ(AwaitRecord(record), "1|https://example.test/?a=1&b=$(id)\n");
  EXPECT_FALSE(shell.Open(L""));
}

// The opener fails only after it started (no program for the target): a log line says so.
TEST(XdgShell, AnOpenerThatFailsLeavesALogLineWithTheTargetAndItsExitCode) {
  test_support::LogCapture log;
  test_support::TestFolder folder(L"shell_failing");
  test_support::WriteScript(folder.Host("xdg-open"), "echo 'no method available' >&2\nexit 3\n");
  test_support::ScopedPath path(folder.host.string() + ":/usr/bin:/bin");
  // Open succeeds because the opener started. Its failure only shows up later, in the log.
  ASSERT_TRUE(win::XdgShell().Open(L"C:\\VTGameFile\\StarVoyage"));
  const std::string host = win::ToHostPath(L"C:\\VTGameFile\\StarVoyage")->string();
  ASSERT_TRUE(test_support::WaitUntil([&] { return log.Count("xdg-open could not open") > 0; }, 60s, 10ms));
  // Exactly one line carries the host path and exit code 3.
  EXPECT_EQ(log.Count("shell: xdg-open could not open " + host + ": exit code 3 (no program here opens it)"), 1)
      << log.Text();
}

TEST(XdgShell, FailsWithoutXdgOpen) {
  test_support::TestFolder folder(L"shell_none");
  // The search path holds only the empty folder, so no xdg-open exists and Open fails at once.
  test_support::ScopedPath path(folder.host.string());
  EXPECT_FALSE(win::XdgShell().Open(L"https://example.test/"));
}

TEST(Shell, ProcessWideShellCanBeReplacedAndRestored) {
  auto original = win::GetShell();
  ASSERT_NE(dynamic_cast<win::XdgShell*>(original.get()), nullptr);
  {
    test_support::ScopedRecordingShell recorder;
    EXPECT_TRUE(win::GetShell()->Open(L"https://example.test/"));
    EXPECT_EQ(recorder->Opened(), std::vector<std::wstring>{L"https://example.test/"});
  }
  // Leaving the scope restores the very same shell object, compared as a pointer.
  EXPECT_EQ(win::GetShell(), original);
}

}  // namespace
