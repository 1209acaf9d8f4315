/*
 * Table tests for query-string parsing, integer reading and URL encoding. ParseQueryString and
 * ParseQueryPairs build a std::map from key=value pieces, and GetQueryInt reads one entry of such
 * a map as a clamped int. UrlEncode and UrlDecode are also checked to undo each other over all 256
 * byte values.
 */
#include "foundation/query_helpers.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
using Pairs = std::map<std::string, std::string>;

// A piece without '=' is dropped and the first '=' splits key from value, so k=v=w gives v=w. For
// duplicate keys the first wins, values stay percent-encoded, and empty pieces from repeated '&'
// vanish.
TEST(ParseQueryString, SplitsAtEveryAmpersand) {
  const std::pair<std::string, Pairs> cases[] = {
      {"", {}},
      {"id=10001", {{"id", "10001"}}},
      {"a=1&a=2", {{"a", "1"}}},
      {"a&b=2", {{"b", "2"}}},
      {"k=v=w", {{"k", "v=w"}}},
      {"a=%20b&&c=", {{"a", "%20b"}, {"c", ""}}},
      {"=x&y=1", {{"", "x"}, {"y", "1"}}},
      {"&&&", {}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(foundation::ParseQueryString(query), expected) << query;
}

// The count caps the pieces, so the last piece keeps every later '&': with 1, the whole url= value
// stays one entry. A count larger than the pieces is harmless; a count of 0 or an empty query
// gives no pairs.
TEST(ParseQueryPairs, KeepsLaterAmpersandsInTheLastPiece) {
  EXPECT_EQ(foundation::ParseQueryPairs("url=http://x/?a=1&b=2", 1), (Pairs{{"url", "http://x/?a=1&b=2"}}));
  EXPECT_EQ(foundation::ParseQueryPairs("id=5&url=http://x/?a=1&b=2", 2),
            (Pairs{{"id", "5"}, {"url", "http://x/?a=1&b=2"}}));
  EXPECT_EQ(foundation::ParseQueryPairs("id=5", 2), (Pairs{{"id", "5"}}));
  EXPECT_EQ(foundation::ParseQueryPairs("a=1&b=2&c=3", 3), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_EQ(foundation::ParseQueryPairs("a=1&b=2", 0), Pairs{});
  EXPECT_EQ(foundation::ParseQueryPairs("", 2), Pairs{});
}

// Reading skips leading whitespace, takes an optional sign and decimal digits, and stops at the
// first other character, so 0x10 stops at x and gives 0. Out-of-range text clamps: 2147483648
// gives INT_MAX and -2147483649 gives INT_MIN.
TEST(GetQueryInt, ReadsLeadingDigitsClampedToInt) {
  const std::pair<std::string, int> cases[] = {
      {"10001", 10001}, {"10001\"", 10001}, {"-42x", -42}, {"+7", 7}, {" 9", 9}, {"abc", 0}, {"", 0},
      {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX},
      {"-2147483649", INT_MIN}, {"-99999999999999999999999", INT_MIN}, {"0x10", 0},
  };
  for (const auto& [text, expected] : cases) {
    // Starts at 123 so a parse that yields 0 still shows the output was written.
    int out = 123;
    EXPECT_TRUE(foundation::GetQueryInt({{"id", text}}, "id", out)) << text;
    EXPECT_EQ(out, expected) << text;
  }
  // A missing key returns false and leaves the output as it was.
  int untouched = 123;
  EXPECT_FALSE(foundation::GetQueryInt({{"other", "5"}}, "id", untouched));
  EXPECT_EQ(untouched, 123);
}

// A space becomes '+', and every byte outside letters, digits and -_.~ becomes %XX with upper-case
// hex; ü is two UTF-8 bytes, giving %C3%BC. NUL, '%', '+', '&' and '=' are escaped too, so the
// 256-byte round trip must be exact.
TEST(UrlEncode, EscapesEveryByteButTheUnreservedOnes) {
  EXPECT_EQ(foundation::UrlEncode("a b/ü"), "a+b%2F%C3%BC");
  EXPECT_EQ(foundation::UrlEncode("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(foundation::UrlEncode(std::string("\0\xff%+&=", 6)), "%00%FF%25%2B%26%3D");
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  EXPECT_EQ(foundation::UrlDecode(foundation::UrlEncode(every_byte)), every_byte);
}

// Hex digits are taken in either case. A '%' not followed by two hex digits is copied unchanged,
// so %%41 keeps the first '%' and decodes the rest to A.
TEST(UrlDecode, DecodesPlusAndHexPairsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"a+b%2F%c3%BC", "a b/\xc3\xbc"}, {"%41%4a%4A", "AJJ"}, {"100%", "100%"}, {"%4", "%4"},
      {"%zz%4g", "%zz%4g"}, {"%%41", "%A"}, {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(foundation::UrlDecode(text), expected) << text;
}

}  // namespace
