/*
 * Blocking-style transfers and connects over non-blocking Unix stream sockets, each bounded by an
 * optional steady-clock deadline and an optional cancel descriptor. Each send, recv and connect is
 * attempted without blocking. On EAGAIN it waits in poll through WaitFor and retries, so a partial
 * transfer resumes where it stopped. ListenUnix makes the socket under a temporary name and
 * renames it into place once it listens. UniqueFd closes what it owns, and PeerIsSameUser compares
 * the peer's user id with the process's own.
 */
#include "platform/win/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace win::detail {
namespace {

// Empty paths are refused, and so are paths of sun_path's size or longer. That leaves room for the
// terminating zero supplied by the memset.
bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// Waits until `fd` is ready for `events`. kOk, kTimeout, kCancelled or kError.
IoStatus WaitFor(int fd, short events, SocketDeadline deadline, int cancel_fd) {
  for (;;) {
    // The poll timeout is the time left plus 1 ms, because duration_cast truncates. With 2.7 ms
    // left, 2 + 1 = 3 ms, so poll does not wake just before the deadline and spin. It is capped at
    // 2^30 to fit an int.
    int timeout_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return IoStatus::kTimeout;
      timeout_ms = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
    }
    pollfd fds[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    // Without a cancel descriptor, only the first entry is polled.
    const int ready = ::poll(fds, cancel_fd >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return IoStatus::kError;
    }
    if (ready == 0) continue;  // the deadline is checked above
    // Cancellation wins when both descriptors are signalled.
    if (cancel_fd >= 0 && (fds[1].revents & POLLIN)) return IoStatus::kCancelled;
    // Any event, including an error or hang-up, counts as ready. The next send or recv then
    // reports the actual condition.
    if (fds[0].revents != 0) return IoStatus::kOk;
  }
}

}  // namespace

// A self-move is skipped, so the descriptor is not closed out from under itself.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

IoStatus WriteAll(int fd, const void* data, std::size_t size, SocketDeadline deadline,
                  int cancel_fd) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT
    // keeps each call from blocking, so the deadline holds even on a blocking descriptor.
    const ssize_t written = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const IoStatus status = WaitFor(fd, POLLOUT, deadline, cancel_fd);
      if (status != IoStatus::kOk) return status;
      continue;
    }
    return errno == EPIPE || errno == ECONNRESET ? IoStatus::kClosed : IoStatus::kError;
  }
  return IoStatus::kOk;
}

IoStatus ReadAll(int fd, void* data, std::size_t size, SocketDeadline deadline,
                 int cancel_fd) {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, bytes, size, MSG_DONTWAIT);
    if (got > 0) {
      bytes += got;
      size -= static_cast<std::size_t>(got);
      continue;
    }
    // recv returning 0 is the peer's orderly shutdown. It is reported as kClosed even after some
    // of the bytes arrived.
    if (got == 0) return IoStatus::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      const IoStatus status = WaitFor(fd, POLLIN, deadline, cancel_fd);
      if (status != IoStatus::kOk) return status;
      continue;
    }
    return errno == ECONNRESET ? IoStatus::kClosed : IoStatus::kError;
  }
  return IoStatus::kOk;
}

// ECONNREFUSED maps to kRefused, which the header describes as a stale socket file. ENOENT and
// ENOTDIR map to kMissing. The descriptor reaches out only on success; on failure UniqueFd closes
// it.
ConnectStatus ConnectUnix(const std::string& path, SocketDeadline deadline, UniqueFd* out) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return ConnectStatus::kError;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return ConnectStatus::kError;
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
        0) {
      break;
    }
    if (errno == EINTR) continue;
    if (errno == ECONNREFUSED) return ConnectStatus::kRefused;
    if (errno == ENOENT || errno == ENOTDIR) return ConnectStatus::kMissing;
    if (errno == EAGAIN || errno == EINPROGRESS) {
      // The listener's backlog is full: wait until it takes us or the deadline passes.
      const IoStatus status = WaitFor(fd.get(), POLLOUT, deadline, -1);
      if (status == IoStatus::kTimeout) return ConnectStatus::kTimeout;
      if (status != IoStatus::kOk) return ConnectStatus::kError;
      // After POLLOUT, SO_ERROR holds the outcome of the pending connect.
      int error = 0;
      socklen_t length = sizeof(error);
      ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
      if (error == 0) break;
      if (error == ECONNREFUSED) return ConnectStatus::kRefused;
      return ConnectStatus::kError;
    }
    return ConnectStatus::kError;
  }
  *out = std::move(fd);
  return ConnectStatus::kOk;
}

// A leftover temporary file is unlinked first so bind can create it. rename then replaces whatever
// is at path in one step. On a later failure the temporary name is removed and the descriptor is
// closed by UniqueFd.
UniqueFd ListenUnix(const std::string& path) {
  const std::string temporary = path + ".new";
  sockaddr_un address;
  if (!FillAddress(temporary, &address)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return UniqueFd();
  ::unlink(temporary.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return UniqueFd();
  }
  // The mode is set before listen and rename, so the socket never appears under its final name
  // with wider permissions. The listen backlog is 16.
  if (::chmod(temporary.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0 ||
      ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return UniqueFd();
  }
  return fd;
}

// SO_PEERCRED gives the peer's credentials. A failed query counts as a different user.
bool PeerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

}  // namespace win::detail
