// Several families on one endpoint: each takes the requests its matcher accepts, the
// endpoint's plain handler the rest.
#include "tools/platform-sim/route_table.h"

#include <gtest/gtest.h>

#include "tools/platform-sim/families/request_body.h"
#include "webservices/service_settings.h"

namespace platform_sim {
namespace {

// Builds a POST to the data listener's /data.ashx carrying the given body.
RecordedRequest Post(std::string body) {
  RecordedRequest request;
  request.service = "data";
  request.method = "POST";
  request.target = "/data.ashx";
  request.body = std::move(body);
  return request;
}

Reply Answer(const char* text) {
  Reply reply;
  reply.body = text;
  return reply;
}

// Returns a pointer into a static string, valid only until the next call; each EXPECT_STREQ
// compares it before then.
const char* Answered(const RouteTable& routes, const RecordedRequest& request) {
  const RouteTable::Handler* handler = routes.Find(request);
  static std::string body;
  body = handler ? (*handler)(request).body : "<none>";
  return body.c_str();
}

TEST(RouteTable, ClaimsChooseAmongTheHandlersOfOneEndpoint) {
  RouteTable routes;
  // AddClaimedForSetting finds the endpoint from a service setting name and returns false for an
  // unknown name, as the last check shows.
  ASSERT_TRUE(routes.AddClaimedForSetting(
      webservices::kDataServiceUrl, "POST",
      [](const RecordedRequest& request) { return JsonDataCode(request) == "10010"; },
      [](const RecordedRequest&) { return Answer("version"); }));
  ASSERT_TRUE(routes.AddClaimedForSetting(
      webservices::kDataServiceUrl, "POST",
      [](const RecordedRequest& request) { return JsonDataCode(request) == "10014"; },
      [](const RecordedRequest&) { return Answer("game time"); }));
  EXPECT_STREQ(Answered(routes, Post(R"(JsonData={"code":"10010"})")), "version");
  // This JsonDataCode, taking the request, accepts a numeric code and the Code spelling, unlike
  // the string form tested in route_claims_test.
  EXPECT_STREQ(Answered(routes, Post(R"(JsonData={"Code":10014,"userid":"1"})")), "game time");
  // With claims only, a code that no matcher takes finds no handler.
  EXPECT_STREQ(Answered(routes, Post(R"(JsonData={"code":"10002"})")), "<none>");

  ASSERT_TRUE(routes.AddForSetting(webservices::kDataServiceUrl, "POST",
                                   [](const RecordedRequest&) { return Answer("plain"); }));
  // Once a plain handler exists it takes the rest, while claimed codes still reach their claims.
  EXPECT_STREQ(Answered(routes, Post(R"(JsonData={"code":"10002"})")), "plain");
  EXPECT_STREQ(Answered(routes, Post(R"(JsonData={"code":"10010"})")), "version");
  EXPECT_FALSE(routes.AddClaimedForSetting("NoSuchSetting", "POST", [](const RecordedRequest&) {
    return true;
  }, [](const RecordedRequest&) { return Answer("x"); }));
}

TEST(RequestBody, FormFieldsAndLenientObjects) {
  // Values are percent-decoded with + as a space; "flag" has no = and is dropped, leaving three
  // fields, and a bad escape such as %zz is kept as written.
  const Fields form = ParseFormFields("requestCode=001013&data={a:1%2B1,b:x+y}&flag&c=%zz");
  ASSERT_EQ(form.size(), 3u);
  EXPECT_EQ(form[1].second, "{a:1+1,b:x y}");
  EXPECT_EQ(form[2].second, "%zz");

  const auto loose = ParseLooseObject(R"({ "a" : "q\"\\\u5C0F" , b:bare value,c:"",d:})");
  ASSERT_TRUE(loose.has_value());
  ASSERT_EQ(loose->size(), 4u);
  EXPECT_EQ((*loose)[0].second, "q\"\\小");
  EXPECT_EQ((*loose)[1].second, "bare value");
  EXPECT_EQ((*loose)[2].second, "");
  EXPECT_EQ((*loose)[3].second, "");
  // Rejected: empty text, an unclosed object, a key without a value, an unterminated string, text
  // after the closing brace, and an unknown escape.
  for (const char* bad : {"", "{", "{a}", "{a:1", R"({"a:1})", "{a:1}x", R"({a:"\x"})"})
    EXPECT_FALSE(ParseLooseObject(bad).has_value()) << bad;
}

}  // namespace
}  // namespace platform_sim
