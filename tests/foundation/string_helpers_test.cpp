/*
 * Feeds fixed inputs to the text helpers and compares the results: JSON scalars as wide text,
 * substring replacement, regex splitting, file-name extraction, prefix tests, number formatting
 * and time formatting. The FormatTime tests run under a fixture that pins the process time zone
 * before each test, so the expected local-time strings hold on any machine.
 */
#include "foundation/string_helpers.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace foundation {
namespace {

TEST(JsonValueToWString, ScalarsUseTheirStringFormReadAsUtf8) {
  EXPECT_EQ(JsonValueToWString(Json::Value("\xE4\xB8\xAD")), L"中");
  EXPECT_EQ(JsonValueToWString(Json::Value(42)), L"42");
  EXPECT_EQ(JsonValueToWString(Json::Value(Json::UInt64(18446744073709551615ull))),
            L"18446744073709551615");
  EXPECT_EQ(JsonValueToWString(Json::Value(true)), L"true");
  // A null JSON value gives empty text, as the containers below do.
  EXPECT_EQ(JsonValueToWString(Json::Value()), L"");
}

TEST(JsonValueToWString, ContainersGiveEmptyTextInsteadOfThrowing) {
  EXPECT_EQ(JsonValueToWString(Json::Value(Json::arrayValue)), L"");
  Json::Value object;
  object["a"] = 1;
  EXPECT_EQ(JsonValueToWString(object), L"");
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce) {
  struct Case {
    const char* source;
    const char* search;
    const char* replacement;
    const char* expected;
  };
  // An empty search string leaves the text as it is, and removing every "ab" from "abab" leaves
  // nothing.
  const Case cases[] = {
      {"C:\\games\\x\\setup.exe", "\\", "/", "C:/games/x/setup.exe"},
      {"abc", "x", "y", "abc"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"abab", "ab", "", ""},
      {"abc", "", "z", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    // The streamed source and search show which row failed, since the loop alone would not.
    EXPECT_EQ(ReplaceAll(std::string(c.source), c.search, c.replacement), c.expected)
        << c.source << " / " << c.search;
  }
  EXPECT_EQ(ReplaceAll(std::wstring(L"中\\文\\"), L"\\", L"/"), L"中/文/");
  EXPECT_EQ(ReplaceAll(std::wstring(L"xx"), L"x", L"xx"), L"xxxx");
}

TEST(SplitByRegex, PiecesBetweenMatches) {
  using Pieces = std::vector<std::string>;
  // A trailing separator adds no empty piece, but a leading one or two in a row do, as the next
  // two lines show.
  EXPECT_EQ(SplitByRegex("&", "a&b&"), (Pieces{"a", "b"}));
  EXPECT_EQ(SplitByRegex("&", "&a"), (Pieces{"", "a"}));
  EXPECT_EQ(SplitByRegex("&", "a&&b"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitByRegex("&", "abc"), (Pieces{"abc"}));
  // Empty input gives no pieces at all rather than one empty piece.
  EXPECT_EQ(SplitByRegex("&", ""), Pieces{});
  EXPECT_EQ(SplitByRegex(",\\s*", "1, 2,3"), (Pieces{"1", "2", "3"}));
  EXPECT_EQ(SplitByRegex("(", "a(b"), Pieces{});  // an invalid pattern does not throw
}

TEST(FileNameFromPath, PartAfterTheLastSeparator) {
  EXPECT_EQ(FileNameFromPath(std::string("C:\\games\\x/setup.exe")), "setup.exe");
  // A name with no separator gives empty text, so only a part after a backslash or slash counts as
  // a file name.
  EXPECT_EQ(FileNameFromPath(std::string("setup.exe")), "");
  EXPECT_EQ(FileNameFromPath(std::string("C:\\games\\")), "");
  EXPECT_EQ(FileNameFromPath(std::wstring(L"C:\\游戏\\启动.exe")), L"启动.exe");
  EXPECT_EQ(FileNameFromPath(std::wstring(L"a/b\\")), L"");
  EXPECT_EQ(FileNameFromPath(std::wstring(L"x")), L"");
}

TEST(StartsWith, CaseSensitivePrefix) {
  EXPECT_TRUE(StartsWith(L"tesselclient://run", L"tesselclient"));
  EXPECT_TRUE(StartsWith(L"abc", L"abc"));
  // An empty prefix never matches, even against empty text.
  EXPECT_FALSE(StartsWith(L"abc", L""));
  EXPECT_FALSE(StartsWith(L"", L""));
  EXPECT_FALSE(StartsWith(L"ab", L"abc"));
  EXPECT_FALSE(StartsWith(L"Abc", L"abc"));
}

TEST(NumbersAsText, DecimalForms) {
  EXPECT_EQ(IntToWString(0), L"0");
  EXPECT_EQ(IntToWString(std::numeric_limits<std::int32_t>::min()), L"-2147483648");
  EXPECT_EQ(UInt64ToString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(BytesToKiBText(0), "0");
  EXPECT_EQ(BytesToKiBText(1023), "0");
  EXPECT_EQ(BytesToKiBText(1024), "1");
  // 5 MiB plus 1023 bytes is 5243903; dividing by 1024 drops the remainder, giving 5120.
  EXPECT_EQ(BytesToKiBText(5 * 1024 * 1024 + 1023), "5120");
}

class FormatTimeTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "CST-8", 1);  // UTC+8 without a zone database
    // tzset makes the C library read the new TZ before the first conversion.
    tzset();
  }
};

TEST_F(FormatTimeTest, WritesLocalTimeWithTheFormat) {
  const std::int64_t time = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(FormatTime("%Y-%m-%d %H:%M:%S", &time), "2023-11-15 06:13:20");
  const std::int64_t early = 3661;
  // 3661 s is one hour, one minute and one second after the epoch; the eight-hour offset makes it
  // 09:01:01.
  EXPECT_EQ(FormatTime("%Y-%m-%d %H:%M:%S", &early), "1970-01-01 09:01:01");
  // "%%" writes a literal percent sign.
  EXPECT_EQ(FormatTime("%H%%", &early), "09%");
}

TEST_F(FormatTimeTest, UnconvertibleTimesGiveEmptyText) {
  EXPECT_EQ(FormatTime("%Y", nullptr), "");
  const std::int64_t before_1970 = -1;
  // Times before the epoch give empty text rather than a year.
  EXPECT_EQ(FormatTime("%Y", &before_1970), "");
  const std::int64_t last = 32535215999;  // 3000-12-31 23:59:59 UTC
  // The eight-hour offset moves the last accepted second into the next year, so %Y gives 3001; one
  // second more is refused.
  EXPECT_EQ(FormatTime("%Y", &last), "3001");
  const std::int64_t after_3000 = last + 1;
  EXPECT_EQ(FormatTime("%Y", &after_3000), "");
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(FormatTime("%Y", &huge), "");
}

// The bounds come from the clock the function reads: time() reads a coarser clock, which can
// still show the previous second.
std::time_t SystemClockNow() {
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

TEST_F(FormatTimeTest, CurrentTimeHasNineteenZeroPaddedCharacters) {
  const std::time_t before = SystemClockNow();
  const std::string text = FormatCurrentTime("%Y-%m-%d %H:%M:%S");
  ASSERT_EQ(text.size(), 19u);
  std::tm parsed{};
  ASSERT_NE(strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parsed), nullptr);
  // A tm_isdst of -1 lets mktime decide whether daylight saving applies, instead of taking the
  // zero from the value-initialised struct.
  parsed.tm_isdst = -1;
  const std::time_t after = SystemClockNow();
  const std::time_t shown = std::mktime(&parsed);
  // Both bounds are read around the call, so the shown second must lie between them.
  EXPECT_GE(shown, before);
  EXPECT_LE(shown, after);
}

}  // namespace
}  // namespace foundation
