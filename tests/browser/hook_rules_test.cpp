// Hook addresses and the script functions' argument rules, without the engine.
#include <gtest/gtest.h>

#include "browser/hook_address.h"
#include "browser/script_functions.h"
#include "browser/script_protocol.h"
#include "foundation/main_window_messages.h"

namespace browser {
namespace {

// One address with the hook name and the payload that ExtractHookName and ExtractHookPayload must
// give for it.
struct HookCase {
  const char* url;
  const char* name;
  const char* payload;
};

// Lets gtest show a failing case by its address instead of the struct's raw bytes.
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.url; }

class HookAddressTest : public testing::TestWithParam<HookCase> {};

TEST_P(HookAddressTest, NameAndPayload) {
  const HookCase& c = GetParam();
  EXPECT_EQ(ExtractHookName(c.url), c.name) << c.url;
  EXPECT_EQ(ExtractHookPayload(c.url), c.payload) << c.url;
}

// In these rows the name starts after "://" and ends at the first "?", or at the first "=" when
// there is no "?". The payload is everything after that separator, later "?" and "=" included, so
// the change_tab row keeps its inner query whole. A trailing slash is dropped only when the
// address ends with it.
INSTANTIATE_TEST_SUITE_P(
    Addresses, HookAddressTest,
    testing::Values(HookCase{"client://login_finish?succeed=1", "login_finish", "succeed=1"},
                    HookCase{"client://login_finish?error", "login_finish", "error"},
                    HookCase{"client://open=http://a.example/x", "open", "http://a.example/x"},
                    // A "?" anywhere wins over the "=": the name runs to it.
                    HookCase{"client://open=http://a.example/x?y=1", "open=http://a.example/x", "y=1"},
                    HookCase{"client://gotologin/", "gotologin", ""},
                    // Without slash and query the last letter is cut: no hook of that name.
                    HookCase{"client://gotologin", "gotologi", ""},
                    HookCase{"tesselclient://install/?type=game&id=10001", "install/", "type=game&id=10001"},
                    HookCase{"tesselclient://install?type=game&id=10001", "install", "type=game&id=10001"},
                    HookCase{"client://change_tab?tab=lib&url=http://h/p?a=1&b=2", "change_tab",
                             "tab=lib&url=http://h/p?a=1&b=2"},
                    HookCase{"client://", "", ""}, HookCase{"no scheme at all", "", ""},
                    HookCase{"client://?x=1", "", "x=1"},
                    // Payloads pass as they stand: no percent-decoding, bytes kept.
                    HookCase{"client://copy_to_clipboard?%E4%BD%A0\xff", "copy_to_clipboard", "%E4%BD%A0\xff"}));

// A script call as the page makes it (name, argument count, first argument), followed by the
// ScriptCall that ResolveScriptCall must return for it.
struct CallCase {
  const char* function;
  int argument_count;
  int first_argument;
  bool known;
  bool send;
  win::UINT message;
  win::LPARAM lparam;
  ReplyKind reply;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.function << "/" << c.argument_count; }

class ScriptCallTest : public testing::TestWithParam<CallCase> {};

TEST_P(ScriptCallTest, Rule) {
  const CallCase& c = GetParam();
  // The first argument is passed as a plain int whatever the count, so the rule alone decides
  // whether it is used.
  const ScriptCall call = ResolveScriptCall(c.function, c.argument_count, c.first_argument);
  EXPECT_EQ(call.known, c.known);
  EXPECT_EQ(call.send, c.send);
  // For unknown functions only known and send are compared; the remaining fields of such rows are
  // never read.
  if (!c.known) return;
  EXPECT_EQ(call.message, c.message);
  EXPECT_EQ(call.lparam, c.lparam);
  EXPECT_EQ(call.reply, c.reply);
}

using namespace foundation;
// A function that takes an argument is sent only with exactly one, and it carries that argument as
// lParam. For example, status with count 1 and 10001 sends lparam 10001, while status with 0 or 2
// arguments is known but not sent and gives lparam 0. Names match exactly: background_image is
// unknown, while backgroud_image maps to WM_QUERY_GAME_BACKGROUND.
INSTANTIATE_TEST_SUITE_P(
    Functions, ScriptCallTest,
    testing::Values(CallCase{"status", 1, 10001, true, true, WM_QUERY_GAME_STATUS, 10001, ReplyKind::kInt},
                    CallCase{"status", 0, 0, true, false, WM_QUERY_GAME_STATUS, 0, ReplyKind::kInt},
                    CallCase{"status", 2, 10001, true, false, WM_QUERY_GAME_STATUS, 0, ReplyKind::kInt},
                    CallCase{"is_environment_installed", 2, 5, true, false, WM_QUERY_ENVIRONMENT_INSTALLED, 0,
                             ReplyKind::kBool},
                    CallCase{"is_environment_installed", 1, 5, true, true, WM_QUERY_ENVIRONMENT_INSTALLED, 5,
                             ReplyKind::kBool},
                    CallCase{"all_installed", 0, 0, true, true, WM_QUERY_ALL_INSTALLED, 0, ReplyKind::kInts},
                    // Functions without an argument read none of what they are given.
                    CallCase{"is_login", 3, 77, true, true, WM_QUERY_IS_LOGIN, 0, ReplyKind::kBool},
                    CallCase{"this_user", 0, 0, true, true, WM_QUERY_THIS_USER, 0, ReplyKind::kText},
                    CallCase{"hardware_config", 0, 0, true, true, WM_QUERY_HARDWARE_CONFIG, 0, ReplyKind::kText},
                    CallCase{"is_game_installed", 1, -3, true, true, WM_QUERY_GAME_INSTALLED, -3, ReplyKind::kBool},
                    CallCase{"all_environment_install_status", 1, 2, true, true, WM_QUERY_ALL_ENVIRONMENT_STATUS, 2,
                             ReplyKind::kText},
                    CallCase{"backgroud_image", 1, 10001, true, true, WM_QUERY_GAME_BACKGROUND, 10001,
                             ReplyKind::kText},
                    CallCase{"background_image", 1, 10001, false, false, 0, 0, ReplyKind::kBool},
                    CallCase{"", 0, 0, false, false, 0, 0, ReplyKind::kBool}));

// Questions off the socket are hostile: malformed ones are refused, none is read past its cap.
struct QuestionCase {
  // The raw text as read off the socket, and whether DecodeQuestion must accept it.
  std::string text;
  bool ok;
};

// Only the first 40 characters are printed, so the case longer than kMaxQuestion does not flood
// the failure output.
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.text.substr(0, 40); }

class QuestionTest : public testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionTest, Decode) {
  script_protocol::Question question;
  // Only acceptance is checked here; the decoded fields are left unread.
  EXPECT_EQ(script_protocol::DecodeQuestion(GetParam().text, question), GetParam().ok);
}

// The accepted shape is four newline-separated fields: page address, function, argument count,
// first argument. Refused are a missing or extra field, a negative or non-numeric count, an
// argument beyond int range (99999999999), the empty text, and any text one byte over
// kMaxQuestion.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuestionTest,
    testing::Values(QuestionCase{"http://h/\nstatus\n1\n10001", true}, QuestionCase{"http://h/\nstatus\n1", false},
                    QuestionCase{"http://h/\nstatus\n1\n10001\nextra", false},
                    QuestionCase{"http://h/\nstatus\n-1\n0", false}, QuestionCase{"http://h/\nstatus\nx\n0", false},
                    QuestionCase{"http://h/\nstatus\n1\n99999999999", false}, QuestionCase{"", false},
                    QuestionCase{std::string(script_protocol::kMaxQuestion + 1, 'a'), false}));

TEST(ScriptProtocolTest, AQuestionRoundTripsAndALineBreakCannotAddFields) {
  // The page address carries line breaks and fake fields; the real call is status with one
  // argument, 10001.
  script_protocol::Question question{"http://h/a\nstatus\n1\n5", "status", 1, 10001};
  script_protocol::Question back;
  ASSERT_TRUE(script_protocol::DecodeQuestion(script_protocol::EncodeQuestion(question), back));
  EXPECT_EQ(back.page_url, "http://h/a");
  EXPECT_EQ(back.function, "status");
  EXPECT_EQ(back.first_argument, 10001);
}

}  // namespace
}  // namespace browser
