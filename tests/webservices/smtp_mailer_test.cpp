/*
 * Tests the mail builder: the local date header, the header block and message IDs, the body's line
 * endings with its switch to quoted-printable when a line is too long, and the payload reader that
 * hands the finished lines out in buffer-sized pieces. Time-zone cases set TZ through a guard that
 * restores it. A small quoted-printable decoder checks that an encoded body still carries the same
 * bytes.
 */
#include "webservices/smtp_mailer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace webservices {
namespace {

// Sets TZ for one scope and calls tzset so local-time conversion sees it; the destructor puts the
// old value back, or unsets TZ if there was none, so later tests keep the process zone.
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
  // POSIX TZ offsets have the inverted sign: XYZ-11 is 11 hours ahead, so 10:54:29 UTC shows as
  // 21:54:29 +1100, and ABC+5:30 is behind, giving 05:24:29 -0530. The day of the month is not
  // zero-padded.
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

// The bytes a quoted-printable text stands for (soft line breaks removed).
std::string DecodeQuotedPrintable(const std::vector<std::string>& lines) {
  // Every wire line must end in CR LF. A trailing '=' marks a soft break that joins the next line
  // with no newline, and each =XX becomes the byte with that hex value.
  std::string text;
  for (const std::string& wire : lines) {
    std::string_view line(wire);
    line.remove_suffix(2);  // CR LF
    const bool soft = !line.empty() && line.back() == '=';
    if (soft) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      // An '=' with fewer than two characters after it is copied as it is.
      if (line[i] == '=' && i + 2 < line.size()) {
        text += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        text += line[i];
      }
    }
    if (!soft) text += "\r\n";
  }
  return text;
}

MailHeader SampleHeader() {
  return {"feedback@mail.example", {"support@example.test", "second@example.test"}, kSample,
          "<1.2@mail.example>"};
}

TEST(SmtpMessageTest, HeaderNamesSenderRecipientsDateAndMessageId) {
  ScopedTimeZone zone("XYZ-11");
  // Content-Type is folded over two lines, the second starting with a blank, and the subject is
  // fixed.
  const std::vector<std::string> lines = SmtpMailer::BuildMessage(SampleHeader(), "<p>你好</p>");
  const std::vector<std::string> expected = {
      "Date: Mon, 29 Nov 2010 21:54:29 +1100\r\n",
      "From: feedback@mail.example\r\n",
      "To: support@example.test, second@example.test\r\n",
      "Message-ID: <1.2@mail.example>\r\n",
      "MIME-Version: 1.0\r\n",
      "Content-Transfer-Encoding: 8bit\r\n",
      "Content-Type: text/html; \r\n",
      " Charset=\"UTF-8\"\r\n",
      "Subject: test_mail4\r\n",
      "\r\n",
      "<p>你好</p>\r\n",
  };
  EXPECT_EQ(lines, expected);

  // A sender that holds CR LF must not produce a line that starts a header of its own.
  MailHeader injected = SampleHeader();
  injected.from = "a@b.test\r\nBcc: x@y.test";
  for (const std::string& line : SmtpMailer::BuildMessage(injected, "x"))
    EXPECT_EQ(line.rfind("Bcc:", 0), std::string::npos) << line;
}

// Two IDs from the same sender and time still differ. The part after '@' in the sender gives the
// domain, and localhost is used when there is none.
TEST(SmtpMessageTest, MessageIdsAreUniqueInTheSendersDomain) {
  const std::string first = SmtpMailer::NewMessageId("feedback@mail.example", kSample);
  const std::string second = SmtpMailer::NewMessageId("feedback@mail.example", kSample);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.front(), '<');
  EXPECT_TRUE(first.ends_with("@mail.example>")) << first;
  EXPECT_TRUE(SmtpMailer::NewMessageId("", kSample).ends_with("@localhost>"));
}

TEST(SmtpMessageTest, BodyLineBreaksBecomeCrLfAndNothingIsLost) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // LF, CR LF and a lone CR each become CR LF, and one CR LF is always appended, so an empty body
  // is one empty line and a trailing newline adds an empty line. A line holding only a dot is left
  // unstuffed in these lines.
  const Case cases[] = {
      {"", "\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
      {"a\rb", "a\r\nb\r\n"},
      {"x\n.\ny", "x\r\n.\r\ny\r\n"},
      {"\n\n", "\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const EncodedBody encoded = SmtpMailer::EncodeBody(c.body);
    EXPECT_EQ(encoded.transfer_encoding, "8bit");
    EXPECT_EQ(Joined(encoded.lines), c.expected) << c.body;
  }
}

TEST(SmtpMessageTest, ABodyWithALineTooLongForSmtpIsQuotedPrintableNotSplit) {
  std::string chinese_line(997, 'a');
  for (int i = 0; i < 700; ++i) chinese_line += "中";
  const std::string limit(kMaxSmtpLineOctets, 'b');
  struct Case {
    std::string body;
    bool encoded;
  };
  // The length check counts a leading dot as doubled: a dot plus limit-2 bytes stays at the limit,
  // and a dot plus limit-1 bytes goes one over and is encoded.
  const Case cases[] = {
      {limit, false},                                  // exactly the limit: kept as it is
      {"." + limit.substr(2), false},                  // with its stuffed dot, the limit
      {"." + limit.substr(1), true},                   // one over once the dot is doubled
      {limit + "b", true},
      {chinese_line + "\nend = equals\t \n.dot", true},  // "=", trailing blanks, a dot line
      {"short\n" + std::string(5000, 'L') + "\r\n\r\nlast ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40) + "... " + std::to_string(c.body.size()));
    const EncodedBody body = SmtpMailer::EncodeBody(c.body);
    if (!c.encoded) {
      EXPECT_EQ(body.transfer_encoding, "8bit");
      EXPECT_EQ(Joined(body.lines), c.body + "\r\n");
      continue;
    }
    EXPECT_EQ(body.transfer_encoding, "quoted-printable");
    std::string expected;
    // The decoded text must equal the body with its CRs dropped and each LF made CR LF, plus the
    // final CR LF.
    for (char ch : c.body) {
      if (ch == '\r') continue;
      expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    }
    EXPECT_EQ(DecodeQuotedPrintable(body.lines), expected + "\r\n");
    // Each encoded line must fit the quoted-printable limit, end in no blank and hold only
    // printable ASCII or tab.
    for (const std::string& line : body.lines) {
      ASSERT_TRUE(line.ends_with("\r\n"));
      EXPECT_LE(line.size() - 2, kMaxQuotedPrintableLine);
      const std::string content = line.substr(0, line.size() - 2);
      EXPECT_FALSE(!content.empty() && (content.back() == ' ' || content.back() == '\t')) << line;
      for (unsigned char ch : content) EXPECT_TRUE((ch >= 32 && ch < 127) || ch == '\t') << line;
    }
  }
}

TEST(SmtpPayloadTest, HandsOutEveryByteWhateverTheBufferSize) {
  const std::vector<std::string> lines =
      SmtpMailer::BuildMessage(SampleHeader(), std::string(20000, 'z'));
  // ReadPayload has the size-times-count shape of a read callback; whatever the room, the joined
  // pieces must give back every line in order, with nothing lost or repeated.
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
  // A size or count of 0 returns 0 without moving the cursor, so the whole five-byte line still
  // comes out next, and then 0 marks the end.
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 0, 8, &payload), 0u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 0, &payload), 0u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 8, &payload), 5u);
  EXPECT_EQ(SmtpMailer::ReadPayload(buffer, 1, 8, &payload), 0u);
}

}  // namespace
}  // namespace webservices
