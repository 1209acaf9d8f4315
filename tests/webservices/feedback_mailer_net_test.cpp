/*
 * Sends feedback mail through FeedbackMailer and SmtpMailer to the simulator's SMTP server, and
 * once to a separately started plain SMTP server program, then checks what reached the server:
 * envelope, login, header fields, the encoded body and the line limit. The fixture starts the
 * simulator with TLS and gives it the default service endpoints path as its settings file.
 * LoadFeedbackMailSettings then yields that server's account, port and recipient, and tests that
 * need another kind of server restart it through Start. After each send, OnlySession waits for
 * exactly one closed session and returns the server's record of it. LogLines captures glog output
 * while it is alive, so tests can check the logged reason for a failed send.
 */
#include "webservices/feedback_mailer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <glog/logging.h>
#include <json/reader.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"

namespace webservices {
namespace {

using platform_sim::ScriptUse;
using platform_sim::SmtpScript;
using platform_sim::SmtpSession;
using platform_sim::SmtpStep;

// Each test gets a fresh simulator; the SMTP server's session record starts empty, so OnlySession
// sees only that test's mail.
class FeedbackMailerTest : public testing::Test {
 protected:
  // With TLS, so that the mail account's login may go.
  void SetUp() override {
    // Curl's process-wide setup must succeed before any mailer runs; ASSERT stops SetUp, and so
    // the test, if it fails.
    ASSERT_TRUE(InitializeCurl());
    platform_sim::SimulatorOptions options;
    options.tls = true;
    Start(options);
  }
  // Also used by tests to restart the simulator with other options; the settings file then
  // describes the new server, so settings must be loaded after the Start they are meant for.
  void Start(platform_sim::SimulatorOptions options) {
    options.settings_file = DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator_.Start(options));
  }
  // Valid only while the simulator runs; Smtp() is dereferenced without a check.
  platform_sim::SmtpServer& smtp() { return *simulator_.Smtp(); }
  // The mailer may return before the server has finished closing the session, so this waits up to
  // 60 s for one closed session rather than reading at once. A test that sends twice must clear
  // the sessions in between, or the count check fails.
  SmtpSession OnlySession() {
    EXPECT_TRUE(smtp().WaitForClosedSessions(1, std::chrono::seconds(60)));
    const auto sessions = smtp().Sessions();
    EXPECT_EQ(sessions.size(), 1u);
    // With no session, a default one is returned, so the caller's EXPECTs fail instead of front()
    // being called on an empty vector.
    return sessions.empty() ? SmtpSession() : sessions.front();
  }

  platform_sim::Simulator simulator_;
};

// What a body's lines look like on the wire (CR LF, lines within the limit).
std::string WireBody(const std::string& body) {
  std::string text;
  // Uses the mailer's own encoder, so comparing with this checks that nothing was added, lost or
  // altered between the encoder and the server's record, not the encoding rules themselves.
  for (const std::string& line : SmtpMailer::EncodeBody(body).lines) text += line;
  return text;
}

// The value of a header field of a message ("" when absent).
std::string HeaderField(const std::string& message, const std::string& name) {
  // The leading CR LF lets the first field match the same "\r\nName: " pattern as the others. The
  // +2 keeps the last field's own CR LF, so the search for the value's end below always finds one.
  // Cutting at the blank line keeps body lines such as "From: x" from matching.
  const std::string header = "\r\n" + message.substr(0, message.find("\r\n\r\n") + 2);
  const std::size_t at = header.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  // Skips the CR LF, the name and ": " (2 + size + 2 octets); for "To" the value starts 6 octets
  // after the match.
  const std::size_t value = at + 4 + name.size();
  return header.substr(value, header.find("\r\n", value) - value);
}

// Log lines of glog while it lives.
class LogLines : public google::LogSink {
 public:
  // Registration lasts exactly as long as the object, so only lines logged inside the owning
  // test's scope are caught.
  LogLines() { google::AddLogSink(this); }
  ~LogLines() override { google::RemoveLogSink(this); }
  void send(google::LogSeverity, const char*, const char*, int, const google::LogMessageTime&,
            const char* message, std::size_t length) override {
    // glog may call sinks from the thread that logs, such as the mailer's, while the test reads
    // All(), so every access holds the mutex.
    std::lock_guard lock(mutex_);
    lines_.emplace_back(message, length);
  }
  // Returns a joined copy under the lock, one line per logged message, so callers can search it
  // for a whole phrase.
  std::string All() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line + "\n";
    return all;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Mixes every case the encoder must handle in one message: multibyte text, a lone "." line, lines
// starting with one or two dots, a line over the SMTP limit, roughly 200 KiB of size, and a final
// "." with no line ending.
TEST_F(FeedbackMailerTest, LargeBodyWithADotLineArrivesIntact) {
  std::string body = "<p>反馈：游戏无法启动</p>\r\n.\r\n..two dots\r\n.trailing\r\n";
  // 5000 octets on one line must be wrapped to fit; the longest_data_line check below catches a
  // line that was not.
  body += std::string(5000, 'L') + "\r\n";  // longer than SMTP allows
  while (body.size() < 200 * 1024) body += "第" + std::to_string(body.size()) + "行 text\r\n";
  // Without a trailing CR LF, the encoder must still end the last line and stuff its dot, or the
  // server would read it as the end of the data.
  body += ".";  // the last line, too

  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback(body));

  // The fixture started with TLS, so the mailer must log in with the simulator's account before
  // MAIL FROM; the checks below compare each envelope part with what the simulator expects.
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
  // rfind with position 0 tests only for a prefix: the message must begin with the Date field.
  EXPECT_EQ(session.data.rfind("Date: ", 0), 0u);
  EXPECT_EQ(HeaderField(session.data, "From"), platform_sim::kSimMailFrom);
  EXPECT_EQ(HeaderField(session.data, "To"), platform_sim::kSimMailRecipient);
  // Only the domain part of the Message-ID is fixed; the local part may vary from one mail to the
  // next.
  EXPECT_TRUE(HeaderField(session.data, "Message-ID").ends_with("@platform-sim.test>"));
  EXPECT_EQ(HeaderField(session.data, "Content-Transfer-Encoding"), "quoted-printable");
  EXPECT_EQ(HeaderField(session.data, "Subject"), "test_mail4");
  // The +4 skips the blank line's CR LF CR LF, so the whole body as stored by the server must
  // match the encoder's lines exactly.
  EXPECT_EQ(session.data.substr(header_end + 4), WireBody(body));
}

// The simulator's log has a line for each mail as for each request: envelope, size, answer.
TEST_F(FeedbackMailerTest, TheSimulatorLogsEachMailItTakes) {
  std::mutex mutex;
  std::vector<std::string> lines;
  // The callback may run on the simulator's thread, so the vector is shared under its own mutex
  // and read only while holding it.
  simulator_.SetRequestLog([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback("a feedback"));
  const SmtpSession session = OnlySession();
  std::lock_guard lock(mutex);
  // Other request lines may be logged too; only the first one starting with the mail prefix is
  // taken.
  const auto mail = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& line) { return line.rfind("mail from <", 0) == 0; });
  ASSERT_NE(mail, lines.end()) << testing::PrintToString(lines);
  // The logged size must be the number of data bytes the server stored, and 250 is the reply it
  // gave to the end of the data.
  EXPECT_EQ(*mail, "mail from <" + session.mail_from + "> to 1 recipient(s), " + std::to_string(session.data.size()) +
                       " bytes -> 250");
  // The account's password must never reach the log line.
  EXPECT_EQ(mail->find("feedback-secret"), std::string::npos);
}

TEST_F(FeedbackMailerTest, AWrappedPieceStartingWithADotStaysWithinTheLineLimit) {
  // The second piece of the long line starts with "." and is doubled on the wire.
  const std::string body = std::string(998, 'a') + "." + std::string(2000, 'b');
  // Fails if a piece that fitted before its leading dot was doubled ends up one octet over the
  // limit.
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
  // The server offers one mechanism at a time, so the mailer cannot fall back to the other.
  for (const char* mechanism : {"PLAIN", "LOGIN"}) {
    smtp().SetMechanisms(mechanism);
    // Cleared on every pass, so OnlySession sees only this mechanism's session.
    smtp().ClearSessions();
    FeedbackMailer mailer(LoadFeedbackMailSettings());
    EXPECT_TRUE(mailer.SendFeedback("hello")) << mechanism;
    const SmtpSession session = OnlySession();
    EXPECT_EQ(session.auth_mechanism, mechanism);
    EXPECT_TRUE(session.accepted) << mechanism;
  }
}

TEST_F(FeedbackMailerTest, RefusalsAndDroppedConnectionsAreFailures) {
  // An SmtpScript names the exchange step at which the server misbehaves, the reply it gives
  // there, and, as the third field, whether it drops the connection instead.
  struct Case {
    const char* name;
    SmtpScript script;
  };
  // Cases run in exchange order, from greeting to after the end of data; the last one covers a
  // message fully sent but never confirmed, which must still count as a failure.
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
    // Without this, a previous case's script could still apply and hide whether this case's step
    // is handled.
    smtp().ClearScripts();
    smtp().Script(c.script);
    FeedbackMailer mailer(LoadFeedbackMailSettings());
    EXPECT_FALSE(mailer.SendFeedback("feedback")) << c.name;
    // The server must not have accepted the mail either, so a false result cannot come from a mail
    // that was in fact taken.
    EXPECT_FALSE(OnlySession().accepted) << c.name;
  }
}

TEST_F(FeedbackMailerTest, AWrongPasswordIsRefused) {
  FeedbackMailSettings settings = LoadFeedbackMailSettings();
  // Only the password changes, so the server refuses the login itself and not something else in
  // the settings.
  settings.password = "not-the-password";
  FeedbackMailer mailer(settings);
  EXPECT_FALSE(mailer.SendFeedback("feedback"));
  const SmtpSession session = OnlySession();
  EXPECT_FALSE(session.authenticated);
  // After a refused login the mailer must stop: no MAIL FROM is ever sent.
  EXPECT_TRUE(session.mail_from.empty());
}

TEST_F(FeedbackMailerTest, AnUnreachableServerFailsQuietly) {
  // Settings are read while the simulator runs, so they still name its port after Stop closes it.
  FeedbackMailSettings settings = LoadFeedbackMailSettings();
  // With nothing listening the connection is refused at once; a pass under 30 s shows the mailer
  // gives up then and does not wait out the 60-s limit.
  simulator_.Stop();
  const auto start = std::chrono::steady_clock::now();
  FeedbackMailer mailer(settings);
  EXPECT_FALSE(mailer.SendFeedback("feedback"));
  // Refused at once, not after the mail's 60-s time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(FeedbackMailerTest, TheLoginGoesOverTlsWhenTheServerOffersIt) {
  platform_sim::SimulatorOptions options;
  options.tls = true;
  // Restarts with the same TLS option as SetUp, so this test depends only on its own setup.
  Start(options);
  FeedbackMailer mailer(LoadFeedbackMailSettings());
  EXPECT_TRUE(mailer.SendFeedback("over tls"));
  const SmtpSession session = OnlySession();
  EXPECT_TRUE(session.tls);
  EXPECT_TRUE(session.authenticated);
  EXPECT_TRUE(session.accepted);
  // The first command must be EHLO, which lists extensions such as STARTTLS; STARTTLS must then
  // appear somewhere among the commands.
  EXPECT_EQ(session.commands.front().rfind("EHLO", 0), 0u);
  EXPECT_NE(std::find(session.commands.begin(), session.commands.end(), "STARTTLS"),
            session.commands.end());
}

TEST_F(FeedbackMailerTest, WithoutAnAccountTheMailGoesWithoutALogin) {
  platform_sim::SimulatorOptions options;  // no TLS: the settings name no account
  Start(options);
  const FeedbackMailSettings settings = LoadFeedbackMailSettings();
  // The plain simulator's settings name no user; this precondition keeps the test meaningful if
  // those settings change.
  EXPECT_TRUE(settings.user.empty());
  FeedbackMailer mailer(settings);
  EXPECT_TRUE(mailer.SendFeedback("no account"));
  const SmtpSession session = OnlySession();
  EXPECT_TRUE(session.accepted);
  EXPECT_TRUE(session.auth_mechanism.empty());
  // rfind with position 0 is a prefix test: no command may start with AUTH.
  for (const std::string& command : session.commands) EXPECT_NE(command.rfind("AUTH", 0), 0u);
}

// The server would take the mail without a login: with the account set, neither the
// password nor the mail goes to it in the clear, and the send fails.
TEST_F(FeedbackMailerTest, NeitherThePasswordNorTheMailGoesToAServerWithoutStartTls) {
  // Loaded while the TLS server runs, so the settings keep its account and password.
  FeedbackMailSettings settings = LoadFeedbackMailSettings();
  platform_sim::SimulatorOptions options;  // the same account, no TLS
  Start(options);
  // Only the port is moved to the new plain server; the account stays set, which is what forbids
  // sending without STARTTLS.
  settings.port = smtp().port();
  // Created before the mailer, so the failure line it logs is caught.
  LogLines log;
  FeedbackMailer mailer(settings);
  EXPECT_FALSE(mailer.SendFeedback("feedback"));
  const SmtpSession session = OnlySession();
  EXPECT_FALSE(session.tls);
  EXPECT_TRUE(session.auth_password.empty());
  EXPECT_TRUE(session.mail_from.empty());
  EXPECT_TRUE(session.data.empty());
  for (const std::string& command : session.commands) EXPECT_NE(command.rfind("AUTH", 0), 0u);
  // Streaming log.All() on failure shows what was logged instead.
  EXPECT_NE(log.All().find("failed: the server offers no STARTTLS"), std::string::npos) << log.All();
}

TEST_F(FeedbackMailerTest, TheMailerGivesUpAtItsTimeLimit) {
  // A server that takes the connection and never greets.
  const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in the zeroed loopback address lets the kernel pick a free port; getsockname below
  // reads which one it chose.
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // While listening, the kernel completes connections into the backlog without any accept, so the
  // mailer connects and then waits for a greeting that never comes.
  ASSERT_EQ(::listen(listening, 4), 0);
  socklen_t size = sizeof address;
  ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
  // Empty user and password mean no login, so only the greeting wait can end this send.
  SmtpMailer mailer(platform_sim::kSimMailFrom, "smtp://127.0.0.1", "", "", ntohs(address.sin_port));
  mailer.AddRecipient(platform_sim::kSimMailRecipient);
  // 700 ms replaces the default limit, so the send must end near 700 ms.
  mailer.SetTimeLimit(std::chrono::milliseconds(700));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(mailer.Send("never greeted"));
  const auto took = std::chrono::steady_clock::now() - start;
  // 600 ms rather than 700 ms leaves slack for timer rounding, while still showing the mailer
  // waited instead of failing at once.
  EXPECT_GE(took, std::chrono::milliseconds(600));
  EXPECT_LT(took, std::chrono::seconds(30));  // the limit set, not the 60-s one
  ::close(listening);
}

// A server of another make (Python's aiosmtpd) that offers AUTH but no STARTTLS, started by
// the test. With the mail account set, it gets neither the login nor the mail (the send
// fails, logged); a configuration without an account sends the mail whole, with its header
// fields, and no login.
TEST(PlainSmtpServerTest, WithAnAccountNothingGoesInTheClearWithoutOneTheMailArrives) {
  // Uses no fixture: this test starts its own server program, not the simulator.
  ASSERT_TRUE(InitializeCurl());
  // Both settings run against a fresh server, each in its own folder, so one pass's record cannot
  // mix with the other's.
  for (const bool account : {true, false}) {
    SCOPED_TRACE(account ? "with an account" : "without an account");
    const std::filesystem::path folder = test_support::TestOwnFolder() / (account ? "account" : "none");
    std::filesystem::create_directories(folder);
    const std::filesystem::path record = folder / "record.jsonl";
    // The server appends one JSON object per line to the record file as events happen; the test
    // reads it back after the send.
    test_support::StartedProgram server(PARVOLO_PLAIN_SMTP_SERVER, {record.string()}, {}, folder);
    int port = 0;
    // Polls the program's output until it reads the word "port" followed by a positive number,
    // which tells the test where to connect.
    ASSERT_TRUE(test_support::WaitUntil([&] {
      std::ifstream out(folder / "program.out");
      std::string word;
      return out >> word >> port && word == "port" && port > 0;
    })) << server.Errors();

    FeedbackMailSettings settings;
    settings.server = "smtp://127.0.0.1";
    settings.port = port;
    // An empty user means no account, which lets the mail go without STARTTLS; with a user and
    // password set, the mailer must refuse.
    settings.user = account ? "feedback" : "";
    settings.password = account ? "feedback-secret" : "";
    settings.from = "feedback@mail.example";
    settings.recipient = "support@example.test";
    // A bare LF line break, a 3000-octet line, a line ending in "=", which quoted-printable must
    // encode, and a final lone ".".
    const std::string body = "第一行\n" + std::string(3000, 'x') + "=\n.";
    LogLines log;
    FeedbackMailer mailer(settings);
    // A send that succeeds exactly when no account is set.
    EXPECT_EQ(mailer.SendFeedback(body), !account);

    std::ifstream file(record);
    std::string line;
    std::vector<Json::Value> entries;
    while (std::getline(file, line)) {
      Json::Value entry;
      ASSERT_TRUE(Json::Reader().parse(line, entry)) << line;
      entries.push_back(entry);
    }
    // The first entry is always the connection, so a missing record means the server was never
    // reached.
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries[0]["connected"].asBool());  // it was reached
    if (account) {
      EXPECT_EQ(entries.size(), 1u);  // no {"auth": ...}, no message
      EXPECT_NE(log.All().find("mail: sending through smtp://127.0.0.1:" + std::to_string(port) +
                               " failed: the server offers no STARTTLS"),
                std::string::npos)
          << log.All();
      continue;
    }
    // Two entries: connection and message, with no login entry in between.
    ASSERT_EQ(entries.size(), 2u);  // no {"auth": ...}
    EXPECT_EQ(entries[1]["from"].asString(), "feedback@mail.example");
    const std::string data = entries[1]["data"].asString();
    EXPECT_EQ(HeaderField(data, "From"), "feedback@mail.example");
    EXPECT_EQ(HeaderField(data, "To"), "support@example.test");
    EXPECT_FALSE(HeaderField(data, "Date").empty());
    EXPECT_TRUE(HeaderField(data, "Message-ID").ends_with("@mail.example>"));
    // The stored data must hold the body exactly as the encoder writes it, so the other server's
    // reading matches the simulator's.
    EXPECT_EQ(data.substr(data.find("\r\n\r\n") + 4), WireBody(body));
  }
}

TEST_F(FeedbackMailerTest, SettingsKeepThePasswordProtected) {
  // Read as raw bytes, so the search below checks the file's exact contents.
  std::ifstream file(DefaultServiceEndpointsPath(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The password must not appear verbatim in the file, yet LoadFeedbackMailSettings still returns
  // it, so it is stored in some other form.
  EXPECT_EQ(text.find(smtp().password()), std::string::npos);
  const FeedbackMailSettings settings = LoadFeedbackMailSettings();
  EXPECT_EQ(settings.password, smtp().password());
  EXPECT_EQ(settings.port, smtp().port());
  EXPECT_EQ(settings.server, "smtp://127.0.0.1");
  EXPECT_EQ(settings.recipient, platform_sim::kSimMailRecipient);

  // A settings set built by hand, with no simulator involved, to check how
  // FeedbackMailSettingsFrom reads raw values.
  ServiceEndpoints plain;
  plain.urls[std::string(kFeedbackMailPassword)] = "plain secret";
  plain.urls[std::string(kFeedbackMailPort)] = "port?";
  const FeedbackMailSettings read = FeedbackMailSettingsFrom(plain);
  EXPECT_EQ(read.password, "plain secret");
  // A port that is not a number falls back to kDefaultFeedbackMailPort rather than failing the
  // read.
  EXPECT_EQ(read.port, kDefaultFeedbackMailPort);
}

}  // namespace
}  // namespace webservices
