#include "foundation/json_text_rules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/code_page.h"

namespace foundation {
namespace {

struct DecodeCase {
  std::uint32_t code_point;
  std::string bytes;
};

TEST(DecodeJsonCodePoint, FollowsTheRangeTable) {
  // Rows sit on each side of a range boundary. An empty string means no bytes, as for every code
  // point past U+10FFFF.
  const DecodeCase cases[] = {
      {0x41, "A"},
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2E7F, "\xE2\xB9\xBF"},   // just below the first GBK range
      {0x2E80, ""},               // first of the range, not in GBK
      {0x3000, "\xA1\xA1"},
      {0x4E2D, "\xD6\xD0"},
      {0x4E57, "\x81\x5C"},       // trail byte is a backslash
      {0xA000, ""},               // a Yi syllable GBK lacks
      {0xA4CF, ""},
      {0xA4D0, "\xEA\x93\x90"},   // just above
      {0xAC00, "\xEA\xB0\x80"},   // Hangul, outside every range
      {0xDC00, "\xED\xB0\x80"},   // a lone low surrogate is just a code point here
      {0xF8FF, "\xEF\xA3\xBF"},
      {0xF900, ""},
      {0xF92C, "\xFD\x9C"},
      {0xFAFF, ""},
      {0xFB00, "\xEF\xAC\x80"},
      {0xFE2F, "\xEF\xB8\xAF"},
      {0xFE30, "\xA9\x55"},
      {0xFE4F, "\xA9\x6E"},
      {0xFE50, "\xEF\xB9\x90"},
      {0xFEFF, "\xEF\xBB\xBF"},
      {0xFF00, ""},
      {0xFF01, "\xA3\xA1"},
      {0xFFE5, "\xA3\xA4"},
      {0xFFEF, ""},
      {0xFFF0, "\xEF\xBF\xB0"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
      {0xFFFFFFFF, ""},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeJsonCodePoint(c.code_point), c.bytes) << std::hex << c.code_point;
  }
}

TEST(DecodeJsonCodePoint, UsesGbkWhateverTheAnsiCodePage) {
  // Code page 1252 has no Chinese characters, so a GBK result here shows the decoder chooses GBK
  // itself rather than following the ANSI code page.
  ASSERT_TRUE(win::SetAnsiCodePage(1252));
  EXPECT_EQ(DecodeJsonCodePoint(0x56FD), "\xB9\xFA");
  // Sets the code page back for the tests that follow.
  ASSERT_TRUE(win::SetAnsiCodePage(936));
}

// Four threads decode 0x4E00 to 0x9FA5 at the same time. Each result must equal the system's own
// code page 936 encoding of that range, and the C locale must be unchanged afterwards.
TEST(DecodeJsonCodePoint, ManyThreadsAgreeAndTheLocaleStaysUntouched) {
  // Copied into a std::string, since the pointer setlocale returns may be overwritten by a later
  // call.
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  constexpr std::uint32_t kFirst = 0x4E00;
  constexpr std::uint32_t kLast = 0x9FA5;
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    // Each thread appends only to its own element, and results is sized before any thread starts,
    // so the vector never reallocates under them.
    threads.emplace_back([t, &results] {
      for (std::uint32_t cp = kFirst; cp <= kLast; ++cp) results[t] += DecodeJsonCodePoint(cp);
    });
  }
  for (auto& thread : threads) thread.join();
  std::wstring expected_text;
  // Every code point here is in the BMP, so each fits one wchar_t.
  for (std::uint32_t cp = kFirst; cp <= kLast; ++cp) expected_text.push_back(wchar_t(cp));
  const std::string expected = win::EncodeCodePage(936, expected_text);
  // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing tens of thousands of bytes.
  for (const std::string& result : results) EXPECT_TRUE(result == expected);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale_before);
}

struct QuoteCase {
  std::string ansi;
  std::string quoted;
};

TEST(QuoteJsonString, EscapesAsTheTableSays) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"\xD6\xD0\xB9\xFA", R"("\u4E2D\u56FD")"},
      {"a\tb\"c\\d", R"("a\tb\"c\\d")"},
      {"\b\f\n\r", R"("\b\f\n\r")"},
      {"\x01", R"("\u0001")"},
      {"\x1F", R"("\u001F")"},
      {"http://x/y", R"("http://x/y")"},
      {"~\x7F", "\"~\x7F\""},
      {"\xA1\xA4", R"("\u00B7")"},        // the GBK middle dot
      {"\xFF", R"("\uFFFD")"},            // not a GBK byte
      {"\x81\x5C", R"("\u4E57")"},        // trail byte 0x5C is no backslash
      {std::string("a\0b", 3), R"("a")"},  // read up to the NUL
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(QuoteJsonString(c.ansi), c.quoted) << c.ansi;
  // A null pointer quotes as an empty string.
  EXPECT_EQ(QuoteJsonString(static_cast<const char*>(nullptr)), R"("")");
}

// Characters beyond the BMP exist only in code page 54936, as four bytes. The quoted form must
// then be the UTF-16 surrogate pair.
TEST(QuoteJsonString, CharactersBeyondTheBmpBecomeSurrogatePairs) {
  // Encoded before switching, so the input bytes come from 54936 itself.
  const std::string emoji = win::EncodeCodePage(54936, L"\U0001F600");
  ASSERT_EQ(emoji.size(), 4u);
  ASSERT_TRUE(win::SetAnsiCodePage(54936));
  EXPECT_EQ(QuoteJsonString(emoji), R"("\uD83D\uDE00")");
  ASSERT_TRUE(win::SetAnsiCodePage(936));
}

// The quoted text goes after what out already holds; nothing is cleared.
TEST(QuoteJsonString, AppendsBehindExistingText) {
  std::string out = "x:";
  AppendQuotedJsonString("\xD6\xD0", out);
  EXPECT_EQ(out, R"(x:"\u4E2D")");
}

}  // namespace
}  // namespace foundation
