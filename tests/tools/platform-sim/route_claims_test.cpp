// Shared endpoints: the form-body reading that lets several families answer one route, and
// the order in which claimed and plain handlers are found.
#include <gtest/gtest.h>

#include "tools/platform-sim/families/form_body.h"
#include "tools/platform-sim/route_table.h"

namespace platform_sim {
namespace {

// A value ends at the next &, except that one opening with { or [ runs to the end of the body, so
// & inside it is kept; values are not percent-decoded, a name must match a whole key (xtype does
// not answer for type), and a body that is itself JSON has no fields.
TEST(FormBodyTest, FieldsUpToTheNextAmpersandOrAJsonTail) {
  const struct {
    const char* body;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"type=001&param=u%40x", "type", "001"},
      {"type=001&param=u%40x", "param", "u%40x"},
      {"type=001&param=", "param", ""},
      {R"(requestCode=001034&data={"a":"x&y=1"})", "data", R"({"a":"x&y=1"})"},
      {R"(requestCode=001034&data={"a":"x&y=1"})", "y", std::nullopt},  // inside the JSON
      {R"(action=downlog&JsonData=[1,2]&x=3)", "JsonData", "[1,2]&x=3"},
      {"xtype=1&type=2", "type", "2"},
      {"", "type", std::nullopt},
      {R"({"requestCode":"330001"})", "requestCode", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FormField(c.body, c.name), c.value) << c.body << " " << c.name;
}

// Only a string value under code or Code counts; a numeric code, an unparsable JsonData or JSON
// under another field all give an empty string.
TEST(FormBodyTest, JsonDataCodeTakesEitherSpelling) {
  EXPECT_EQ(JsonDataCode(R"(JsonData={"code":"10008","userid":"u"})"), "10008");
  EXPECT_EQ(JsonDataCode(R"(JsonData={"Code":"10001"})"), "10001");
  EXPECT_EQ(JsonDataCode(R"(JsonData={"code":10008})"), "");
  EXPECT_EQ(JsonDataCode("JsonData=oops"), "");
  EXPECT_EQ(JsonDataCode(R"(param={"code":"1"})"), "");
}

TEST(RouteClaimsTest, ClaimedHandlersComeFirstInOrderThenThePlainOne) {
  RouteTable routes;
  const auto answer = [](const char* text) {
    return [text](const RecordedRequest&) {
      Reply reply;
      reply.body = text;
      return reply;
    };
  };
  // The plain handler is added first, yet every claimed handler is still tried before it.
  routes.Add("data", "POST", "/data.ashx", answer("plain"));
  routes.AddClaimed("data", "POST", "/data.ashx", ClaimsJsonDataCode("10008"), answer("games"));
  // A second claim for the same code never answers, because the earlier claim accepts first.
  routes.AddClaimed("data", "POST", "/data.ashx", ClaimsJsonDataCode("10008"), answer("later"));
  routes.AddClaimed("data", "POST", "/data.ashx", ClaimsJsonDataCode("10002"), answer("list"));

  const auto reply_to = [&routes](const char* path, const char* body) -> std::string {
    RecordedRequest request;
    request.service = "data";
    request.method = "POST";
    request.target = path;
    request.body = body;
    const RouteTable::Handler* handler = routes.Find(request);
    return handler == nullptr ? "none" : (*handler)(request).body;
  };
  EXPECT_EQ(reply_to("/data.ashx", R"(JsonData={"code":"10008"})"), "games");
  // The query string is left out when the path is matched.
  EXPECT_EQ(reply_to("/data.ashx?x=1", R"(JsonData={"code":"10002"})"), "list");
  EXPECT_EQ(reply_to("/data.ashx", R"(JsonData={"code":"10099"})"), "plain");
  EXPECT_EQ(reply_to("/edit.ashx", R"(JsonData={"code":"10008"})"), "none");

  // With claims only and no plain handler, a request that no claim accepts finds no handler at
  // all.
  RouteTable claimed_only;
  claimed_only.AddClaimed("data", "POST", "/edit.ashx", ClaimsRequestCode("1"), answer("x"));
  RecordedRequest request;
  request.service = "data";
  request.method = "POST";
  request.target = "/edit.ashx";
  request.body = "requestCode=2";
  EXPECT_EQ(claimed_only.Find(request), nullptr);
}

}  // namespace
}  // namespace platform_sim
