#include "tools/platform-sim/smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "tools/platform-sim/tls_identity.h"

namespace platform_sim {
namespace {

// If the unread buffer passes 4 MiB without a line break, ReadLine gives up and the connection
// ends.
constexpr std::size_t kMaxReceivedLine = 4 * 1024 * 1024;

// Matches a command without regard to case, and requires a space, a colon or the end of the line
// after the word. "mail from:" and "MAIL" both match "MAIL", but "MAILBOX" does not.
bool StartsWithWord(const std::string& line, std::string_view word) {
  return line.size() >= word.size() && ::strncasecmp(line.data(), word.data(), word.size()) == 0 &&
         (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == ':');
}

// Strips any run of trailing CR and LF, so "QUIT\r\n" and "QUIT\n" both become "QUIT".
std::string WithoutLineBreak(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The address between the angle brackets of "MAIL FROM:<a>" or "RCPT TO:<a>".
std::string AddressOf(const std::string& line) {
  // Without a complete bracket pair, the result is everything after the first colon, unstripped,
  // so "MAIL FROM: a@b" gives " a@b". With no colon either, the address is empty.
  const std::size_t open = line.find('<');
  const std::size_t close = line.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) {
    const std::size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
  }
  return line.substr(open + 1, close - open - 1);
}

// EVP_DecodeBlock decodes whole 4-character groups and counts padding as zero bytes, so one byte
// is trimmed for each trailing '='. A group ending in one '=' yields 3 bytes, trimmed to 2. Input
// whose length is not a multiple of four, or that OpenSSL rejects, gives nullopt; empty input
// gives an empty string.
std::optional<std::string> DecodeBase64(const std::string& text) {
  if (text.empty()) return std::string();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(n);
  if (text.back() == '=') --size;
  if (text.size() > 1 && text[text.size() - 2] == '=') --size;
  bytes.resize(size);
  return bytes;
}

// One accepted connection: plain, then TLS after STARTTLS.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  // The Connection owns the SSL object but not fd_. Serve destroys the Connection before it closes
  // the descriptor, so SSL_shutdown still has an open socket to send on.
  ~Connection() {
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  // A copy would free the same SSL object a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Bytes still buffered from the plain phase are dropped, so nothing sent before the handshake is
  // read as a command. A failed handshake returns false, and Serve then ends the connection.
  bool StartTls(SSL_CTX* context) {
    ssl_ = SSL_new(context);
    if (ssl_ == nullptr) return false;
    SSL_set_fd(ssl_, fd_);
    buffer_.clear();
    return SSL_accept(ssl_) == 1;
  }

  // Loops until every byte is out, because send and SSL_write may accept only part of it.
  // MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE.
  bool Write(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const int n = ssl_ != nullptr
                        ? SSL_write(ssl_, text.data() + sent, static_cast<int>(text.size() - sent))
                        : static_cast<int>(::send(fd_, text.data() + sent, text.size() - sent,
                                                  MSG_NOSIGNAL));
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Reply(const std::string& line) { return Write(line + "\r\n"); }

  // The next line with its line break; nothing when the connection ended first.
  std::optional<std::string> ReadLine() {
    // Reads in 16 KiB pieces and returns at the first '\n', keeping the rest in buffer_ for the
    // next call. A final piece without '\n' is never returned.
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end + 1);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (buffer_.size() > kMaxReceivedLine) return std::nullopt;
      char piece[16384];
      const int n = ssl_ != nullptr ? SSL_read(ssl_, piece, sizeof piece)
                                    : static_cast<int>(::recv(fd_, piece, sizeof piece, 0));
      if (n <= 0) return std::nullopt;
      buffer_.append(piece, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

}  // namespace

class SmtpServer::Impl {
 public:
  explicit Impl(const TlsIdentity* tls) : tls_(tls) {}

  bool Start(int port);
  void Stop();
  void AcceptLoop();
  void Serve(int fd, std::size_t index);

  // The script for a step, used up when it is a Once script.
  std::optional<SmtpScript> TakeScript(SmtpStep step) {
    std::lock_guard lock(mutex_);
    // The first script queued for the step is used. Scripts whose use is not Once stay in place
    // and answer again next time.
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
      if (it->step != step) continue;
      SmtpScript script = *it;
      if (script.use == ScriptUse::Once) scripts_.erase(it);
      return script;
    }
    return std::nullopt;
  }

  // Changes a session slot under mutex_ and wakes every waiter. An index outside sessions_ is
  // ignored.
  template <class Change>
  void Update(std::size_t index, Change change) {
    std::lock_guard lock(mutex_);
    if (index < sessions_.size()) change(sessions_[index]);
    changed_.notify_all();
  }

  const TlsIdentity* tls_;
  SSL_CTX* tls_context_ = nullptr;
  int listen_fd_ = -1;
  // The accept loop polls the read end, and Stop writes one byte to the write end to wake it.
  int wake_pipe_[2] = {-1, -1};
  int port_ = -1;
  std::thread accept_thread_;

  // Guards every field below. Settings are read per command, so a setter takes effect on the next
  // command, even on a connection that is already open.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string user_ = "feedback";
  std::string password_ = "feedback-secret";
  bool login_required_ = true;
  std::string mechanisms_ = "PLAIN LOGIN";
  std::vector<SmtpScript> scripts_;
  std::function<void(const std::string&)> mail_log_;
  // One slot per accepted connection, in accept order. Each connection thread writes only its own
  // index.
  std::vector<SmtpSession> sessions_;
  // Descriptors of live connections. Stop shuts them down so that reads blocked in Serve return.
  std::set<int> open_fds_;
  std::vector<std::thread> connection_threads_;
  bool stopping_ = false;
};

// With a TLS identity, the context is built first, so a bad certificate or key fails Start before
// any socket opens. Port 0 asks the system for a free port, and getsockname reports it into port_.
// The listener binds only to loopback.
bool SmtpServer::Impl::Start(int port) {
  if (tls_ != nullptr) {
    tls_context_ = SSL_CTX_new(TLS_server_method());
    if (tls_context_ == nullptr || SSL_CTX_use_certificate(tls_context_, tls_->certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_context_, tls_->key()) != 1)
      return false;
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (port != 0) {
    const int reuse = 1;  // a port of a previous run may still have connections ending
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  }
  socklen_t size = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      ::pipe2(wake_pipe_, O_CLOEXEC) != 0)
    return false;
  port_ = ntohs(address.sin_port);
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  accept_thread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// The order matters. Shutting down the open sockets makes blocked reads return, and the pipe byte
// wakes the accept loop. Only after the accept thread has joined is connection_threads_ final, so
// the swap collects every thread. Descriptors are closed last and reset to -1, so a second Stop,
// such as the one in the destructor, does nothing more.
void SmtpServer::Impl::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  if (wake_pipe_[1] >= 0) (void)!::write(wake_pipe_[1], "x", 1);
  if (accept_thread_.joinable()) accept_thread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(connection_threads_);
  }
  for (std::thread& thread : threads) thread.join();
  for (int* fd : {&listen_fd_, &wake_pipe_[0], &wake_pipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (tls_context_ != nullptr) SSL_CTX_free(tls_context_);
  tls_context_ = nullptr;
}

// A poll error simply retries, and a byte on the wake pipe ends the loop. The stopping_ check
// under the lock closes a connection accepted while Stop runs, so no thread starts after Stop has
// begun collecting them.
void SmtpServer::Impl::AcceptLoop() {
  for (;;) {
    pollfd watched[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    open_fds_.insert(fd);
    const std::size_t index = sessions_.size();
    sessions_.emplace_back();
    connection_threads_.emplace_back([this, fd, index] { Serve(fd, index); });
  }
}

// The Connection lives in the inner block so that TLS is shut down before the descriptor is
// removed from open_fds_ and closed. Marking the slot closed afterwards lets WaitForClosedSessions
// count it.
void SmtpServer::Impl::Serve(int fd, std::size_t index) {
  {
    Connection connection(fd);
    // Answers a step: the script's reply, or the ordinary one; false to end the connection.
    auto answer = [&](SmtpStep step, const std::string& ordinary, bool* scripted = nullptr) {
      const std::optional<SmtpScript> script = TakeScript(step);
      if (scripted != nullptr) *scripted = script.has_value();
      if (script && script->drop) return false;
      return connection.Reply(script ? script->reply : ordinary);
    };
    auto record_command = [&](const std::string& command) {
      Update(index, [&](SmtpSession& session) { session.commands.push_back(command); });
    };
    auto run = [&]() {
      bool scripted = false;
      // A scripted greeting is sent, and then the connection ends, whatever the script's text
      // says.
      if (!answer(SmtpStep::Greeting, "220 platform-sim ESMTP", &scripted) || scripted) return;
      bool tls_on = false;
      bool authenticated = false;
      bool have_sender = false;
      bool have_recipient = false;
      while (std::optional<std::string> received = connection.ReadLine()) {
        const std::string line = WithoutLineBreak(*received);
        if (StartsWithWord(line, "AUTH")) {
          // For AUTH, only the command and mechanism are recorded, so initial credentials stay out
          // of commands. "AUTH PLAIN xyz" records "AUTH PLAIN".
          record_command(line.substr(0, std::min(line.find(' ', 5), line.size())));
        } else {
          record_command(line);
        }
        if (StartsWithWord(line, "EHLO") || StartsWithWord(line, "HELO")) {
          const bool extended = StartsWithWord(line, "EHLO");
          // The client name is everything after the first five characters, "EHLO " or "HELO ".
          const std::string name = line.size() > 5 ? line.substr(5) : std::string();
          Update(index, [&](SmtpSession& session) { session.client_name = name; });
          std::string mechanisms;
          {
            std::lock_guard lock(mutex_);
            mechanisms = mechanisms_;
          }
          std::string ordinary = "250 platform-sim";
          // The EHLO reply spans several lines: every line but the last starts with "250-".
          // STARTTLS is offered only when there is a TLS context and TLS is not yet on.
          if (extended) {
            ordinary = "250-platform-sim\r\n";
            if (tls_context_ != nullptr && !tls_on) ordinary += "250-STARTTLS\r\n";
            ordinary += "250-8BITMIME\r\n250 AUTH " + mechanisms;
          }
          if (!answer(SmtpStep::Ehlo, ordinary)) return;
        } else if (StartsWithWord(line, "STARTTLS")) {
          if (tls_context_ == nullptr) {
            if (!connection.Reply("502 5.5.1 Not offered")) return;
            continue;
          }
          if (!connection.Reply("220 2.0.0 Ready to start TLS")) return;
          if (!connection.StartTls(tls_context_)) return;
          tls_on = true;
          // After the handshake the client begins again, so authentication and any mail
          // transaction in progress are forgotten.
          authenticated = have_sender = have_recipient = false;
          Update(index, [&](SmtpSession& session) { session.tls = true; });
        } else if (StartsWithWord(line, "AUTH")) {
          std::string rest = line.size() > 5 ? line.substr(5) : std::string();
          const std::size_t blank = rest.find(' ');
          std::string mechanism = rest.substr(0, blank);
          std::string initial = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
          for (char& c : mechanism) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          std::string user;
          std::string password;
          // Sends a 334 challenge and reads one response line. It returns nullopt when either step
          // fails, and the caller then ends the connection.
          auto prompt = [&](const std::string& challenge) -> std::optional<std::string> {
            if (!connection.Reply("334 " + challenge)) return std::nullopt;
            std::optional<std::string> response = connection.ReadLine();
            if (!response) return std::nullopt;
            return WithoutLineBreak(*response);
          };
          if (mechanism == "PLAIN") {
            if (initial.empty()) {
              std::optional<std::string> response = prompt("");
              if (!response) return;
              initial = *response;
            }
            const std::optional<std::string> decoded = DecodeBase64(initial);
            if (decoded) {
              // PLAIN carries three fields separated by NUL bytes, and the user and password are
              // the second and third. Text that is not valid base64 or has fewer than two NULs
              // leaves both empty.
              const std::size_t first = decoded->find('\0');
              const std::size_t second =
                  first == std::string::npos ? std::string::npos : decoded->find('\0', first + 1);
              if (second != std::string::npos) {
                user = decoded->substr(first + 1, second - first - 1);
                password = decoded->substr(second + 1);
              }
            }
          } else if (mechanism == "LOGIN") {
            // LOGIN may carry the user in the AUTH line itself, but the password is always asked
            // for separately.
            if (initial.empty()) {
              std::optional<std::string> response = prompt("VXNlcm5hbWU6");
              if (!response) return;
              initial = *response;
            }
            std::optional<std::string> response = prompt("UGFzc3dvcmQ6");
            if (!response) return;
            // Answers that do not decode become empty strings instead of ending the exchange.
            user = DecodeBase64(initial).value_or("");
            password = DecodeBase64(*response).value_or("");
          } else {
            if (!connection.Reply("504 5.5.4 Unrecognized authentication type")) return;
            continue;
          }
          bool matches = false;
          {
            std::lock_guard lock(mutex_);
            matches = user == user_ && password == password_;
          }
          Update(index, [&](SmtpSession& session) {
            session.auth_mechanism = mechanism;
            session.auth_user = user;
            session.auth_password = password;
          });
          bool auth_scripted = false;
          if (!answer(SmtpStep::Auth,
                      matches ? "235 2.7.0 Authentication successful"
                              : "535 5.7.8 Authentication credentials invalid",
                      &auth_scripted))
            return;
          // A scripted AUTH reply never authenticates, even when the credentials match. The
          // credentials tried were already recorded above in either case.
          authenticated = matches && !auth_scripted;
          Update(index, [&](SmtpSession& session) { session.authenticated = authenticated; });
        } else if (StartsWithWord(line, "MAIL")) {
          bool login_required = true;
          {
            std::lock_guard lock(mutex_);
            login_required = login_required_;
          }
          // When SetLoginRequired(false) was called, MAIL is accepted without AUTH.
          if (!authenticated && login_required) {
            if (!connection.Reply("530 5.7.0 Authentication required")) return;
            continue;
          }
          bool mail_scripted = false;
          if (!answer(SmtpStep::MailFrom, "250 2.1.0 Ok", &mail_scripted)) return;
          // A scripted MAIL reply leaves no sender, so a following RCPT gets 503, but mail_from is
          // still recorded. A new MAIL clears earlier recipients.
          have_sender = !mail_scripted;
          have_recipient = false;
          Update(index, [&](SmtpSession& session) {
            session.mail_from = AddressOf(line);
            session.recipients.clear();
          });
        } else if (StartsWithWord(line, "RCPT")) {
          if (!have_sender) {
            if (!connection.Reply("503 5.5.1 Need MAIL first")) return;
            continue;
          }
          bool rcpt_scripted = false;
          if (!answer(SmtpStep::RcptTo, "250 2.1.5 Ok", &rcpt_scripted)) return;
          // A scripted RCPT reply records no recipient and does not allow DATA.
          if (rcpt_scripted) continue;
          have_recipient = true;
          Update(index, [&](SmtpSession& session) { session.recipients.push_back(AddressOf(line)); });
        } else if (StartsWithWord(line, "DATA")) {
          if (!have_recipient) {
            if (!connection.Reply("503 5.5.1 Need RCPT first")) return;
            continue;
          }
          bool data_scripted = false;
          if (!answer(SmtpStep::Data, "354 End data with <CR><LF>.<CR><LF>", &data_scripted))
            return;
          if (data_scripted) continue;
          // Lines are collected until a lone dot. The longest line is measured before
          // dot-unstuffing and without its line break, and line breaks are kept in data.
          std::string data;
          std::size_t longest = 0;
          bool complete = false;
          while (std::optional<std::string> data_line = connection.ReadLine()) {
            if (*data_line == ".\r\n" || *data_line == ".\n") {
              complete = true;
              break;
            }
            std::string_view text = *data_line;
            const std::size_t content = WithoutLineBreak(*data_line).size();
            longest = std::max(longest, content);
            if (!text.empty() && text[0] == '.') text.remove_prefix(1);  // dot-unstuffing
            data.append(text);
          }
          Update(index, [&](SmtpSession& session) {
            session.data = data;
            session.data_complete = complete;
            session.longest_data_line = longest;
          });
          // If the connection ends before the dot, the partial data is recorded and the connection
          // closes without a reply.
          if (!complete) return;
          // The reply depends only on the longest line; a line over kSmtpMaxLineOctets gets 500
          // instead of being queued.
          const bool fits = longest <= kSmtpMaxLineOctets;
          bool end_scripted = false;
          if (!answer(SmtpStep::EndOfData,
                      fits ? "250 2.0.0 Ok: queued" : "500 5.5.2 Line too long",
                      &end_scripted))
            return;
          const bool accepted = fits && !end_scripted;
          std::string line;
          std::function<void(const std::string&)> log;
          // The log line is built and the callback is copied under mutex_. The callback runs after
          // the lock is released, so it can call setters on the server without deadlocking.
          Update(index, [&](SmtpSession& session) {
            session.accepted = accepted;
            line = "mail from <" + session.mail_from + "> to " + std::to_string(session.recipients.size()) +
                   " recipient(s), " + std::to_string(data.size()) + " bytes -> " +
                   (accepted ? "250" : fits ? "scripted answer" : "500 line too long");
            log = mail_log_;
          });
          if (log) log(line);
          // Every finished message, accepted or not, needs a new MAIL before the next RCPT.
          have_sender = have_recipient = false;
        } else if (StartsWithWord(line, "RSET")) {
          have_sender = have_recipient = false;
          if (!connection.Reply("250 2.0.0 Ok")) return;
        } else if (StartsWithWord(line, "NOOP")) {
          if (!connection.Reply("250 2.0.0 Ok")) return;
        } else if (StartsWithWord(line, "QUIT")) {
          // The result of the reply is ignored because the connection ends either way.
          connection.Reply("221 2.0.0 Bye");
          return;
        } else {
          if (!connection.Reply("502 5.5.2 Command not recognized")) return;
        }
      }
    };
    run();
  }
  std::lock_guard lock(mutex_);
  open_fds_.erase(fd);
  ::close(fd);
  if (index < sessions_.size()) sessions_[index].closed = true;
  changed_.notify_all();
}

SmtpServer::SmtpServer(const TlsIdentity* tls) : impl_(std::make_unique<Impl>(tls)) {}

SmtpServer::~SmtpServer() { Stop(); }

// A failed start releases the listener, the pipe and the TLS context right away instead of waiting
// for the destructor.
bool SmtpServer::Start(int port) {
  if (impl_->Start(port)) return true;
  Stop();
  return false;
}

void SmtpServer::Stop() { impl_->Stop(); }

// -1 until Start succeeds; after that it is the bound port, which may be one the system chose for
// port 0.
int SmtpServer::port() const { return impl_->port_; }

void SmtpServer::SetMailLog(std::function<void(const std::string& line)> log) {
  std::lock_guard lock(impl_->mutex_);
  impl_->mail_log_ = std::move(log);
}

void SmtpServer::SetLoginRequired(bool required) {
  std::lock_guard lock(impl_->mutex_);
  impl_->login_required_ = required;
}

void SmtpServer::SetAccount(const std::string& user, const std::string& password) {
  std::lock_guard lock(impl_->mutex_);
  impl_->user_ = user;
  impl_->password_ = password;
}

std::string SmtpServer::user() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->user_;
}

std::string SmtpServer::password() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->password_;
}

void SmtpServer::SetMechanisms(const std::string& mechanisms) {
  std::lock_guard lock(impl_->mutex_);
  impl_->mechanisms_ = mechanisms;
}

// Scripts are matched per step in the order they were added.
void SmtpServer::Script(const SmtpScript& script) {
  std::lock_guard lock(impl_->mutex_);
  impl_->scripts_.push_back(script);
}

void SmtpServer::ClearScripts() {
  std::lock_guard lock(impl_->mutex_);
  impl_->scripts_.clear();
}

std::vector<SmtpSession> SmtpServer::Sessions() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->sessions_;
}

void SmtpServer::ClearSessions() {
  // The vector is cleared only when every slot is closed. If any connection is still open, nothing
  // is removed, so running threads keep valid indices.
  std::lock_guard lock(impl_->mutex_);
  // Connections still open keep their slots; only ended ones are forgotten.
  if (std::all_of(impl_->sessions_.begin(), impl_->sessions_.end(),
                  [](const SmtpSession& session) { return session.closed; }))
    impl_->sessions_.clear();
}

// Waits until at least count slots are closed or the timeout passes, and returns whether the count
// was reached. Closed slots from earlier connections also count unless ClearSessions removed them.
bool SmtpServer::WaitForClosedSessions(std::size_t count,
                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex_);
  return impl_->changed_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count_if(
               impl_->sessions_.begin(), impl_->sessions_.end(),
               [](const SmtpSession& session) { return session.closed; })) >= count;
  });
}

}  // namespace platform_sim
