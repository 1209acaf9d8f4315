/*
 * Tests MakeQuietUninstallCommand and RemoveLegacyProduct. MakeQuietUninstallCommand puts "/q "
 * before every case-sensitive "/X" in a command. RemoveLegacyProduct reads the uninstall command
 * registered under kLegacyProductCode, makes it quiet, splits it into a program and arguments,
 * starts that program and waits for it to end. The fixture registers a command and writes a script
 * standing in for the uninstaller, which records each argument on its own line. The tests can then
 * see what ran and how the command was split.
 */
#include "foundation/legacy_product.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/text_conversions.h"
#include "tests/support/recording_shell.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

// The insertion is a plain text search. It repeats for every match, needs no space before /X,
// ignores an existing /q and skips a lower-case /x.
TEST(MakeQuietUninstallCommandTest, EveryXSwitchBecomesQuiet) {
  const struct {
    const wchar_t* command;
    const wchar_t* expected;
  } cases[] = {
      {L"MsiExec.exe /X{7487CB46-8924-4798-BCA6-B367DC1FE7DC}",
       L"MsiExec.exe /q /X{7487CB46-8924-4798-BCA6-B367DC1FE7DC}"},
      {L"MsiExec.exe /I{7487CB46}", L"MsiExec.exe /I{7487CB46}"},  // no "/X": unchanged
      {L"a /X b /X", L"a /q /X b /q /X"},
      {L"/X/X", L"/q /X/q /X"},
      {L"/q /X", L"/q /q /X"},  // an existing "/q" is not looked at
      {L"a /x b", L"a /x b"},   // the search is case-sensitive
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeQuietUninstallCommand(c.command), c.expected) << c.command;
}

class RemoveLegacyProductTest : public testing::Test {
 protected:
  void Register(const std::wstring& command) {
    // Stores the command as the UninstallString value of the product's uninstall key.
    test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE,
                               std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                   kLegacyProductCode,
                               L"UninstallString", command);
  }
  // An uninstaller that takes a moment, then writes its arguments one a line.
  void WriteUninstaller(const std::string& name) {
    test_support::WriteScript(folder_.Host(name),
                              "sleep 0.3\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  folder_.Host("args.txt").string() + "\"\n");
  }
  std::string Arguments() { return test_support::ReadFile(folder_.Host("args.txt")); }

  test_support::ScopedRoot root_;
  test_support::TestFolder folder_{L"legacy"};
};

TEST_F(RemoveLegacyProductTest, RunsTheQuietCommandAndWaitsForIt) {
  WriteUninstaller("msiexec");
  Register(L"C:\\legacy\\MsiExec.exe /X{7487CB46-8924-4798-BCA6-B367DC1FE7DC}");
  EXPECT_TRUE(RemoveLegacyProduct());
  // Written 0.3 s after the start: there only because start-up waited.
  EXPECT_EQ(Arguments(), "/q\n/X{7487CB46-8924-4798-BCA6-B367DC1FE7DC}\n");
}

TEST_F(RemoveLegacyProductTest, ACommandWithoutXRunsUnchanged) {
  WriteUninstaller("uninst");
  // A command without /X runs as written, each switch arriving as its own argument.
  Register(L"C:\\legacy\\uninst.exe /I{7487CB46} /passive");
  EXPECT_TRUE(RemoveLegacyProduct());
  EXPECT_EQ(Arguments(), "/I{7487CB46}\n/passive\n");
}

TEST_F(RemoveLegacyProductTest, TheCommandIsSplitNeverReadByAShell) {
  std::filesystem::create_directories(folder_.Host("My Tools"));
  WriteUninstaller("My Tools/remove");
  const std::string pwned = folder_.Host("pwned").string();
  // The quoted program path must stay one token even though it has a space. $(...), the semicolon,
  // backquotes and > must each reach the program as literal text.
  Register(L"\"C:\\legacy\\My Tools\\remove\" /X{A} \"$(touch " + Utf8ToWide(pwned) + L")\" a;b `id` >out");
  EXPECT_TRUE(RemoveLegacyProduct());
  EXPECT_EQ(Arguments(), "/q\n/X{A}\n$(touch " + pwned + ")\na;b\n`id`\n>out\n");
  // Neither the command substitution nor the redirection was carried out.
  EXPECT_FALSE(std::filesystem::exists(folder_.Host("pwned")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Host("out")));
}

TEST_F(RemoveLegacyProductTest, NothingRunsWithoutAnUninstallValue) {
  // A missing value and an empty one both count as failure.
  EXPECT_FALSE(RemoveLegacyProduct());
  Register(L"");
  EXPECT_FALSE(RemoveLegacyProduct());
}

TEST_F(RemoveLegacyProductTest, OnlyAProgramRunsNeverTheShell) {
  // Records what is handed to the shell to open. It must stay empty when a command names a missing
  // file, a text file, a folder or a URL.
  test_support::ScopedRecordingShell shell;
  test_support::WriteFile(folder_.Host("readme.txt"), "not a program");
  for (const wchar_t* command : {L"C:\\legacy\\absent.exe /X{A}", L"C:\\legacy\\readme.txt /X{A}",
                                 L"C:\\legacy /X{A}", L"http://127.0.0.1/uninstall /X{A}"}) {
    Register(command);
    EXPECT_FALSE(RemoveLegacyProduct());
  }
  EXPECT_TRUE(shell->Opened().empty());
}

}  // namespace
}  // namespace foundation
