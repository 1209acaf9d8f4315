/*
 * Checks the platform simulator's wire format: base64, and the JSON forms of a recorded request
 * and of a scripted reply. Records go through RecordToJson and ToJsonLine, then the client's own
 * webservices::ParseReply, then RecordFromJson, so the line form must be accepted by that parser.
 * Scripts go through ScriptToJson and ScriptFromJson. ScriptFromJson returns the route paired with
 * the reply, or no value together with an error text.
 */
#include "tools/platform-sim/wire_format.h"

#include <gtest/gtest.h>

#include "webservices/reply_reader.h"

namespace platform_sim {
namespace {

TEST(Base64Test, RoundTripsEveryByteAndLength) {
  std::string all;
  // Every byte value from 0 to 255, taken at every prefix length from 0 to 256. This covers each
  // remainder of length mod 3, and so each padding case, plus the zero byte and non-ASCII bytes.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t length = 0; length <= all.size(); length += 1) {
    const std::string bytes = all.substr(0, length);
    const auto decoded = DecodeBase64(EncodeBase64(bytes));
    ASSERT_TRUE(decoded.has_value()) << length;
    EXPECT_EQ(*decoded, bytes) << length;
  }
  // Four bytes make one full three-byte group plus one leftover byte, hence two '='. Five bytes
  // leave two over, hence one '='.
  EXPECT_EQ(EncodeBase64("foob"), "Zm9vYg==");
  EXPECT_EQ(EncodeBase64("fooba"), "Zm9vYmE=");
}

TEST(Base64Test, RejectsTextThatIsNoBase64) {
  // Each input is refused for a different reason. The length is not a multiple of four, a
  // character is outside the alphabet, a character follows '=', padding comes first, a padded
  // group has data after it, or there are three '='.
  for (const char* text : {"Zm9", "Zm9v!", "Zg=a", "=Zm9", "Zg==Zm9v", "Z==="})
    EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
}

TEST(WireFormatTest, RecordSurvivesTheRoundTrip) {
  RecordedRequest request;
  request.service = "account";
  request.method = "POST";
  request.target = "/HandlerIndex.ashx?a=%41";
  request.version = "HTTP/1.1";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-A", "1"}};
  // The explicit length 12 covers "a=%41&b=" (8 bytes) plus 4 raw bytes. Without it the string
  // would stop at the embedded zero.
  request.body = std::string("a=%41&b=\xC4\xE3\0\xFF", 12);
  Json::Value parsed;
  // The line is read back with the same parser the client uses for service replies.
  ASSERT_TRUE(webservices::ParseReply(ToJsonLine(RecordToJson(request)), parsed));
  const auto back = RecordFromJson(parsed);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->service, request.service);
  EXPECT_EQ(back->method, request.method);
  EXPECT_EQ(back->target, request.target);
  EXPECT_EQ(back->version, request.version);
  EXPECT_EQ(back->headers, request.headers);
  EXPECT_EQ(back->body, request.body);
}

TEST(WireFormatTest, ScriptSurvivesTheRoundTrip) {
  ScriptedReply script;
  script.delivery = Delivery::PartialThenStall;
  script.status = 503;
  // Length 4 keeps the leading zero byte.
  script.body = std::string("\0{x}", 4);
  script.content_type = "application/json";
  script.delay = std::chrono::milliseconds(12);
  script.partial_bytes = 2;
  script.stall = std::chrono::milliseconds(345);
  script.use = ScriptUse::Always;
  script.body_contains = "code\":10014";
  std::string error;
  // The route is passed beside the script and must come back equal, as must every script field.
  const auto back = ScriptFromJson(ScriptToJson({"data", "/data.ashx"}, script), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->first, (Route{"data", "/data.ashx"}));
  const ScriptedReply& got = back->second;
  EXPECT_EQ(got.delivery, script.delivery);
  EXPECT_EQ(got.status, script.status);
  EXPECT_EQ(got.body, script.body);
  EXPECT_EQ(got.content_type, script.content_type);
  EXPECT_EQ(got.delay, script.delay);
  EXPECT_EQ(got.partial_bytes, script.partial_bytes);
  EXPECT_EQ(got.stall, script.stall);
  EXPECT_EQ(got.use, script.use);
  EXPECT_EQ(got.body_contains, script.body_contains);
}

TEST(WireFormatTest, ScriptBySettingWithDefaults) {
  Json::Value value;
  // Only a setting name and a body are given. The setting maps to the route data, /edit.ashx, and
  // the rest take defaults: status 200, Delivery::Reply, ScriptUse::Once.
  ASSERT_TRUE(webservices::ParseReply(R"({"setting":"EditServiceUrl","body":"{}"})", value));
  std::string error;
  const auto script = ScriptFromJson(value, &error);
  ASSERT_TRUE(script.has_value()) << error;
  EXPECT_EQ(script->first, (Route{"data", "/edit.ashx"}));
  EXPECT_EQ(script->second.body, "{}");
  EXPECT_EQ(script->second.status, 200);
  EXPECT_EQ(script->second.delivery, Delivery::Reply);
  EXPECT_EQ(script->second.use, ScriptUse::Once);
}

TEST(WireFormatTest, RejectsScriptsItDoesNotUnderstand) {
  // Each text is valid JSON but is refused: a top-level array, no setting, an unknown setting, an
  // unknown delivery or use, a status given as a string, a negative delay, or a body_base64 that
  // is not base64. Every refusal must also fill the error text.
  for (const char* text : {
           R"([1])",
           R"({"body":"x"})",
           R"({"setting":"NoSuchUrl"})",
           R"({"setting":"DataServiceUrl","delivery":"explode"})",
           R"({"setting":"DataServiceUrl","use":"twice"})",
           R"({"setting":"DataServiceUrl","status":"200"})",
           R"({"setting":"DataServiceUrl","delay_ms":-1})",
           R"({"setting":"DataServiceUrl","body_base64":"@@"})",
       }) {
    Json::Value value;
    ASSERT_TRUE(webservices::ParseReply(text, value)) << text;
    std::string error;
    EXPECT_FALSE(ScriptFromJson(value, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace platform_sim
