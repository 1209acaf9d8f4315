/*
 * Tests the helpers that read JSON replies: an atol-style leading-number parse, member readers
 * over every JSON type, lookups on values of the wrong shape, the parser's rejection of bad input,
 * and ClientRequest::ParseResponseCode. Text members are turned into numbers through the
 * leading-number parse, integers are clamped to the target width, and other kinds read as empty or
 * zero. A missing or null member is told apart from zero only by the response code, which gives
 * NoResponseCode for it.
 */
#include "webservices/reply_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "webservices/client_request.h"

namespace webservices {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// A parse failure is recorded without being fatal, so a case with bad input still runs on a null
// root.
Json::Value Parsed(const std::string& text) {
  Json::Value root;
  EXPECT_TRUE(ParseReply(text, root)) << text;
  return root;
}

TEST(LeadingNumberTest, FollowsAtolRules) {
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"1", 1},         {"001", 1},          {"1abc", 1},     {"  12abc", 12},
      {"\t\n\v\f\r7", 7}, {"-5", -5},        {"+8", 8},       {"abc", 0},
      {"", 0},          {"-", 0},            {" - 3", 0},     {"1.9", 1},
      {"0x10", 0},      {"9223372036854775807", kInt64Max},
      {"9223372036854775808", kInt64Max},    {"-9223372036854775808", kInt64Min},
      {"99999999999999999999999", kInt64Max}, {"-99999999999999999999999", kInt64Min},
  };
  // Leading whitespace and one sign are skipped and digits are read up to the first non-digit; no
  // hex prefix is understood, and values past the 64-bit range stick at its ends instead of
  // wrapping.
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ReplyMemberTest, ReadsTextAndNumberOfEveryType) {
  const Json::Value reply = Parsed(R"({
      "s": "12abc", "t": "text", "b": true, "f": false, "n": null, "i": -42,
      "u": 18446744073709551615, "r": 3.5, "a": [1], "o": {"x": 1},
      "big": 4294967297, "neg": -4294967297})");
  const struct {
    const char* member;
    const char* text;
    std::int64_t number;
    std::int32_t int32;
  } cases[] = {
      {"s", "12abc", 12, 12},
      {"t", "text", 0, 0},
      {"b", "true", 0, 0},
      {"f", "false", 0, 0},
      {"n", "", 0, 0},
      {"missing", "", 0, 0},
      {"i", "", -42, -42},
      {"u", "", kInt64Max, std::numeric_limits<std::int32_t>::max()},
      {"r", "", 0, 0},
      {"a", "", 0, 0},
      {"o", "", 0, 0},
      {"big", "", 4294967297LL, std::numeric_limits<std::int32_t>::max()},
      {"neg", "", -4294967297LL, std::numeric_limits<std::int32_t>::min()},
  };
  // Only JSON strings give text, numbers do not; ReadNumber reads string members by the
  // leading-number rule and integers as they are, and turns the largest unsigned value into int64
  // max; reals, booleans, arrays and objects read 0. ReadInt32 clamps, so 4294967297 becomes int32
  // max.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadText(reply, c.member), c.text) << c.member;
    EXPECT_EQ(ReadNumber(reply, c.member), c.number) << c.member;
    EXPECT_EQ(ReadInt32(reply, c.member), c.int32) << c.member;
  }
}

TEST(ReplyMemberTest, MembersOfValuesThatAreNoObjectsReadAsMissing) {
  // Member lookups on arrays, strings, numbers, booleans and null read as missing without
  // throwing; Element likewise gives null past the end of an array and on an object.
  for (const char* text : {"[1,2]", "\"s\"", "7", "true", "null", "1.5"}) {
    const Json::Value value = Parsed(text);
    EXPECT_TRUE(Member(value, "a").isNull()) << text;
    EXPECT_EQ(ReadText(value, "a"), "") << text;
    EXPECT_EQ(ReadNumber(value, "a"), 0) << text;
  }
  const Json::Value array = Parsed(R"([{"a":"x"}])");
  EXPECT_EQ(ReadText(Element(array, 0), "a"), "x");
  EXPECT_TRUE(Element(array, 1).isNull());
  EXPECT_TRUE(Element(Parsed(R"({"a":1})"), 0).isNull());
}

TEST(ParseReplyTest, RejectsWhatIsNoJsonWithoutThrowing) {
  // A failed parse resets the output to null, so the 7 placed here must not survive.
  Json::Value root(7);
  EXPECT_FALSE(ParseReply("abc", root));
  EXPECT_TRUE(root.isNull());
  EXPECT_FALSE(ParseReply("", root));
  EXPECT_FALSE(ParseReply("{\"a\":", root));
  EXPECT_FALSE(ParseReply(std::string(100000, '['), root));  // past the nesting limit
  // Comments and text after the first complete value are accepted.
  EXPECT_TRUE(ParseReply("// note\n{\"a\":1} trailing", root));
  EXPECT_EQ(ReadNumber(root, "a"), 1);
}

TEST(ParseResponseCodeTest, ReadsTheCodeMemberOfEveryShape) {
  const struct {
    const char* reply;
    std::int32_t code;
  } cases[] = {
      {R"({"responseCode":"1","data":{}})", 1},
      {R"({"responseCode":"  12abc"})", 12},
      {R"({"responseCode":"001"})", 1},
      {R"({"responseCode":"abc"})", 0},
      {R"({"responseCode":-3})", -3},
      {R"({"responseCode":true})", 0},
      {R"({"responseCode":1.0})", 0},
      {R"({"responseCode":[1]})", 0},
      {R"({"responseCode":{"a":1}})", 0},
      {R"({"responseCode":null})", NoResponseCode},
      {R"({"other":1})", NoResponseCode},
      {R"({"responseCode":4294967297})", std::numeric_limits<std::int32_t>::max()},
      {R"({"responseCode":-4294967297})", std::numeric_limits<std::int32_t>::min()},
      {R"({"responseCode":"99999999999"})", std::numeric_limits<std::int32_t>::max()},
      {R"({"responseCode":1e400})", NoResponseCode},  // out of range: no JSON
      {"[]", NoResponseCode},
      {"{}", NoResponseCode},
      {"[1]", NoResponseCode},
      {"null", NoResponseCode},
      {"5", NoResponseCode},
      {"abc", NoResponseCode},
  };
  // Only an object root with a non-null code member gives a code: numeric text goes through the
  // leading-number rule, integers are clamped to 32 bits, and other kinds give 0. 1e400 fails to
  // parse, so it counts as no reply.
  for (const auto& c : cases) {
    Json::Value root;
    EXPECT_EQ(ClientRequest::ParseResponseCode(c.reply, root, "responseCode"), c.code) << c.reply;
  }
}

}  // namespace
}  // namespace webservices
