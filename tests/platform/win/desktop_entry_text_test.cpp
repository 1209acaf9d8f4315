/*
 * Table checks for three helpers that prepare text for desktop entries: quoting one Exec argument,
 * doubling backslashes in a value, and finding control characters.
 */
#include "platform/win/desktop_entry_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedExecArgument, QuotesAndEscapesTheReservedCharacters) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"/opt/game/game.exe", R"("/opt/game/game.exe")"},
      {"/opt/my game/a.exe", R"("/opt/my game/a.exe")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {"$HOME/`x`", R"("\$HOME/\`x\`")"},
      {R"(C:\Games)", R"("C:\\Games")"},
      {"100%", R"("100%%")"},
      {"", R"("")"},
  };
  // Each argument is wrapped in double quotes, with a backslash put before each ", $, ` and \, and
  // each % doubled. The empty string becomes "".
  for (const auto& c : cases) EXPECT_EQ(win::QuotedExecArgument(c.text), c.quoted) << c.text;
}

TEST(EscapedEntryValue, DoublesBackslashesOnly) {
  // Only the backslashes are doubled: quotes and $ stay as they are, and non-ASCII text passes
  // through unchanged.
  EXPECT_EQ(win::EscapedEntryValue(R"("\$HOME" "C:\x")"), R"("\\$HOME" "C:\\x")");
  EXPECT_EQ(win::EscapedEntryValue("plain 名字"), "plain 名字");
}

TEST(HasControlCharacter, LineBreaksTabsAndDeleteAreControls) {
  EXPECT_TRUE(win::HasControlCharacter("a\nb"));
  EXPECT_TRUE(win::HasControlCharacter("a\rb"));
  EXPECT_TRUE(win::HasControlCharacter("\t"));
  EXPECT_TRUE(win::HasControlCharacter("x\x7f"));
  // The length 3 is given explicitly so that the embedded NUL is part of the string; a plain
  // literal would end at the NUL.
  EXPECT_TRUE(win::HasControlCharacter(std::string("a\0b", 3)));
  EXPECT_FALSE(win::HasControlCharacter("名字 with blanks & $ \"quotes\""));
}

}  // namespace
