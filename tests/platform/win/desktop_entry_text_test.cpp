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
  for (const auto& c : cases) EXPECT_EQ(win::QuotedExecArgument(c.text), c.quoted) << c.text;
}

}  // namespace
