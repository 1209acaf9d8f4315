#include "webservices/smtp_mailer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace webservices {
namespace {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_old_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_old_ = false;
  std::string old_;
};

constexpr std::time_t kSample = 1291028069;  // 2010-11-29 10:54:29 UTC

std::string Joined(const std::vector<std::string>& lines, std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) text += lines[i];
  return text;
}

TEST(MailDateTextTest, WritesTheLocalTimeWithItsOffset) {
  struct Case {
    const char* zone;
    std::time_t when;
    const char* expected;
  };
  const Case cases[] = {
      {"XYZ-11", kSample, "Mon, 29 Nov 2010 21:54:29 +1100"},
      {"UTC0", kSample, "Mon, 29 Nov 2010 10:54:29 +0000"},
      {"ABC+5:30", kSample, "Mon, 29 Nov 2010 05:24:29 -0530"},
      {"UTC0", kSample + 60, "Mon, 29 Nov 2010 10:55:29 +0000"},  // a minute later
      {"UTC0", 0, "Thu, 1 Jan 1970 00:00:00 +0000"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(MailDateText(c.when), c.expected) << c.zone;
  }
}

TEST(SmtpMessageTest, HeaderLinesComeInOrderAndTheBodyEndsWithALineBreak) {
  ScopedTimeZone zone("XYZ-11");
  const std::vector<std::string> lines = SmtpMailer::BuildMessage("<p>你好</p>", kSample);
  const std::vector<std::string> expected = {
      "Date: Mon, 29 Nov 2010 21:54:29 +1100\r\n",
      "MIME-Version: 1.0\r\n",
      "Content-Transfer-Encoding: 8bit\r\n",
      "Content-Type: text/html; \r\n",
      " Charset=\"UTF-8\"\r\n",
      "Subject: test_mail4\r\n",
      "\r\n",
      "<p>你好</p>\r\n",
  };
  EXPECT_EQ(lines, expected);
}

TEST(SmtpMessageTest, BodyLineBreaksBecomeCrLfAndNothingIsLost) {
  struct Case {
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"", "\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"x\n.\ny", "x\r\n.\r\ny\r\n"},
      {"\n\n", "\r\n\r\n\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Joined(SmtpMailer::BuildMessage(c.body, kSample), 7), c.expected) << c.body;
}

TEST(SmtpMessageTest, LongLinesAreCutToFitWithoutSplittingACharacter) {
  // 997 ASCII bytes, then three-byte characters: the character at 997..999 must not be cut.
  const std::string chinese = "中";
  std::string line(997, 'a');
  for (int i = 0; i < 700; ++i) line += chinese;
  const std::vector<std::string> lines = SmtpMailer::BuildMessage(line + "\nend", kSample);
  std::string rebuilt;
  for (std::size_t i = 7; i < lines.size(); ++i) {
    ASSERT_GE(lines[i].size(), 2u);
    EXPECT_LE(lines[i].size() - 2, kMaxSmtpLineOctets);
    ASSERT_EQ(lines[i].substr(lines[i].size() - 2), "\r\n");
    rebuilt += lines[i].substr(0, lines[i].size() - 2);
  }
  EXPECT_EQ(lines[7], std::string(997, 'a') + "\r\n");
  EXPECT_EQ(rebuilt, line + "end");
  EXPECT_EQ(lines.back(), "end\r\n");

  const std::vector<std::string> exact =
      SmtpMailer::BuildMessage(std::string(kMaxSmtpLineOctets, 'b'), kSample);
  EXPECT_EQ(exact.size(), 8u);  // a line of exactly the limit stays whole
}

TEST(SmtpPayloadTest, HandsOutEveryByteWhateverTheBufferSize) {
  const std::vector<std::string> lines = SmtpMailer::BuildMessage(std::string(20000, 'z'), kSample);
  for (std::size_t room : {1u, 7u, 64u, 16384u}) {
    SmtpPayload payload{lines};
    std::string out;
    std::string buffer(room, '\0');
    for (;;) {
      const std::size_t n = SmtpMailer::ReadPayload(buffer.data(), 1, room, &payload);
      if (n == 0) break;
      ASSERT_LE(n, room);
      out.append(buffer, 0, n);
    }
    EXPECT_EQ(out, Joined(lines)) << room;
  }
}

TEST(SmtpPayloadTest, AnEmptyBufferGetsNothingAndMovesNothing) {
  SmtpPayload payload{{"one\r\n"}};
  char buffer[8];
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 0, 8, &payload), 0u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 0, &payload), 0u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 8, &payload), 5u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 8, &payload), 0u);
}

}  // namespace
}  // namespace webservices
