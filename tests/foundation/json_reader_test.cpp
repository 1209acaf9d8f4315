#include "foundation/json_reader.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>

namespace foundation {
namespace {

// The first element of a one-element array, parsed from `json`.
std::string FirstString(const std::string& json) {
  Json::Value root;
  // A failed parse is recorded but not fatal. The marker returned below then makes the caller's
  // comparison fail too.
  EXPECT_TRUE(ParseJson(json, root)) << json;
  // Anything but exactly one string element yields a marker that matches no expected text.
  return root.isArray() && root.size() == 1 && root[0].isString() ? root[0].asString()
                                                                   : "<no string>";
}

struct ReadCase {
  const char* json;
  std::string text;
};

TEST(ParseJson, UnicodeEscapesBecomeGbkOrUtf8Bytes) {
  const ReadCase cases[] = {
      {R"(["\u4E2D\u56FD"])", "\xD6\xD0\xB9\xFA"},
      {R"(["\u4e2d"])", "\xD6\xD0"},  // lower-case hex
      {R"(["\u00E9"])", "\xC3\xA9"},
      {R"(["\uAC00"])", "\xEA\xB0\x80"},
      {R"(["\uD83D\uDE00"])", "\xF0\x9F\x98\x80"},
      {R"(["\uDBFF\uDFFF"])", "\xF4\x8F\xBF\xBF"},
      {R"(["a\uA000b"])", "ab"},  // a Yi syllable GBK lacks leaves nothing
      {R"(["\uFF01x\u2E7F"])", "\xA3\xA1x\xE2\xB9\xBF"},
      {R"(["\uDC00"])", "\xED\xB0\x80"},  // a lone low surrogate follows the table
  };
  for (const ReadCase& c : cases) EXPECT_EQ(FirstString(c.json), c.text) << c.json;
}

// A GBK trail byte can be 0x5C, the backslash. The parser must not take a byte it produced for the
// start of an escape, neither in values nor in object keys.
TEST(ParseJson, GbkTrailBackslashIsNotAnEscape) {
  // U+4E57 is 0x81 0x5C in GBK.
  const ReadCase cases[] = {
      {R"(["\u4E57"])", "\x81\x5C"},
      {R"(["\u4E57x"])", "\x81\x5Cx"},
      {R"(["\u4E57\""])", "\x81\x5C\""},
      {R"(["\u4E57\u4E57"])", "\x81\x5C\x81\x5C"},
      {R"(["\u4E57\n"])", "\x81\x5C\n"},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(FirstString(c.json), c.text) << c.json;
  Json::Value root;
  // The same in an object: the key decodes to those two bytes and the next member still parses.
  ASSERT_TRUE(ParseJson(R"({"\u4E57":"\u4E57","b":1})", root));
  EXPECT_EQ(root["\x81\x5C"].asString(), "\x81\x5C");
  EXPECT_EQ(root["b"].asInt(), 1);
}

TEST(ParseJson, EscapesOfQuoteBackslashAndControlsStayCharacters) {
  // Escapes of quote, backslash, NUL and other controls stay literal characters. The explicit
  // length of 5 keeps the embedded NUL in the expected std::string.
  EXPECT_EQ(FirstString(R"(["\u0022\u005C\u0000\u001f\u002F"])"),
            std::string("\"\\\0\x1F/", 5));
  EXPECT_EQ(FirstString(R"(["\n\t\/\\\"\u0041"])"), "\n\t/\\\"A");
  Json::Value root;
  ASSERT_TRUE(ParseJson(R"({"\u0022k\u005C":true})", root));
  EXPECT_TRUE(root["\"k\\"].asBool());
}

TEST(ParseJson, RawBytesPassUnchanged) {
  // Bytes above 0x7F already in the input are neither decoded nor checked. Existing multibyte text
  // passes through next to an escape that becomes GBK, and so do 0xFF 0xFE, which are not valid
  // UTF-8.
  EXPECT_EQ(FirstString("[\"\xD6\xD0\\u56FD\xE4\xB8\xAD\x01\"]"),
            "\xD6\xD0\xB9\xFA\xE4\xB8\xAD\x01");
  EXPECT_EQ(FirstString("[\"\xFF\xFE\"]"), "\xFF\xFE");
}

TEST(ParseJson, QuotesInCommentsStartNoString) {
  Json::Value root;
  ASSERT_TRUE(ParseJson("/* \"\\u12 */ [\"\\u4E2D\", // \"\\u\n 2]", root));
  EXPECT_EQ(root[0].asString(), "\xD6\xD0");
  EXPECT_EQ(root[1].asInt(), 2);
}

TEST(ParseJson, ScalarsAndStructureAsJsoncppReadsThem) {
  const std::string json =
      R"({"id":12,"big":18446744073709551615,"neg":-5,"price":1.25,"ok":true,)"
      R"("none":null,"list":[1,"a",{}],"name":"\u6E38\u620F"})";
  Json::Value ours;
  ASSERT_TRUE(ParseJson(json, ours));
  Json::Value theirs;
  // jsoncpp's reader gives the reference tree.
  ASSERT_TRUE(Json::Reader().parse(json, theirs));
  theirs["name"] = "\xD3\xCE\xCF\xB7";  // 游戏 in GBK instead of UTF-8
  EXPECT_EQ(ours, theirs);
  // The largest unsigned 64-bit value must stay an unsigned integer rather than become a double.
  EXPECT_TRUE(ours["big"].isUInt64());
}

TEST(ParseJson, MalformedInputFailsWithANullRoot) {
  // Nesting this deep must fail, with or without a string escape at the bottom.
  const std::string deep(100000, '[');
  const std::string cases[] = {
      R"(["\u12"])",
      R"(["\u12G4"])",
      R"(["\uD83D"])",
      R"(["\uD83Dabcdefg"])",
      R"(["\uD83D\u0041"])",  // a high surrogate needs a low one
      R"(["\uD83D\uD83D"])",
      R"(["\u)",
      R"(["\u4E2D)",
      R"(["\)",
      R"(["abc)",
      R"({"a":})",
      "[",
      "",
      "/* open",
      deep,
      deep + "\"\\u4E2D\"",
  };
  for (const std::string& json : cases) {
    // Starting from a non-null value shows that failure resets the root rather than leaving it
    // untouched.
    Json::Value root = 7;
    // Only the first 40 characters are printed, so the deep cases don't flood the log.
    EXPECT_FALSE(ParseJson(json, root)) << json.substr(0, 40);
    EXPECT_TRUE(root.isNull()) << json.substr(0, 40);
  }
}

TEST(RewriteJsonEscapes, RewritesOnlyInsideStrings) {
  std::string out;
  ASSERT_TRUE(RewriteJsonEscapes(R"({"a\u4E2D":[1, "\u0041\\u"]} // \u4E2D)", out));
  EXPECT_EQ(out, "{\"a\xD6\xD0\":[1, \"A\\\\u\"]} // \\u4E2D");
  // An escape with non-hex digits makes the rewrite fail.
  EXPECT_FALSE(RewriteJsonEscapes(R"(["\uZZZZ"])", out));
}

}  // namespace
}  // namespace foundation
