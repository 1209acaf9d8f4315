// One e-mail over SMTP with libcurl: the message built line by line and handed to libcurl
// through its read callback. The login goes only over TLS (smtps, or STARTTLS that
// succeeded); the whole transaction has a time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace webservices {

// The longest line SMTP carries, line break not counted.
inline constexpr std::size_t kMaxSmtpLineOctets = 998;

// The longest quoted-printable line, soft line break included.
inline constexpr std::size_t kMaxQuotedPrintableLine = 76;
// How long one mail may take, from connecting to the server's last reply.
inline constexpr std::chrono::seconds kMailTimeLimit{60};

// A body as it goes on the wire: its transfer encoding and its lines, each ending in CR LF.
struct EncodedBody {
  std::string transfer_encoding;  // "8bit" or "quoted-printable"
  std::vector<std::string> lines;
};

// The header fields of one message.
struct MailHeader {
  std::string from;
  std::vector<std::string> to;
  std::time_t date = 0;
  std::string message_id;  // "<...@...>"
};

// The message's lines and how far libcurl has read them.
struct SmtpPayload {
  std::vector<std::string> lines;
  std::size_t next_line = 0;
  std::size_t offset = 0;  // bytes of lines[next_line] already handed out
};

class SmtpMailer {
 public:
  // Null texts are taken as empty.
  SmtpMailer(const char* from, const char* server, const char* user, const char* password,
             int port);
  ~SmtpMailer();
  SmtpMailer(const SmtpMailer&) = delete;
  SmtpMailer& operator=(const SmtpMailer&) = delete;

  void AddRecipient(const std::string& address) { recipients_.push_back(address); }
  const std::vector<std::string>& recipients() const { return recipients_; }
  // PEM file of the authorities trusted for STARTTLS; empty keeps libcurl's own store.
  void SetTrustedCaFile(const std::string& path) { trusted_ca_file_ = path; }

  // How long Send may take in all (kMailTimeLimit unless set).
  void SetTimeLimit(std::chrono::milliseconds limit) { time_limit_ = limit; }

  // The body's lines: every line break becomes CR LF. A body with a line longer than SMTP
  // carries (kMaxSmtpLineOctets, one less when it starts with ".") is quoted-printable as a
  // whole, so that no line break is added to what the user wrote.
  static EncodedBody EncodeBody(const std::string& body);
  // The message lines, each ending in CR LF: the header, an empty line, then the body.
  static std::vector<std::string> BuildMessage(const MailHeader& header, const std::string& body);
  // A fresh "<random.time@domain>" id, the domain taken from the sender's address.
  static std::string NewMessageId(const std::string& from, std::time_t when);

  // One SMTP transaction to server:port. With an account set, the login and the mail go over
  // smtps or STARTTLS only; a server without STARTTLS is a failure (logged), never a second
  // try in the clear.
  // True when the server accepted the message; a failure is logged with its cause.
  bool Send(const std::string& body);

  // libcurl read callback: the next line (or the next piece of a line longer than the
  // buffer); 0 when the buffer is empty or every line has been handed out.
  static std::size_t ReadPayload(char* buffer, std::size_t size, std::size_t count,
                                 void* payload);

 private:
  std::string user_;
  std::string password_;
  std::string server_;
  int port_;
  std::vector<std::string> recipients_;
  std::string from_;
  std::string trusted_ca_file_;
  std::chrono::milliseconds time_limit_ = kMailTimeLimit;
};

// The RFC 5322 date of a moment in local time: "Mon, 29 Nov 2010 21:54:29 +1100".
std::string MailDateText(std::time_t when);

}  // namespace webservices
