#include "webservices/feedback_mailer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"

namespace webservices {
namespace {

using platform_sim::ScriptUse;
using platform_sim::SmtpScript;
using platform_sim::SmtpSession;
using platform_sim::SmtpStep;

class FeedbackMailerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitializeCurl());
    Start({});
  }
  void Start(platform_sim::SimulatorOptions options) {
    options.settings_file = DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator_.Start(options));
  }
  platform_sim::SmtpServer& smtp() { return *simulator_.Smtp(); }
  SmtpSession OnlySession() {
    EXPECT_TRUE(smtp().WaitForClosedSessions(1, std::chrono::seconds(5)));
    const auto sessions = smtp().Sessions();
    EXPECT_EQ(sessions.size(), 1u);
    return sessions.empty() ? SmtpSession() : sessions.front();
  }

  platform_sim::Simulator simulator_;
};

// What a body's lines look like on the wire (CR LF, lines within the limit).
std::string WireBody(const std::string& body) {
  std::string text;
  const std::vector<std::string> lines = SmtpMailer::BuildMessage(body, 0);
  for (std::size_t i = 7; i < lines.size(); ++i) text += lines[i];
  return text;
}

TEST_F(FeedbackMailerTest, LargeBodyWithADotLineArrivesIntact) {
  std::string body = "<p>反馈：游戏无法启动</p>\r\n.\r\n..two dots\r\n.trailing\r\n";
  body += std::string(5000, 'L') + "\r\n";  // longer than SMTP allows
  while (body.size() < 200 * 1024) body += "第" + std::to_string(body.size()) + "行 text\r\n";
  body += ".";  // the last line, too

  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback(body));

  const SmtpSession session = OnlySession();
  EXPECT_TRUE(session.authenticated);
  EXPECT_EQ(session.auth_user, smtp().user());
  EXPECT_EQ(session.auth_password, smtp().password());
  EXPECT_EQ(session.mail_from, platform_sim::kSimMailFrom);
  EXPECT_EQ(session.recipients, std::vector<std::string>{platform_sim::kSimMailRecipient});
  EXPECT_TRUE(session.data_complete);
  EXPECT_TRUE(session.accepted);
  EXPECT_LE(session.longest_data_line, kMaxSmtpLineOctets);

  const std::size_t header_end = session.data.find("\r\n\r\n");
  ASSERT_NE(header_end, std::string::npos);
  EXPECT_EQ(session.data.rfind("Date: ", 0), 0u);
  EXPECT_NE(session.data.find("\r\nSubject: test_mail4\r\n"), std::string::npos);
  EXPECT_EQ(session.data.substr(header_end + 4), WireBody(body));
  EXPECT_NE(session.data.find("\r\n.\r\n"), std::string::npos);
}

TEST_F(FeedbackMailerTest, AWrappedPieceStartingWithADotStaysWithinTheLineLimit) {
  // The second piece of the long line starts with "." and is doubled on the wire.
  const std::string body = std::string(998, 'a') + "." + std::string(2000, 'b');
  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback(body));
  const SmtpSession session = OnlySession();
  EXPECT_TRUE(session.accepted);
  EXPECT_LE(session.longest_data_line, kMaxSmtpLineOctets);
  const std::size_t header_end = session.data.find("\r\n\r\n");
  ASSERT_NE(header_end, std::string::npos);
  EXPECT_EQ(session.data.substr(header_end + 4), WireBody(body));
}

TEST_F(FeedbackMailerTest, EveryOfferedLoginMechanismWorks) {
  for (const char* mechanism : {"PLAIN", "LOGIN"}) {
    smtp().SetMechanisms(mechanism);
    smtp().ClearSessions();
    FeedbackMailer mailer(LoadFeedbackMailSettings());
    EXPECT_TRUE(mailer.SendFeedback("hello")) << mechanism;
    const SmtpSession session = OnlySession();
    EXPECT_EQ(session.auth_mechanism, mechanism);
    EXPECT_TRUE(session.accepted) << mechanism;
  }
}

TEST_F(FeedbackMailerTest, RefusalsAndDroppedConnectionsAreFailures) {
  struct Case {
    const char* name;
    SmtpScript script;
  };
  const Case cases[] = {
      {"greeting dropped", {SmtpStep::Greeting, "", true}},
      {"greeting 554", {SmtpStep::Greeting, "554 5.3.2 No service"}},
      {"login refused", {SmtpStep::Auth, "535 5.7.8 Authentication credentials invalid"}},
      {"dropped at login", {SmtpStep::Auth, "", true}},
      {"sender refused", {SmtpStep::MailFrom, "550 5.7.1 Sender rejected"}},
      {"recipient refused", {SmtpStep::RcptTo, "550 5.1.1 Mailbox unavailable"}},
      {"dropped at DATA", {SmtpStep::Data, "", true}},
      {"message refused", {SmtpStep::EndOfData, "554 5.6.0 Message rejected"}},
      {"dropped after the message", {SmtpStep::EndOfData, "", true}},
  };
  for (const Case& c : cases) {
    smtp().ClearSessions();
    smtp().ClearScripts();
    smtp().Script(c.script);
    FeedbackMailer mailer(LoadFeedbackMailSettings());
    EXPECT_FALSE(mailer.SendFeedback("feedback")) << c.name;
    EXPECT_FALSE(OnlySession().accepted) << c.name;
  }
}

TEST_F(FeedbackMailerTest, AWrongPasswordIsRefused) {
  FeedbackMailSettings settings = LoadFeedbackMailSettings();
  settings.password = "not-the-password";
  FeedbackMailer mailer(settings);
  EXPECT_FALSE(mailer.SendFeedback("feedback"));
  const SmtpSession session = OnlySession();
  EXPECT_FALSE(session.authenticated);
  EXPECT_TRUE(session.mail_from.empty());
}

TEST_F(FeedbackMailerTest, AnUnreachableServerFailsQuietly) {
  FeedbackMailSettings settings = LoadFeedbackMailSettings();
  simulator_.Stop();
  const auto start = std::chrono::steady_clock::now();
  FeedbackMailer mailer(settings);
  EXPECT_FALSE(mailer.SendFeedback("feedback"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(FeedbackMailerTest, TheLoginGoesOverTlsWhenTheServerOffersIt) {
  platform_sim::SimulatorOptions options;
  options.tls = true;
  Start(options);
  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback("over tls"));
  const SmtpSession session = OnlySession();
  EXPECT_TRUE(session.tls);
  EXPECT_TRUE(session.authenticated);
  EXPECT_TRUE(session.accepted);
  EXPECT_EQ(session.commands.front().rfind("EHLO", 0), 0u);
  EXPECT_NE(std::find(session.commands.begin(), session.commands.end(), "STARTTLS"),
            session.commands.end());
}

TEST_F(FeedbackMailerTest, SettingsKeepThePasswordProtected) {
  std::ifstream file(DefaultServiceEndpointsPath(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find(smtp().password()), std::string::npos);
  const FeedbackMailSettings settings = LoadFeedbackMailSettings();
  EXPECT_EQ(settings.password, smtp().password());
  EXPECT_EQ(settings.port, smtp().port());
  EXPECT_EQ(settings.server, "smtp://127.0.0.1");
  EXPECT_EQ(settings.recipient, platform_sim::kSimMailRecipient);

  ServiceEndpoints plain;
  plain.urls[std::string(kFeedbackMailPassword)] = "plain secret";
  plain.urls[std::string(kFeedbackMailPort)] = "port?";
  const FeedbackMailSettings read = FeedbackMailSettingsFrom(plain);
  EXPECT_EQ(read.password, "plain secret");
  EXPECT_EQ(read.port, kDefaultFeedbackMailPort);
}

}  // namespace
}  // namespace webservices
