/*
 * Lets a window in one process be found and driven from another process of the same user, over one
 * Unix socket per published window. RemotePublisher binds the socket, and its listener thread
 * serves one fixed-layout request per connection against the window. FindRemoteWindow and the
 * Remote* calls are the client side: each call opens a fresh connection through Exchange, writes
 * an encoded Request and reads back a Reply. Sends and shows go through WaitingCall, so the
 * caller's queue keeps serving sent messages while a helper thread does the socket I/O.
 */
#include "platform/win/remote_window.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/private_folder.h"
#include "platform/win/user_account.h"
#include "platform/win/window_manager.h"

namespace win::detail {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRequestMagic = 0x50565751;  // "PVWQ"
constexpr std::uint32_t kReplyMagic = 0x50565752;    // "PVWR"
// Largest WM_COPYDATA payload accepted either way: 16 << 20 = 16,777,216 bytes.
constexpr std::uint32_t kMaxData = 16u << 20;
// Cap on each reply string (65,536 bytes), checked before Exchange resizes its buffers to the
// sizes the peer claims.
constexpr std::uint32_t kMaxName = 64u << 10;
// On the wire this means no deadline; WaitingCall clamps finite waits below it so they never read
// as this value.
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFFu;
constexpr auto kQueryTimeout = 1000ms;     // class and title of a found socket
constexpr auto kShortCallTimeout = 5000ms;  // posts, showing, bringing to the front
constexpr auto kRequestReadTimeout = 5000ms;
constexpr std::size_t kMaxStem = 48;

// The values travel as a uint32, so both ends must agree on this numbering.
enum class Op : std::uint32_t { kInfo = 1, kSend = 2, kPost = 3, kShow = 4, kForeground = 5 };

struct Request {
  Op op = Op::kInfo;
  std::uint32_t message = 0;
  std::uint32_t flags = 0;
  // Milliseconds the publisher may wait in SendToWindow, or kNoTimeout for no limit.
  std::uint32_t timeout_ms = kNoTimeout;
  std::int32_t show_command = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::uint64_t dw_data = 0;
  std::vector<unsigned char> data;
};

// ok is false unless the publisher handled the request; result carries the message result, or the
// visibility flag for kShow.
struct Reply {
  bool ok = false;
  std::int64_t result = 0;
  std::string class_name;  // UTF-8
  std::string window_name;
};

// Fixed-size little helpers for the wire: both ends run on this machine.
class Writer {
 public:
  template <typename T>
  void Put(T value) {
    // Copies the value's raw bytes in native order and size, which is why the Reader must Get the
    // same types in the same order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    buffer_.insert(buffer_.end(), bytes, bytes + sizeof(T));
  }
  void PutBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
  }
  const std::vector<unsigned char>& bytes() const { return buffer_; }

 private:
  std::vector<unsigned char> buffer_;
};

class Reader {
 public:
  explicit Reader(const unsigned char* data) : data_(data) {}
  template <typename T>
  T Get() {
    // Bounds are never checked here: callers size the buffer to the header constants below before
    // reading.
    T value;
    std::memcpy(&value, data_ + offset_, sizeof(T));
    offset_ += sizeof(T);
    return value;
  }

 private:
  const unsigned char* data_;
  std::size_t offset_ = 0;
};

// Request header: six 4-byte fields (magic, op, message, flags, timeout, show command), three
// 8-byte fields (wparam, lparam, dw_data) and the 4-byte data size, 24 + 24 + 4 = 52 bytes.
constexpr std::size_t kRequestHeader = 4 * 6 + 8 * 3 + 4;
// Reply header: magic, ok, result, and the two string sizes, 4 + 4 + 8 + 4 + 4 = 24 bytes; the
// class bytes come first, then the title bytes.
constexpr std::size_t kReplyHeader = 4 + 4 + 8 + 4 + 4;

std::vector<unsigned char> EncodeRequest(const Request& request) {
  Writer out;
  out.Put(kRequestMagic);
  out.Put(static_cast<std::uint32_t>(request.op));
  out.Put(request.message);
  out.Put(request.flags);
  out.Put(request.timeout_ms);
  out.Put(request.show_command);
  out.Put(request.wparam);
  out.Put(request.lparam);
  out.Put(request.dw_data);
  out.Put(static_cast<std::uint32_t>(request.data.size()));
  out.PutBytes(request.data.data(), request.data.size());
  return out.bytes();
}

std::vector<unsigned char> EncodeReply(const Reply& reply) {
  Writer out;
  out.Put(kReplyMagic);
  out.Put(static_cast<std::uint32_t>(reply.ok ? 1 : 0));
  out.Put(reply.result);
  out.Put(static_cast<std::uint32_t>(reply.class_name.size()));
  out.Put(static_cast<std::uint32_t>(reply.window_name.size()));
  out.PutBytes(reply.class_name.data(), reply.class_name.size());
  out.PutBytes(reply.window_name.data(), reply.window_name.size());
  return out.bytes();
}

enum class ExchangeStatus { kOk, kStale, kMissing, kTimeout, kFailed };

// One request and its reply over a fresh connection. A socket nobody listens on is
// removed (kStale).
ExchangeStatus Exchange(const std::string& path, const Request& request, Deadline deadline,
                        Reply* reply) {
  UniqueFd fd;
  switch (ConnectUnix(path, deadline, &fd)) {
    case ConnectStatus::kOk: break;
    // A refused connection means the file outlived its listener, so it is deleted here; every
    // caller that walks the folder thus prunes it.
    case ConnectStatus::kRefused: ::unlink(path.c_str()); return ExchangeStatus::kStale;
    case ConnectStatus::kMissing: return ExchangeStatus::kMissing;
    case ConnectStatus::kTimeout: return ExchangeStatus::kTimeout;
    case ConnectStatus::kError: return ExchangeStatus::kFailed;
  }
  auto failed = [](IoStatus status) {
    return status == IoStatus::kTimeout ? ExchangeStatus::kTimeout : ExchangeStatus::kFailed;
  };
  const auto encoded = EncodeRequest(request);
  if (auto s = WriteAll(fd.get(), encoded.data(), encoded.size(), deadline); s != IoStatus::kOk) {
    return failed(s);
  }
  unsigned char header[kReplyHeader];
  if (auto s = ReadAll(fd.get(), header, sizeof(header), deadline); s != IoStatus::kOk) {
    return failed(s);
  }
  Reader in(header);
  // A wrong magic ends the exchange as kFailed, before any size field from the peer is trusted.
  if (in.Get<std::uint32_t>() != kReplyMagic) return ExchangeStatus::kFailed;
  reply->ok = in.Get<std::uint32_t>() != 0;
  reply->result = in.Get<std::int64_t>();
  const auto class_size = in.Get<std::uint32_t>();
  const auto name_size = in.Get<std::uint32_t>();
  if (class_size > kMaxName || name_size > kMaxName) return ExchangeStatus::kFailed;
  reply->class_name.resize(class_size);
  reply->window_name.resize(name_size);
  if (auto s = ReadAll(fd.get(), reply->class_name.data(), class_size, deadline);
      s != IoStatus::kOk) {
    return failed(s);
  }
  if (auto s = ReadAll(fd.get(), reply->window_name.data(), name_size, deadline);
      s != IoStatus::kOk) {
    return failed(s);
  }
  return ExchangeStatus::kOk;
}

// Uses a fixed 5 s budget and a plain blocking exchange, with no serving of sent messages, for
// operations that never call back into the sender.
bool ShortCall(const RemoteTarget& target, const Request& request, Reply* reply) {
  return Exchange(target.socket_path, request,
                  std::chrono::steady_clock::now() + kShortCallTimeout,
                  reply) == ExchangeStatus::kOk &&
         reply->ok;
}

// Sends on a helper thread while the calling thread waits like a cross-thread sender, so
// it serves messages sent to it meanwhile (a peer may call back before it answers).
bool WaitingCall(const RemoteTarget& target, Request request, UINT flags, Deadline deadline,
                 LRESULT* result) {
  // The SentMessage is shared so the helper thread can still complete it after WaitForReply has
  // returned.
  auto self = Registry::Instance().CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->sender = self;
  if (deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *deadline - std::chrono::steady_clock::now());
    // Passes the remaining time to the publisher, clamped to [0, kNoTimeout - 1]. For example,
    // 2,500 ms left gives 2500 and a deadline already passed gives 0, so the publisher's own wait
    // ends no later than ours.
    request.timeout_ms = static_cast<std::uint32_t>(
        std::clamp<long long>(left.count(), 0, kNoTimeout - 1));
  }
  std::thread io([sent, path = target.socket_path, request = std::move(request), deadline] {
    Reply reply;
    const bool ok = Exchange(path, request, deadline, &reply) == ExchangeStatus::kOk && reply.ok;
    // Failure reports a result of 0, so the caller never sees a stale value.
    CompleteSent(*sent, ok, ok ? reply.result : 0);
  });
  const bool delivered = WaitForReply(self, sent, flags, deadline, result);
  // Joining means the call returns only after the helper's exchange has ended, even when the wait
  // gave up first.
  io.join();
  return delivered;
}

std::string Utf8(const std::wstring& text) { return EncodeCodePage(kCodePageUtf8, text); }

std::string HomeFolder() {
  // Falls back from $HOME to the account's home folder, then to /tmp.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const std::string& home = CurrentUserAccount().home; !home.empty()) return home;
  return "/tmp";
}

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string WindowSocketFolder() {
  std::string folder;
  // For example, XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/parvolo. A variable that is
  // set but empty counts as unset.
  if (auto runtime = NonEmptyEnv("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = runtime + "/parvolo";
  } else {
    std::string root = NonEmptyEnv("PARVOLO_ROOT");
    if (root.empty()) {
      const std::string data = NonEmptyEnv("XDG_DATA_HOME");
      root = (data.empty() ? HomeFolder() + "/.local/share" : data) + "/parvolo";
    }
    folder = root + "/run";
  }
  // Returns empty when the folder is not private; publishers and finders then stop.
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string SocketStem(const std::wstring& class_name) {
  const std::string utf8 = Utf8(FoldName(class_name));
  std::string stem;
  for (unsigned char c : utf8) {
    // Each byte outside [a-z0-9_-] becomes three characters. For example, a space (0x20) becomes
    // "%20", so the stem never holds '.' and FindRemoteWindow can split names at dots.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      stem += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      stem += '%';
      stem += kHex[c >> 4];
      stem += kHex[c & 15];
    }
  }
  // Stems over 48 characters become "h" plus 16 hex digits (17 characters, which fits text[20]).
  // The hash is taken over the UTF-8 bytes, not the escaped stem.
  if (stem.size() <= kMaxStem) return stem;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ull;
  char text[20];
  std::snprintf(text, sizeof(text), "h%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::unique_ptr<RemotePublisher> RemotePublisher::Start(HWND hwnd,
                                                        const std::wstring& class_name) {
  // The counter keeps two windows of one process that share a class from colliding on the same
  // path.
  static std::atomic<unsigned> counter{0};
  const std::string folder = WindowSocketFolder();
  if (folder.empty()) return nullptr;
  const std::string path = folder + "/" + SocketStem(class_name) + "." +
                           std::to_string(::getpid()) + "." + std::to_string(++counter) +
                           ".sock";
  UniqueFd listener = ListenUnix(path);
  if (!listener) return nullptr;
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop) {
    ::unlink(path.c_str());
    return nullptr;
  }
  std::unique_ptr<RemotePublisher> publisher(
      new RemotePublisher(hwnd, path, std::move(listener), std::move(stop)));
  // The thread gets a raw pointer; it is safe only because the destructor joins the thread before
  // the object goes away.
  publisher->thread_ = std::thread(&RemotePublisher::Listen, publisher.get());
  return publisher;
}

RemotePublisher::RemotePublisher(HWND hwnd, std::string path, UniqueFd listener,
                                 UniqueFd stop)
    : hwnd_(hwnd), path_(std::move(path)), listener_(std::move(listener)),
      stop_(std::move(stop)) {}

RemotePublisher::~RemotePublisher() {
  ::unlink(path_.c_str());
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
}

void RemotePublisher::Listen() {
  for (;;) {
    // The poll set is rebuilt each pass. Index 0 is the listener, index 1 is the stop eventfd.
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked before accept, so a pending connection is not served once stopping has
    // begun.
    if (fds[1].revents & POLLIN) return;
    if (!(fds[0].revents & POLLIN)) continue;
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr,
                                  SOCK_CLOEXEC | SOCK_NONBLOCK));
    // Connections are served one at a time on this thread. A failed accept or a peer running as
    // another user is dropped without a reply.
    if (!connection || !PeerIsSameUser(connection.get())) continue;
    Serve(connection.get());
  }
}

void RemotePublisher::Serve(int connection) {
  // One deadline covers both the header and the payload, so a client gets 5 s in total to send its
  // request. stop_ is passed so reads and writes here also see the stop signal.
  const Deadline read_deadline = std::chrono::steady_clock::now() + kRequestReadTimeout;
  unsigned char header[kRequestHeader];
  if (ReadAll(connection, header, sizeof(header), read_deadline, stop_.get()) !=
      IoStatus::kOk) {
    return;
  }
  Reader in(header);
  if (in.Get<std::uint32_t>() != kRequestMagic) return;
  Request request;
  // The op is not range-checked. A value outside Op matches no case below, and the client gets a
  // reply with ok false.
  request.op = static_cast<Op>(in.Get<std::uint32_t>());
  request.message = in.Get<std::uint32_t>();
  request.flags = in.Get<std::uint32_t>();
  request.timeout_ms = in.Get<std::uint32_t>();
  request.show_command = in.Get<std::int32_t>();
  request.wparam = in.Get<std::uint64_t>();
  request.lparam = in.Get<std::int64_t>();
  request.dw_data = in.Get<std::uint64_t>();
  const auto size = in.Get<std::uint32_t>();
  // Sizes over kMaxData are refused before the buffer is allocated.
  if (size > kMaxData) return;
  request.data.resize(size);
  if (ReadAll(connection, request.data.data(), size, read_deadline, stop_.get()) !=
      IoStatus::kOk) {
    return;
  }

  Reply reply;
  switch (request.op) {
    case Op::kInfo:
      if (auto window = Registry::Instance().FindWindowRecord(hwnd_)) {
        reply.ok = true;
        reply.class_name = Utf8(window->class_name);
        reply.window_name = Utf8(window->window_name);
      }
      break;
    case Op::kSend: {
      // Messages the window does not accept from other processes are answered with ok false.
      if (!WindowTakesFromOtherProcesses(hwnd_, request.message)) break;
      Deadline deadline;
      // kNoTimeout leaves the deadline empty, meaning no limit.
      if (request.timeout_ms != kNoTimeout) {
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(request.timeout_ms);
      }
      LPARAM lparam = request.lparam;
      COPYDATASTRUCT copy;
      // Rebuilds a COPYDATASTRUCT around the received bytes. request.data lives until Serve
      // returns, so the pointer stays valid through SendToWindow.
      if (request.message == WM_COPYDATA) {
        copy.dwData = request.dw_data;
        copy.cbData = static_cast<DWORD>(request.data.size());
        copy.lpData = request.data.empty() ? nullptr : request.data.data();
        lparam = reinterpret_cast<LPARAM>(&copy);
      }
      LRESULT result = 0;
      reply.ok = SendToWindow(hwnd_, request.message, request.wparam, lparam,
                              (request.flags & SMTO_ABORTIFHUNG) | SMTO_BLOCK, deadline,
                              &result);
      reply.result = result;
      break;
    }
    case Op::kPost:
      // WM_COPYDATA cannot be posted, because a post carries no payload bytes.
      reply.ok = request.message != WM_COPYDATA && WindowTakesFromOtherProcesses(hwnd_, request.message) &&
                 PostMessageW(hwnd_, request.message, request.wparam, request.lparam);
      break;
    case Op::kShow:
      reply.ok = IsWindow(hwnd_);
      // ok only says the window exists. result is 1 when ShowWindow returned nonzero, which
      // RemoteShowWindow reports.
      reply.result = reply.ok && ShowWindow(hwnd_, request.show_command) ? 1 : 0;
      break;
    case Op::kForeground:
      reply.ok = SetForegroundWindow(hwnd_);
      break;
  }
  const auto encoded = EncodeReply(reply);
  // A reply that cannot be written is dropped; the client then sees a failed or timed-out
  // exchange.
  WriteAll(connection, encoded.data(), encoded.size(),
           std::chrono::steady_clock::now() + kRequestReadTimeout, stop_.get());
}

HWND FindRemoteWindow(const std::wstring& class_name, const wchar_t* window_name) {
  struct Candidate {
    std::string path;
    DWORD pid;
    std::filesystem::file_time_type modified;
  };
  const std::string folder = WindowSocketFolder();
  if (folder.empty()) return nullptr;
  const std::string prefix = SocketStem(class_name) + ".";
  const std::string suffix = ".sock";
  const DWORD own_pid = static_cast<DWORD>(::getpid());
  std::vector<Candidate> candidates;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than prefix plus suffix, so the "<pid>.<n>" middle is never empty.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
      continue;
    }
    // <stem>.<pid>.<n>.sock
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto dot = middle.find('.');
    if (dot == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(middle.c_str(), &end, 10);
    // strtoul must stop exactly at the first dot. For example, "1234.7" gives pid 1234 with end at
    // index 4; "12x4.7" is skipped. The process's own sockets are skipped too.
    if (end != middle.c_str() + dot || pid == own_pid) continue;
    std::error_code ignored;
    candidates.push_back({entry.path().string(), static_cast<DWORD>(pid),
                          std::filesystem::last_write_time(entry.path(), ignored)});
  }
  // Newest modification first, so the most recently published matching window wins.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });

  const std::wstring wanted_class = FoldName(class_name);
  for (const auto& candidate : candidates) {
    Reply reply;
    // Request{} is a kInfo query, allowed 1 s per candidate. A stale socket is unlinked inside
    // Exchange and skipped here.
    const auto status = Exchange(candidate.path, Request{},
                                 std::chrono::steady_clock::now() + kQueryTimeout, &reply);
    if (status != ExchangeStatus::kOk || !reply.ok) continue;
    // The class is compared again on the decoded reply, because different classes can share a
    // hashed stem.
    if (FoldName(DecodeCodePage(kCodePageUtf8, reply.class_name)) != wanted_class) continue;
    if (window_name != nullptr &&
        FoldName(DecodeCodePage(kCodePageUtf8, reply.window_name)) != FoldName(window_name)) {
      continue;
    }
    return Registry::Instance().RemoteHandleFor({candidate.path, candidate.pid});
  }
  return nullptr;
}

bool RemoteIsWindow(const RemoteTarget& target) {
  Reply reply;
  // True only when the publisher still finds its window record, since kInfo sets ok just then.
  return Exchange(target.socket_path, Request{}, std::chrono::steady_clock::now() + kQueryTimeout,
                  &reply) == ExchangeStatus::kOk &&
         reply.ok;
}

bool RemoteSend(const RemoteTarget& target, UINT message, WPARAM wparam, LPARAM lparam,
                UINT flags, Deadline deadline, LRESULT* result) {
  *result = 0;
  if (!MessageCrossesProcesses(message)) return false;
  Request request;
  request.op = Op::kSend;
  request.message = message;
  request.flags = flags;
  request.wparam = wparam;
  request.lparam = lparam;
  if (message == WM_COPYDATA) {
    // The bytes travel; the pointer does not.
    request.lparam = 0;
    if (lparam != 0) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      // Payloads over kMaxData are refused here, the same limit Serve enforces. A null lpData
      // sends an empty payload that still keeps dwData.
      if (copy->cbData > kMaxData) return false;
      const auto* bytes = static_cast<const unsigned char*>(copy->lpData);
      request.dw_data = copy->dwData;
      if (bytes != nullptr) request.data.assign(bytes, bytes + copy->cbData);
    }
  }
  return WaitingCall(target, std::move(request), flags, deadline, result);
}

bool RemotePost(const RemoteTarget& target, UINT message, WPARAM wparam, LPARAM lparam) {
  // Refused locally for the same reasons the publisher would refuse it, which saves a connection.
  if (message == WM_COPYDATA || !MessageCrossesProcesses(message)) return false;
  Request request;
  request.op = Op::kPost;
  request.message = message;
  request.wparam = wparam;
  request.lparam = lparam;
  Reply reply;
  return ShortCall(target, request, &reply);
}

bool RemoteShowWindow(const RemoteTarget& target, int show_command) {
  Request request;
  request.op = Op::kShow;
  request.show_command = show_command;
  LRESULT was_visible = 0;
  // Runs as a waiting call because ShowWindow may send messages back to this process. It returns
  // true only when the window was visible before.
  return WaitingCall(target, std::move(request), SMTO_NORMAL,
                     std::chrono::steady_clock::now() + kShortCallTimeout, &was_visible) &&
         was_visible != 0;
}

bool RemoteSetForeground(const RemoteTarget& target) {
  Request request;
  request.op = Op::kForeground;
  Reply reply;
  return ShortCall(target, request, &reply);
}

}  // namespace win::detail
