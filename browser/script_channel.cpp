/*
 * Runs the program's end of the Unix socket that web processes ask their questions over.
 * StartScriptChannel runs once per process: it clears folders that earlier runs left, makes a
 * fresh folder with mkdtemp, listens on a socket inside it and hands the listener to a detached
 * thread running Listen. Listen accepts each connection and gives it to a detached thread running
 * Serve, with at most kMaxConnections running at once, counted in g_connections. Serve checks the
 * peer's user, reads the whole question until the peer shuts its writing side, and writes back one
 * answer. ChannelFolder keeps the folder path so that the exit handler, or an early exit, can
 * remove the folder.
 */
#include "browser/script_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <glog/logging.h>

#include "browser/script_functions.h"
#include "browser/script_protocol.h"
#include "foundation/thread_guard.h"
#include "platform/win/unix_socket.h"

namespace browser {
namespace {

namespace sp = script_protocol;
using win::detail::UniqueFd;

// Number of questions served at once; a connection accepted beyond this is dropped without any
// answer.
constexpr int kMaxConnections = 16;
// Bounds both the read of a question and the write of its answer, each counted from its own start.
constexpr auto kQuestionTimeout = std::chrono::seconds(5);

// Number of Serve threads running. Only the Listen thread raises it, and each Serve thread lowers
// it when it ends, including after a throw that RunCaught catches.
std::atomic<int> g_connections{0};

// Reads until the peer's end of writing, the cap or the deadline; why it failed, else null.
const char* ReadQuestion(int fd, std::string& text) {
  // One deadline covers the whole question, so a peer that sends a byte at a time still has to
  // finish within five seconds in all.
  const auto deadline = std::chrono::steady_clock::now() + kQuestionTimeout;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left becomes poll's time-out in milliseconds, so each wait shrinks as the deadline
    // nears.
    if (left.count() <= 0) return "not complete in time";
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0) return "not complete in time";
    if (ready < 0) return "poll failed";
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return "read failed";
    // A read of 0 means the peer shut its writing side (Ask does this with SHUT_WR), so the
    // question is complete. This counts as success even when the text is empty, which Serve treats
    // as a probe.
    if (n == 0) return nullptr;
    text.append(buffer, static_cast<std::size_t>(n));
    // The size is checked after appending, so the text can exceed kMaxQuestion by up to one buffer
    // before it is refused. DecodeQuestion checks the same cap again.
    if (text.size() > sp::kMaxQuestion) return "longer than the cap";
  }
}

// A peer of another user gets no answer at all. A question that is late, too long or not decodable
// still gets "u".
void Serve(UniqueFd connection) {
  if (!win::detail::PeerIsSameUser(connection.get())) {
    LOG(WARNING) << "tessel_js: a question from another user refused";
    return;
  }
  std::string text;
  sp::Question question;
  std::string answer;
  const char* unread = ReadQuestion(connection.get(), text);
  // Closed without a word: another program's start looking whether this channel still
  // listens (RemoveStaleChannelFolders). It waits for no answer.
  if (unread == nullptr && text.empty()) return;
  if (unread != nullptr || !sp::DecodeQuestion(text, question)) {
    LOG(WARNING) << "tessel_js: a question refused: " << (unread != nullptr ? unread : "not decodable") << " ("
                 << text.size() << " bytes)";
    answer = sp::AnswerNotHandled();
  } else {
    answer = AnswerQuestion(question);
  }
  // The result of the write is not checked, so a failed or late write goes unreported.
  win::detail::WriteAll(connection.get(), answer.data(), answer.size(),
                        std::chrono::steady_clock::now() + kQuestionTimeout);
}

void Listen(UniqueFd listener) {
  for (;;) {
    pollfd p{listener.get(), POLLIN, 0};
    // On EINTR the loop goes on to accept. Any other poll failure ends the channel for the rest of
    // the process.
    if (poll(&p, 1, -1) < 0 && errno != EINTR) {
      LOG(ERROR) << "tessel_js: the question channel stopped (poll failed, errno " << errno << ")";
      return;
    }
    const int fd = accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // These errors pass: the peer went away before accept, or the non-blocking listener had no
      // connection ready after a wake.
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      LOG(ERROR) << "tessel_js: the question channel stopped (accept failed, errno " << errno << ")";
      return;
    }
    UniqueFd connection(fd);
    // The listener does not block; its connections do, with deadlines of their own.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The load and the later increment are not one atomic step, but only this thread raises the
    // count, so at most kMaxConnections Serve threads ever run.
    if (g_connections.load() >= kMaxConnections) {
      LOG(WARNING) << "tessel_js: too many questions at once, one refused";
      continue;
    }
    ++g_connections;
    // The thread takes ownership of the connection. It is detached, so nothing waits for it.
    std::thread([connection = std::move(connection)]() mutable {
      // A question that throws closes its connection: the asker sees no answer.
      foundation::RunCaught("tessel_js question", [&] { Serve(std::move(connection)); });
      --g_connections;
    }).detach();
  }
}

// The folder of this process's channel, removed at exit (never freed: the exit handler
// reads it after the other statics may be gone).
std::string& ChannelFolder() {
  static std::string* const folder = new std::string;
  return *folder;
}

}  // namespace

// Does nothing until StartScriptChannel has set the folder. Errors are ignored so that the removal
// can run during exit.
void RemoveScriptChannelFolder() {
  std::error_code ignored;
  if (!ChannelFolder().empty()) std::filesystem::remove_all(ChannelFolder(), ignored);
}

void RemoveStaleChannelFolders(const std::string& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    struct stat info {};
    // A folder is considered only if it has the channel prefix, is seen through lstat (so a link
    // to a folder is skipped) and belongs to this effective user.
    if (name.rfind("parvolo-script-", 0) != 0 || ::lstat(entry.path().c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    UniqueFd probe;
    const auto status = win::detail::ConnectUnix((entry.path() / "channel").string(),
                                                 std::chrono::steady_clock::now() + std::chrono::seconds(1), &probe);
    // Only a refused connection or a missing socket marks a folder as stale. A live channel, a
    // time-out or any other status keeps it.
    if (status != win::detail::ConnectStatus::kRefused && status != win::detail::ConnectStatus::kMissing) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The static lambda runs once per process. Later calls return the same path, or the same empty
// string after a failure, and never retry.
std::string StartScriptChannel() {
  static const std::string path = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
    // A socket path has room for about a hundred bytes.
    if (base.size() > 60) base = std::filesystem::temp_directory_path().string();
    RemoveStaleChannelFolders(base);
    std::string pattern = base + "/parvolo-script-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      LOG(ERROR) << "tessel_js: no folder for the question channel under " << base;
      return std::string();
    }
    // The path is recorded and the exit handler registered before listening, so the folder is
    // removed even when ListenUnix fails below.
    ChannelFolder() = pattern;
    std::atexit(RemoveScriptChannelFolder);
    const std::string socket_path = pattern + "/channel";
    UniqueFd listener = win::detail::ListenUnix(socket_path);
    if (!listener) {
      LOG(ERROR) << "tessel_js: cannot listen on " << socket_path;
      return std::string();
    }
    // The listener moves into its own detached thread. If Listen returns or throws, the channel
    // stops but the path has already been handed out.
    std::thread([listener = std::move(listener)]() mutable {
      if (!foundation::RunCaught("tessel_js channel", [&] { Listen(std::move(listener)); }))
        LOG(ERROR) << "tessel_js: the question channel stopped";
    }).detach();
    return socket_path;
  }();
  return path;
}

}  // namespace browser
