#include "platform/win/command_line.h"

#include <gtest/gtest.h>

#include "platform/win/paths.h"

namespace {

using Args = std::vector<std::wstring>;

struct SplitCase {
  std::wstring line;
  Args expected;
};

TEST(CommandLineToArgv, FollowsTheWindowsRules) {
  const SplitCase cases[] = {
      {L"prog a b c", {L"prog", L"a", L"b", L"c"}},
      {L"\"C:\\Program Files\\Parvolo.exe\" -su", {L"C:\\Program Files\\Parvolo.exe", L"-su"}},
      {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
      {L"prog\ta\t\tb   ", {L"prog", L"a", L"b"}},
      // Backslashes are literal unless a quote follows them.
      {L"prog C:\\a\\\\b\\", {L"prog", L"C:\\a\\\\b\\"}},
      {L"prog a\\\"b", {L"prog", L"a\"b"}},
      {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},
      {L"prog a\\\\\"b c\"", {L"prog", L"a\\b c"}},
      {L"prog \\\\\\\\\"", {L"prog", L"\\\\"}},
      // A trailing backslash inside quotes escapes the closing quote.
      {L"prog \"C:\\游戏\\\" x", {L"prog", L"C:\\游戏\" x"}},
      // Quotes: empty arguments, joining, doubled quotes inside a quoted part.
      {L"prog \"\"", {L"prog", L""}},
      {L"prog \"\" \"\"", {L"prog", L"", L""}},
      {L"prog a\"\"b", {L"prog", L"ab"}},
      {L"prog \"a\"\"b\"", {L"prog", L"a\"b"}},
      {L"prog \"a\"\"b c\" d", {L"prog", L"a\"b c", L"d"}},
      {L"prog \"a b", {L"prog", L"a b"}},
      {L"prog a\"b c\"d e", {L"prog", L"ab cd", L"e"}},
      // The program name: no escapes, a quoted name ends at the next quote.
      {L"C:\\dir\\a\\\"b.exe x", {L"C:\\dir\\a\\\"b.exe", L"x"}},
      {L"\"C:\\a b\\\"c d", {L"C:\\a b\\", L"c", L"d"}},
      {L"\"prog", {L"prog"}},
      {L"\"\" a", {L"", L"a"}},
      {L" a b", {L"", L"a", L"b"}},
      {L"prog tesselclient://rungame/?id=10001", {L"prog", L"tesselclient://rungame/?id=10001"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(win::CommandLineToArgv(c.line), c.expected) << "line: " << testing::PrintToString(c.line);
  }
}

TEST(CommandLineToArgv, EmptyLineGivesTheProgramPath) {
  EXPECT_EQ(win::CommandLineToArgv(L""), Args{win::GetModuleFileName()});
}

TEST(SplitParameters, HasNoProgramName) {
  EXPECT_EQ(win::SplitParameters(L""), Args{});
  EXPECT_EQ(win::SplitParameters(L"  \t "), Args{});
  EXPECT_EQ(win::SplitParameters(L"/q /X{6A2F}"), (Args{L"/q", L"/X{6A2F}"}));
  EXPECT_EQ(win::SplitParameters(L"\"a b\"\\\"c"), (Args{L"a b\"c"}));
  EXPECT_EQ(win::SplitParameters(L"\"first arg\" x"), (Args{L"first arg", L"x"}));
}

TEST(QuoteArgument, RoundTripsThroughTheSplitter) {
  const Args arguments = {L"plain", L"", L"two words", L"a\"b", L"trail\\", L"trail space\\",
                          L"\\\\server\\share", L"\\\"", L"\"\"", L"tab\there", L"游戏 目录\\",
                          L"-su"};
  Args argv = {L"C:\\Program Files\\Parvolo.exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(win::CommandLineToArgv(win::ArgvToCommandLine(argv)), argv);
  for (const std::wstring& argument : arguments) {
    EXPECT_EQ(win::SplitParameters(win::QuoteArgument(argument)), Args{argument})
        << testing::PrintToString(argument);
  }
  EXPECT_EQ(win::QuoteArgument(L"plain"), L"plain");
}

TEST(GetCommandLine, StartsWithTheQuotedProgramPath) {
  const Args argv = win::CommandLineToArgv(win::GetCommandLine());
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], win::GetModuleFileName());
  EXPECT_EQ(Args(argv.begin() + 1, argv.end()), win::ProcessArguments());
}

}  // namespace
