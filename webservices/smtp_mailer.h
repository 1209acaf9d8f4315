// One e-mail over SMTP with libcurl: the message built line by line and handed to libcurl
// through its read callback.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace webservices {

// The longest line SMTP carries, line break not counted.
inline constexpr std::size_t kMaxSmtpLineOctets = 998;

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

  // The message lines, each ending in CR LF: the header (dated now), an empty line, then
  // the body. Every line break of the body becomes CR LF, and a body line longer than
  // kMaxSmtpLineOctets is cut into lines that fit (never inside a UTF-8 character).
  static std::vector<std::string> BuildMessage(const std::string& body);
  static std::vector<std::string> BuildMessage(const std::string& body, std::time_t sent);

  // One SMTP transaction to server:port (STARTTLS when the server offers it). True when
  // the server accepted the message. Nothing is shown or logged.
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
};

// The RFC 5322 date of a moment in local time: "Mon, 29 Nov 2010 21:54:29 +1100".
std::string MailDateText(std::time_t when);

}  // namespace webservices
