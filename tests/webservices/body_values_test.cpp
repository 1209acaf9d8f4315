// Caller text in request bodies: ordinary text goes out unchanged, anything else is escaped
// so that the service's reading (form fields, then the lenient object) gives back exactly the
// text, in one field.
#include "webservices/body_values.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/platform-sim/families/request_body.h"

namespace webservices {
namespace {

// The data object of "data={name:<value>,next:1}" as the service reads it.
platform_sim::Fields ReadBack(const std::string& value) {
  const std::string body = "requestCode=1&data={name:" + value + ",next:1}";
  const platform_sim::Fields form = platform_sim::ParseFormFields(body);
  EXPECT_EQ(form.size(), 2u) << body;
  const auto data = platform_sim::ParseLooseObject(
      platform_sim::FieldValue(form, "data").value_or(""));
  EXPECT_TRUE(data.has_value()) << body;
  return data.value_or(platform_sim::Fields());
}

struct EscapeCase {
  const char* name;
  std::string typed;      // the caller's text (UTF-8)
  std::string bare;       // BareBodyValue
  std::string quoted;     // QuotedBodyValue
};

class BodyValueTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(BodyValueTest, WritesTheExpectedBytes) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(BareBodyValue(c.typed, TextEncoding::Utf8), c.bare);
  EXPECT_EQ(QuotedBodyValue(c.typed, TextEncoding::Utf8), c.quoted);
}

TEST_P(BodyValueTest, ReadsBackAsTheTypedTextInOneField) {
  const EscapeCase& c = GetParam();
  for (const std::string& value : {BareBodyValue(c.typed, TextEncoding::Utf8),
                                   QuotedBodyValue(c.typed, TextEncoding::Utf8)}) {
    const platform_sim::Fields fields = ReadBack(value);
    ASSERT_EQ(fields.size(), 2u) << value;
    EXPECT_EQ(fields[0].first, "name");
    EXPECT_EQ(fields[0].second, c.typed) << value;
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"next", "1"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyValueTest,
    testing::Values(
        EscapeCase{"Plain", "Nick_01", "Nick_01", "\"Nick_01\""},
        EscapeCase{"Quote", "a\"b", "\"a\\\"b\"", "\"a\\\"b\""},
        EscapeCase{"Ampersand", "a&requestCode=9", "a%26requestCode=9", "\"a%26requestCode=9\""},
        EscapeCase{"Brace", "a},x:{", "\"a},x:{\"", "\"a},x:{\""},
        EscapeCase{"Backslash", "a\\", "\"a\\\\\"", "\"a\\\\\""},
        EscapeCase{"AllFour", "\"&}\\", "\"\\\"%26}\\\\\"", "\"\\\"%26}\\\\\""},
        EscapeCase{"CommaAndColon", "a,b:c", "\"a,b:c\"", "\"a,b:c\""},
        EscapeCase{"PercentAndPlus", "5%41+1", "5%2541%2B1", "\"5%2541%2B1\""},
        EscapeCase{"Chinese", "小明", "小明", "\"\\u5C0F\\u660E\""},
        EscapeCase{"ChineseWithBrace", "小}", "\"\\u5C0F}\"", "\"\\u5C0F}\""},
        EscapeCase{"Space", "a b", "\"a b\"", "\"a b\""},
        EscapeCase{"ControlCharacter", "a\nb", "\"a\\nb\"", "\"a\\nb\""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(BodyValues, AnsiTextIsDecodedWithTheAnsiCodePage) {
  // "小" in GBK; its second byte is no ASCII character, so it stays a bare token.
  EXPECT_EQ(BareBodyValue("\xD0\xA1", TextEncoding::Ansi), "\xD0\xA1");
  EXPECT_EQ(QuotedBodyValue("\xD0\xA1\"", TextEncoding::Ansi), "\"\\u5C0F\\\"\"");
  // A GBK character whose second byte is a backslash ("\x95\x5C") is one character, not an
  // escape.
  EXPECT_EQ(QuotedBodyValue("\x95\x5C", TextEncoding::Ansi).find("\\\\"), std::string::npos);
}

TEST(BodyValues, TextEndsAtItsFirstNul) {
  const std::string typed("12\0\"}", 5);
  EXPECT_EQ(FormSafe(typed), "12");
  EXPECT_EQ(BareBodyValue(typed, TextEncoding::Ansi), "12");
  EXPECT_EQ(QuotedBodyValue(typed, TextEncoding::Ansi), "\"12\"");
}

TEST(BodyValues, EmptyTextStaysEmptyWhereValuesAreBare) {
  EXPECT_EQ(BareBodyValue("", TextEncoding::Utf8), "");
  EXPECT_EQ(QuotedBodyValue("", TextEncoding::Utf8), "\"\"");
}

}  // namespace
}  // namespace webservices
