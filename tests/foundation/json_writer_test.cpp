#include "foundation/json_writer.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/json_reader.h"

namespace foundation {
namespace {

std::string FastWriterOutput(const Json::Value& value) {
  Json::FastWriter writer;
  return writer.write(value);
}

TEST(WriteJson, MatchesFastWriterForAsciiValues) {
  // The tree covers integer extremes, doubles that need full precision, NaN, huge and tiny values,
  // nulls, empty and nested containers, and the empty name. So the writer must follow FastWriter's
  // number formatting and member order exactly.
  Json::Value root;
  root["name"] = "game \"one\" \\ http://x/y";
  root["id"] = 1024;
  root["negative"] = -7;
  root["int64"] = Json::Int64(std::numeric_limits<std::int64_t>::min());
  root["uint64"] = Json::UInt64(std::numeric_limits<std::uint64_t>::max());
  root["half"] = 0.5;
  root["third"] = 1.0 / 3.0;
  root["whole"] = 3.0;
  root["tiny"] = 1e-300;
  root["huge"] = -1e300;
  root["nan"] = std::nan("");
  root["yes"] = true;
  root["no"] = false;
  root["nothing"] = Json::Value();
  root["empty_list"] = Json::Value(Json::arrayValue);
  root["empty_object"] = Json::Value(Json::objectValue);
  root["list"].append(1);
  root["list"].append("two");
  root["list"].append(Json::Value());
  root["list"].append(Json::Value(Json::arrayValue));
  root["list"][4]["z"] = 1;
  root["list"][4]["a"] = Json::Value(Json::objectValue);
  // An upper-case name sorts before the lower-case ones in byte order.
  root["A"] = "upper first";
  root[""] = "";
  // Top-level scalars and an empty array must also match FastWriter.
  const Json::Value scalars[] = {Json::Value(), Json::Value(0), Json::Value(-2.5),
                                 Json::Value("x"), Json::Value(Json::arrayValue)};
  EXPECT_EQ(WriteJson(root), FastWriterOutput(root));
  for (const Json::Value& scalar : scalars) EXPECT_EQ(WriteJson(scalar), FastWriterOutput(scalar));
}

TEST(WriteJson, QuotesAnsiStringsAndNamesAsAscii) {
  Json::Value root;
  root["\xD6\xD0"] = "\xB9\xFA\t\x01";
  root["list"].append("\xA1\xA4");
  // Members come out in byte order of their names, so "list" precedes the name that starts with
  // 0xD6.
  EXPECT_EQ(WriteJson(root), "{\"list\":[\"\\u00B7\"],\"\\u4E2D\":\"\\u56FD\\t\\u0001\"}\n");
  // The string is written only up to its first NUL.
  EXPECT_EQ(WriteJson(Json::Value(std::string("a\0b", 3))), "\"a\"\n");
}

TEST(WriteJson, ChineseTextSurvivesWriterThenReader) {
  const std::string gbk = "\xD6\xD0\xCE\xC4\xD3\xCE\xCF\xB7\xA1\xB6\x81\x5C\xA1\xB7 v1.0";
  Json::Value root;
  root["title"] = gbk;
  root["\xC3\xFB"] = gbk;
  const std::string json = WriteJson(root);
  // None of these bytes, all taken from the input, may appear in the output. Every GBK character
  // is escaped, including the one whose trail byte is 0x5C.
  EXPECT_EQ(json.find_first_of("\x80\x81\xA1\xC3\xD6"), std::string::npos);
  Json::Value back;
  ASSERT_TRUE(ParseJson(json, back));
  // Names and values both come back as the same GBK bytes.
  EXPECT_EQ(back, root);
}

TEST(WriteJson, NonCjkTextComesBackAsUtf8) {
  // GBK's e acute is written as \u00E9, which reads back as UTF-8.
  Json::Value back;
  ASSERT_TRUE(ParseJson(WriteJson(Json::Value("caf\xA8\xA6")), back));
  EXPECT_EQ(back.asString(), "caf\xC3\xA9");
}

}  // namespace
}  // namespace foundation
