// The simulator's mail server: a small SMTP listener on 127.0.0.1 that takes one message
// per connection (EHLO, STARTTLS when it has a certificate, AUTH PLAIN and LOGIN, MAIL
// FROM, RCPT TO, DATA), records what arrived, and answers with scripted replies or drops
// the connection at a chosen step.
#pragma once

#include <chrono>
#include <functional>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/platform-sim/reply.h"

namespace platform_sim {

class TlsIdentity;

// One connection as the server saw it.
struct SmtpSession {
  bool tls = false;           // STARTTLS succeeded
  std::string client_name;    // the EHLO or HELO argument
  std::string auth_mechanism;  // "PLAIN" or "LOGIN"
  std::string auth_user;
  std::string auth_password;
  bool authenticated = false;
  std::string mail_from;  // inside the angle brackets
  std::vector<std::string> recipients;
  // The message as sent after the dot-unstuffing, CR LF kept, without the final ".".
  std::string data;
  bool data_complete = false;          // the final "." arrived
  bool accepted = false;               // the message was answered with 250
  std::size_t longest_data_line = 0;   // octets, line break not counted
  std::vector<std::string> commands;   // command lines (never the AUTH credentials)
  bool closed = false;                 // the connection has ended
};

// Steps a script can answer in place of the server.
enum class SmtpStep { Greeting, Ehlo, Auth, MailFrom, RcptTo, Data, EndOfData };

struct SmtpScript {
  SmtpStep step = SmtpStep::Greeting;
  std::string reply;  // the whole reply line, e.g. "535 5.7.8 Authentication failed"
  bool drop = false;  // close the connection instead of answering
  ScriptUse use = ScriptUse::Once;
};

class SmtpServer {
 public:
  // tls: nullptr for a server without STARTTLS.
  explicit SmtpServer(const TlsIdentity* tls);
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // Listens on `port` of 127.0.0.1, or on a free one when it is 0.
  bool Start(int port = 0);
  void Stop();
  int port() const;

  // The account the server accepts; any other login gets 535.
  void SetAccount(const std::string& user, const std::string& password);
  std::string user() const;
  std::string password() const;
  // Whether MAIL needs a login first (the default); without, the server takes mail from
  // anyone, as a local relay does, and still offers and checks logins.
  void SetLoginRequired(bool required);
  // The mechanisms offered after EHLO, e.g. "PLAIN LOGIN" (the default) or "LOGIN".
  void SetMechanisms(const std::string& mechanisms);

  // Called with one line for each message that ends (its envelope, size and answer); never
  // with the message or a login. Set before Start.
  void SetMailLog(std::function<void(const std::string& line)> log);

  void Script(const SmtpScript& script);
  void ClearScripts();

  // Every connection so far, in the order they came.
  std::vector<SmtpSession> Sessions() const;
  void ClearSessions();
  // Waits until count connections have ended; false on time-out.
  bool WaitForClosedSessions(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The message's lines longer than limit octets (line break not counted) are too long for
// SMTP: the server answers such a message with 500 and keeps it only in the record.
inline constexpr std::size_t kSmtpMaxLineOctets = 998;

}  // namespace platform_sim
