// The feedback window against the simulator's SMTP listener, and the thank-you tip.
#include "ui/tools/feedback_wnd.h"

#include <gtest/gtest.h>

#include "foundation/json_text_rules.h"
#include "foundation/text_conversions.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"
#include "tests/ui/tools/modal_script.h"
#include "tools/platform-sim/simulator.h"
#include "ui/tools/feedback_tip.h"
#include "ui/tools/modal_popup.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/smtp_mailer.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::ModalScript;

// Keeps the text before the first '|'. A text without one comes back whole, because find returns
// npos.
std::wstring MainLine(const std::wstring& text) { return text.substr(0, text.find(L'|')); }

// What a body looks like on the wire.
std::string WireBody(const std::string& body) {
  // Joins the encoded lines, which is what the SMTP listener should hold after the header's blank
  // line.
  std::string text;
  for (const std::string& line : webservices::SmtpMailer::EncodeBody(body).lines) text += line;
  return text;
}

// When sent is true, one accepted mail is expected. Otherwise box, if set, is the refusal whose
// main line the message box must show.
struct FeedbackCase {
  const char* name;
  std::wstring text;
  bool sent;
  const wchar_t* box;  // the refusal, if any
};

// gtest prints a failing case by its name rather than by its bytes.
void PrintTo(const FeedbackCase& c, std::ostream* os) { *os << c.name; }

class FeedbackTest : public testing::TestWithParam<FeedbackCase> {
 protected:
  // Curl is set up before the simulator starts on the default endpoints file. A failed ASSERT here
  // skips the test body.
  void SetUp() override {
    ASSERT_TRUE(webservices::InitializeCurl());
    platform_sim::SimulatorOptions options;
    options.settings_file = webservices::DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator_.Start(options));
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator simulator_;
  ModalScript script_;
};

// The first scripted step types the text and clicks submit. For refused texts, a second step
// checks the empty-text prompt and then closes the window.
TEST_P(FeedbackTest, TextIsSentIntactOrRefusedWithAMessage) {
  const FeedbackCase& c = GetParam();
  test_support::LogCapture log;
  int thanks = 0;
  CFeedBackWnd window;
  window.SetThanksHook([&] { ++thanks; });
  script_.On(L"FeedBackWnd", [&](ui::WindowImplBase& w) {
    script_.Then([&] {
      w.GetPaintManager().FindControl(L"feedEdit")->SetText(c.text);
      ModalScript::Click(w, L"submitText");
    });
    if (!c.sent) {
      script_.Then([&] {
        // The prompt shows only for empty text. Other refusals come through the message box
        // instead.
        EXPECT_EQ(w.GetPaintManager().FindControl(L"inputPormpt")->IsVisible(), c.text.empty());
        ModalScript::Click(w, L"close");
      });
    }
    script_.Start();
  });
  EXPECT_TRUE(RunModalPopup(window, nullptr));
  if (!c.sent) {
    EXPECT_EQ(thanks, 0);
    EXPECT_EQ(script_.boxTexts,
              c.box ? std::vector<std::wstring>{MainLine(c.box)} : std::vector<std::wstring>{});
    // Gives any mail sent by mistake time to open a session before the check that none exist.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(simulator_.Smtp()->Sessions().empty());
    return;
  }
  EXPECT_EQ(thanks, 1);
  EXPECT_TRUE(script_.boxTexts.empty());
  ASSERT_TRUE(simulator_.Smtp()->WaitForClosedSessions(1, 10s));
  const auto sessions = simulator_.Smtp()->Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(sessions.front().accepted);
  // The expected body is the ANSI text, quoted as a JSON string, under a fixed name field, ending
  // in a newline.
  const std::string json = "{\"feedback_body\":" +
                           foundation::QuoteJsonString(foundation::WideToAnsi(c.text)) +
                           ",\"name\":\"feedback\"}\n";
  const std::string& data = sessions.front().data;
  // The body starts after the first blank line, 4 bytes past its start.
  const std::size_t header_end = data.find("\r\n\r\n");
  ASSERT_NE(header_end, std::string::npos);
  EXPECT_EQ(data.substr(header_end + 4), WireBody(json));
  // One log line once the mail is through.
  const std::string line = "feedback sent: " + std::to_string(json.size()) + " bytes";
  // The log line may come after the session closes, so it is polled. Count == 1 also rules out a
  // second line.
  EXPECT_TRUE(test_support::WaitUntil([&] { return log.Count(line) == 1; }, 10s)) << log.Text();
}

// Repeats a numbered line that has quotes and a backslash until it reaches at least `size`, then
// cuts to exactly `size`. kMaxFeedbackChars is accepted, and one more is refused.
std::wstring LongText(std::size_t size) {
  std::wstring text;
  while (text.size() < size) text += L"第" + std::to_wstring(text.size()) + L"行 \"quoted\" back\\slash. ";
  return text.substr(0, size);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FeedbackTest,
    testing::Values(
        FeedbackCase{"Chinese", L"游戏无法启动，请帮忙看看", true, nullptr},
        FeedbackCase{"LongWithQuotes", LongText(kMaxFeedbackChars), true, nullptr},
        FeedbackCase{"Empty", L"", false, nullptr},
        FeedbackCase{"TooLong", LongText(kMaxFeedbackChars + 1), false, kFeedbackTooLongText},
        FeedbackCase{"OutsideTheCodePage", L"很好玩\U0001F600", false, kFeedbackUnsendableText}),
    [](const testing::TestParamInfo<FeedbackCase>& info) { return std::string(info.param.name); });

TEST(FeedbackJsonTest, ChineseTextBecomesEscapes) {
  EXPECT_EQ(FeedbackJson(foundation::WideToAnsi(L"你好\"")),
            "{\"feedback_body\":\"\\u4F60\\u597D\\\"\",\"name\":\"feedback\"}\n");
}

enum class TipEnd { kTimeout, kEscape, kCloseButton };

class FeedbackTipTest : public testing::TestWithParam<TipEnd> {
 protected:
  test_support::ScopedRoot root_;
  ModalScript script_;
};

// The tip opens at "3". One posted countdown timer message turns it to "2". It then ends by Escape
// or the close button, or it is left to time out.
TEST_P(FeedbackTipTest, CountsDownAndCloses) {
  const TipEnd end = GetParam();
  std::vector<std::wstring> counts;
  const auto started = std::chrono::steady_clock::now();
  script_.On(L"FeedBackTip", [&](ui::WindowImplBase& w) {
    ui::Control* number = w.GetPaintManager().FindControl(L"timeNumber");
    counts.push_back(number->GetText());
    EXPECT_EQ(w.GetPaintManager().FindControl(L"prompt1")->GetText(), L"非常感谢");
    EXPECT_EQ(w.GetPaintManager().FindControl(L"prompt2")->GetText(), L"收到您的反馈");
    EXPECT_EQ(w.GetPaintManager().FindControl(L"prompt2")->GetPos(), (ui::Rect{0, 110, 180, 124}));
    EXPECT_FALSE(w.GetPaintManager().FindControl(L"downloadMethod")->IsVisible());
    script_.Then([&, number] {
      win::PostMessageW(w.GetHWND(), win::WM_TIMER, TIMER_TIP_COUNTDOWN, 0);
    });
    script_.Then([&, number] {
      counts.push_back(number->GetText());
      if (end == TipEnd::kEscape) win::PostMessageW(w.GetHWND(), ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
      if (end == TipEnd::kCloseButton) ModalScript::Click(w, L"closeButton");
    });
    script_.Start();
  });
  CFeedBackTip tip;
  // Only the timeout case gets 600 ms, so it must take at least 550 ms. The others get 60000 ms,
  // so finishing within 10 s shows that the input closed them.
  tip.ShowTip(L"非常感谢", L"收到您的反馈", false, end == TipEnd::kTimeout ? 600 : 60000, -1);
  EXPECT_EQ(counts, (std::vector<std::wstring>{L"3", L"2"}));
  const auto took = std::chrono::steady_clock::now() - started;
  if (end == TipEnd::kTimeout) {
    EXPECT_GE(took, 550ms);
  } else {
    EXPECT_LT(took, 10s);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, FeedbackTipTest,
                         testing::Values(TipEnd::kTimeout, TipEnd::kEscape, TipEnd::kCloseButton));

}  // namespace
}  // namespace client_ui
