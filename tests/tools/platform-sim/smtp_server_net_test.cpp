/*
 * Drives the simulated SMTP server over a real loopback TCP connection with a hand-written client,
 * then checks what the server recorded for each session. RawClient connects in its constructor.
 * Send writes one command and reads its reply up to the final line, keeping any extra bytes
 * buffered for the next Reply. Each test logs in, runs a mail transaction and quits. It then waits
 * until the server reports the expected number of closed sessions before it reads Sessions().
 */
#include "tools/platform-sim/smtp_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace platform_sim {
namespace {

// A plain-text SMTP client: sends a line, reads the reply lines up to the final one.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The connect result is only stored, never thrown, so callers must check connected() before
    // relying on the socket.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }

  // The reply's last line (the one whose code is followed by a blank).
  std::string Reply() {
    for (;;) {
      // Reply lines end in CRLF, and a '-' after the three-digit code marks a continuation. So
      // "250-AUTH PLAIN" is skipped and "250 OK" is returned. Lines shorter than four characters
      // are returned as they are.
      const std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        // Only the line and its two CRLF bytes are erased, so bytes of a later reply that came in
        // the same recv stay for the next call.
        buffer_.erase(0, end + 2);
        if (line.size() < 4 || line[3] != '-') return line;
        continue;
      }
      char piece[4096];
      const ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
      // A closed or failed connection yields an empty string, which fails any three-character code
      // comparison.
      if (n <= 0) return "";
      buffer_.append(piece, static_cast<std::size_t>(n));
    }
  }
  std::string Send(const std::string& text) {
    ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    return Reply();
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

class SmtpServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The server must be listening before any test asks for port().
    ASSERT_TRUE(server_.Start());
    server_.SetAccount("user", "pass");
  }
  // Connects and logs in with AUTH PLAIN ("\0user\0pass").
  void LogIn(RawClient& client) {
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.Reply().substr(0, 3), "220");
    EXPECT_EQ(client.Send("EHLO tester\r\n").substr(0, 3), "250");
    EXPECT_EQ(client.Send("AUTH PLAIN AHVzZXIAcGFzcw==\r\n").substr(0, 3), "235");
  }

  SmtpServer server_{nullptr};
};

TEST_F(SmtpServerTest, UnstuffsDotsAndRecordsTheEnvelope) {
  RawClient client(server_.port());
  LogIn(client);
  EXPECT_EQ(client.Send("MAIL FROM:<a@x.test>\r\n").substr(0, 3), "250");
  EXPECT_EQ(client.Send("RCPT TO:<b@x.test>\r\n").substr(0, 3), "250");
  EXPECT_EQ(client.Send("DATA\r\n").substr(0, 3), "354");
  // The body is dot-stuffed: "..", "...x" must be stored as ".", "..x". The lone "." line ends the
  // data and is not stored, so the data ends with "end\r\n".
  EXPECT_EQ(client.Send("Subject: s\r\n\r\n..\r\n...x\r\nend\r\n.\r\n").substr(0, 3), "250");
  EXPECT_EQ(client.Send("QUIT\r\n").substr(0, 3), "221");
  // Up to 5 s for the first closed session, so that Sessions().at(0) exists.
  ASSERT_TRUE(server_.WaitForClosedSessions(1, std::chrono::seconds(5)));
  const SmtpSession session = server_.Sessions().at(0);
  EXPECT_EQ(session.auth_mechanism, "PLAIN");
  EXPECT_EQ(session.auth_user, "user");
  EXPECT_TRUE(session.authenticated);
  EXPECT_EQ(session.mail_from, "a@x.test");
  EXPECT_EQ(session.recipients, std::vector<std::string>{"b@x.test"});
  EXPECT_EQ(session.data, "Subject: s\r\n\r\n.\r\n..x\r\nend\r\n");
  EXPECT_TRUE(session.accepted);
}

TEST_F(SmtpServerTest, RefusesTooLongLinesAndMailWithoutLogin) {
  {
    // This client lives in the inner block, so its destructor closes the socket and ends the first
    // session. The logged-in session is therefore Sessions().at(1).
    RawClient client(server_.port());
    ASSERT_TRUE(client.connected());
    client.Reply();
    client.Send("EHLO tester\r\n");
    // MAIL before any AUTH is refused with 530.
    EXPECT_EQ(client.Send("MAIL FROM:<a@x.test>\r\n").substr(0, 3), "530");
    // A credential string other than the one LogIn sends is refused with 535.
    EXPECT_EQ(client.Send("AUTH PLAIN AHVzZXIAd3Jvbmc=\r\n").substr(0, 3), "535");
  }
  RawClient client(server_.port());
  LogIn(client);
  client.Send("MAIL FROM:<a@x.test>\r\n");
  client.Send("RCPT TO:<b@x.test>\r\n");
  client.Send("DATA\r\n");
  // One 999-character data line draws 500. The session records 999 as its longest line and is not
  // accepted.
  EXPECT_EQ(client.Send(std::string(999, 'x') + "\r\n.\r\n").substr(0, 3), "500");
  client.Send("QUIT\r\n");
  // Two closed sessions: the refused one and this one.
  ASSERT_TRUE(server_.WaitForClosedSessions(2, std::chrono::seconds(5)));
  const SmtpSession session = server_.Sessions().at(1);
  EXPECT_EQ(session.longest_data_line, 999u);
  EXPECT_FALSE(session.accepted);
}

}  // namespace
}  // namespace platform_sim
