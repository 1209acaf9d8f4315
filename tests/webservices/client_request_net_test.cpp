// ClientRequest against the platform simulator: which handler a reply of each shape
// reaches, with which code and value.
#include "webservices/client_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/reply_reader.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using ResponseResult = ClientRequest::ResponseResult;

// What the handlers of one request saw.
struct Seen {
  // Each starting value is one no handler would leave: None, -999 and the text "unset" let a test
  // tell a handler that never ran from one that stored 0 or null.
  enum class Handler { None, Success, Error, Failure } handler = Handler::None;
  std::int32_t code = -999;
  Json::Value value{"unset"};
};

// The lambda keeps a reference to seen, so seen must outlive the request; the shape table expects
// Request to return 1 when this handler answers.
ClientRequest::SuccessHandler RecordSuccess(Seen& seen) {
  return [&seen](const Json::Value& data) {
    seen.handler = Seen::Handler::Success;
    seen.value = data;
    return ResponseResult::Success;
  };
}
// Returns Rejected, which the shape table expects Request to pass on as 0.
ClientRequest::ErrorHandler RecordError(Seen& seen) {
  return [&seen](std::int32_t code, const Json::Value& value) {
    seen.handler = Seen::Handler::Error;
    seen.code = code;
    seen.value = value;
    return ResponseResult::Rejected;
  };
}
// The failure handler gets no code and no value, so only the handler kind is recorded; the table
// expects -1 from it.
ClientRequest::FailureHandler RecordFailure(Seen& seen) {
  return [&seen] {
    seen.handler = Seen::Handler::Failure;
    return ResponseResult::NoResponse;
  };
}

// Expected JSON goes through the same ParseReply the client uses, so comparisons are between
// parsed values, not text; a parse failure is reported and leaves a null value.
Json::Value JsonOf(const char* text) {
  Json::Value value;
  EXPECT_TRUE(ParseReply(text, value)) << text;
  return value;
}

class ClientRequestTest : public testing::Test {
 protected:
  // Curl must be set up before any request; an ASSERT failing here ends the test before its body
  // runs.
  void SetUp() override {
    ASSERT_TRUE(InitializeCurl());
    ASSERT_TRUE(simulator_.Start());
    url_ = simulator_.Url(kAccountServiceUrl);
  }

  // Replies scripted one after another are served to later requests in that order, as
  // DefaultHandlersGiveOneZeroAndMinusOne relies on.
  void Reply(std::string body, int status = 200) {
    platform_sim::ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    ASSERT_TRUE(simulator_.Script(kAccountServiceUrl, reply));
  }

  // Reads the code from responseCode and the payload from data, and counts only code 1 as success.
  int Request(Seen& seen) {
    return ClientRequest::Request(url_.c_str(), "requestCode=001001&data={}", "responseCode",
                                  "data", 1, RecordSuccess(seen), RecordError(seen),
                                  RecordFailure(seen));
  }
  // Per the tests below, this form reads resultCode and result: only code 1 with a non-null result
  // reaches the success handler.
  int RequestWithResultCode(Seen& seen) {
    return ClientRequest::RequestWithResultCode(url_, "JsonData={\"code\":10002}",
                                                RecordSuccess(seen), RecordError(seen),
                                                RecordFailure(seen));
  }

  platform_sim::Simulator simulator_;
  std::string url_;
};

struct ShapeCase {
  const char* name;
  std::string reply;
  int status;
  Seen::Handler handler;
  std::int32_t code;    // for the error handler
  // nullptr stands for a null Json::Value, which is what the handler gets when data is missing or
  // null.
  const char* value;    // JSON of what the handler got; nullptr: null
  int result;
};

class ReplyShapeTest : public ClientRequestTest,
                       public testing::WithParamInterface<ShapeCase> {};

TEST_P(ReplyShapeTest, ReachesTheHandlerOfItsShape) {
  const ShapeCase& c = GetParam();
  Reply(c.reply, c.status);
  Seen seen;
  EXPECT_EQ(Request(seen), c.result);
  EXPECT_EQ(seen.handler, c.handler);
  if (c.handler == Seen::Handler::Error) {
    EXPECT_EQ(seen.code, c.code);
  }
  // The failure handler receives no value, so seen.value keeps "unset" and is not compared.
  if (c.handler != Seen::Handler::Failure) {
    EXPECT_EQ(seen.value, c.value == nullptr ? Json::Value() : JsonOf(c.value));
  }
}

using H = Seen::Handler;
// Codes are read as an int: leading blanks and zeros are skipped and the parse stops at the first
// non-digit ("  12abc" gives 12, "001" gives 1). Booleans, reals, objects and numbers too big for
// an integer give 0, while integers past int32 clamp to 2147483647. A missing code or a root that
// is no object gives NoResponseCode. The body ends at its first NUL, and an empty body means
// failure. HTTP status plays no part: 500 with JSON succeeds.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplyShapeTest,
    testing::Values(
        ShapeCase{"TextCodeAndObject", R"({"responseCode":"1","data":{"a":"b"}})", 200, H::Success, 0, R"({"a":"b"})", 1},
        ShapeCase{"NumberCodeAndArray", R"({"responseCode":1,"data":[1,2]})", 200, H::Success, 0, "[1,2]", 1},
        ShapeCase{"LeadingZeros", R"({"responseCode":"001","data":"x"})", 200, H::Success, 0, "\"x\"", 1},
        ShapeCase{"ExpectedCodeNullData", R"({"responseCode":"1","data":null})", 200, H::Error, 1, nullptr, 0},
        ShapeCase{"ExpectedCodeNoData", R"({"responseCode":1})", 200, H::Error, 1, nullptr, 0},
        ShapeCase{"OtherCode", R"({"responseCode":"-7","data":{"m":1}})", 200, H::Error, -7, R"({"m":1})", 0},
        ShapeCase{"BlanksThenDigits", R"({"responseCode":"  12abc","data":{}})", 200, H::Error, 12, "{}", 0},
        ShapeCase{"BooleanCode", R"({"responseCode":true,"data":{}})", 200, H::Error, 0, "{}", 0},
        ShapeCase{"RealCode", R"({"responseCode":1.0,"data":{}})", 200, H::Error, 0, "{}", 0},
        ShapeCase{"ObjectCode", R"({"responseCode":{"v":1},"data":{}})", 200, H::Error, 0, "{}", 0},
        ShapeCase{"HugeCode", R"({"responseCode":99999999999999999999,"data":{}})", 200, H::Error, 0, "{}", 0},
        ShapeCase{"HugeIntegerCode", R"({"responseCode":4294967297,"data":{}})", 200, H::Error, 2147483647, "{}", 0},
        ShapeCase{"HugeTextCode", R"({"responseCode":"4294967297","data":{}})", 200, H::Error, 2147483647, "{}", 0},
        ShapeCase{"MissingCode", R"({"data":{"a":1}})", 200, H::Error, NoResponseCode, R"({"a":1})", 0},
        ShapeCase{"NotJson", "abc", 200, H::Error, NoResponseCode, nullptr, 0},
        ShapeCase{"EmptyArray", "[]", 200, H::Error, NoResponseCode, nullptr, 0},
        ShapeCase{"EmptyObject", "{}", 200, H::Error, NoResponseCode, nullptr, 0},
        ShapeCase{"ArrayRoot", R"([{"responseCode":1,"data":{}}])", 200, H::Error, NoResponseCode, nullptr, 0},
        ShapeCase{"CutAtNul", std::string(R"({"responseCode":1,"data":{}})") + '\0' + "junk", 200, H::Success, 0, "{}", 1},
        ShapeCase{"NulFirst", std::string("\0{\"responseCode\":1}", 19), 200, H::Failure, 0, nullptr, -1},
        ShapeCase{"Empty", "", 200, H::Failure, 0, nullptr, -1},
        ShapeCase{"ServerErrorWithJson", R"({"responseCode":1,"data":{"e":1}})", 500, H::Success, 0, R"({"e":1})", 1},
        ShapeCase{"ErrorPage", "<html>Not Found</html>", 404, H::Error, NoResponseCode, nullptr, 0}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Here the error handler gets the whole reply object, not its result member, even when a result is
// present.
TEST_F(ClientRequestTest, ResultCodeErrorHandlerGetsTheWholeReply) {
  const struct {
    const char* reply;
    std::int32_t code;
  } cases[] = {
      {R"({"resultCode":0,"result":"x"})", 0},
      {R"({"resultCode":1})", 1},
      {R"({"resultCode":1,"result":null,"msg":"m"})", 1},
  };
  for (const auto& c : cases) {
    Reply(c.reply);
    Seen seen;
    EXPECT_EQ(RequestWithResultCode(seen), 0) << c.reply;
    EXPECT_EQ(seen.handler, H::Error) << c.reply;
    EXPECT_EQ(seen.code, c.code) << c.reply;
    EXPECT_EQ(seen.value, JsonOf(c.reply)) << c.reply;
  }
}

TEST_F(ClientRequestTest, ResultCodeSuccessGetsTheResultMember) {
  Reply(R"({"resultCode":"1","result":{"v":[1]}})");
  Seen seen;
  EXPECT_EQ(RequestWithResultCode(seen), 1);
  EXPECT_EQ(seen.handler, H::Success);
  EXPECT_EQ(seen.value, JsonOf(R"({"v":[1]})"));
}

// Text that is no JSON still reaches the error handler, with NoResponseCode and a null root, not
// the failure handler.
TEST_F(ClientRequestTest, ResultCodeErrorOnTextThatIsNoJsonGetsANullRoot) {
  Reply("abc");
  Seen seen;
  EXPECT_EQ(RequestWithResultCode(seen), 0);
  EXPECT_EQ(seen.code, NoResponseCode);
  EXPECT_TRUE(seen.value.isNull());
}

// The handler's value passes through as an int even when it is no named ResponseResult.
TEST_F(ClientRequestTest, ReturnsWhateverItsHandlerReturned) {
  Reply(R"({"responseCode":1,"data":{}})");
  const int result = ClientRequest::Request(
      url_.c_str(), "x", "responseCode", "data", 1,
      [](const Json::Value&) { return static_cast<ResponseResult>(42); },
      ClientRequest::DefaultError, ClientRequest::DefaultFailure);
  EXPECT_EQ(result, 42);
}

// Three replies, three requests: code 1 succeeds (1), code 2 is not the expected 1 (0), and the
// empty body is a failure (-1).
TEST_F(ClientRequestTest, DefaultHandlersGiveOneZeroAndMinusOne) {
  Reply(R"({"responseCode":1,"data":{}})");
  Reply(R"({"responseCode":2,"data":{}})");
  Reply("");
  for (int expected : {1, 0, -1}) {
    EXPECT_EQ(ClientRequest::Request(url_.c_str(), "x", "responseCode", "data", 1,
                                     ClientRequest::DefaultSuccess, ClientRequest::DefaultError,
                                     ClientRequest::DefaultFailure),
              expected);
  }
}

// Wrongly typed members give defaults rather than ending the request: an array reads as "", an
// object as 0, "15 pts" as its leading 15, and true as the text "true".
TEST_F(ClientRequestTest, HandlersReadMembersOfUnexpectedTypesWithoutEndingTheRequest) {
  Reply(R"({"responseCode":1,"data":{"name":["x"],"level":{"a":1},"points":"15 pts","vip":true}})");
  std::string name = "unset";
  std::int64_t level = -1;
  std::int64_t points = -1;
  std::string vip;
  const int result = ClientRequest::Request(
      url_.c_str(), "x", "responseCode", "data", 1,
      [&](const Json::Value& data) {
        name = ReadText(data, "name");
        level = ReadNumber(data, "level");
        points = ReadNumber(data, "points");
        vip = ReadText(data, "vip");
        return ResponseResult::Success;
      },
      ClientRequest::DefaultError, ClientRequest::DefaultFailure);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(name, "");
  EXPECT_EQ(level, 0);
  EXPECT_EQ(points, 15);
  EXPECT_EQ(vip, "true");
}

}  // namespace
}  // namespace webservices
