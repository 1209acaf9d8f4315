// Unix stream sockets with deadlines, for the window sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace win::detail {

// Owns a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

using SocketDeadline = std::optional<std::chrono::steady_clock::time_point>;

enum class IoStatus { kOk, kTimeout, kClosed, kCancelled, kError };

// Moves exactly `size` bytes; `cancel_fd` (or -1) ends the wait once readable.
IoStatus WriteAll(int fd, const void* data, std::size_t size, SocketDeadline deadline,
                  int cancel_fd = -1);
IoStatus ReadAll(int fd, void* data, std::size_t size, SocketDeadline deadline,
                 int cancel_fd = -1);

enum class ConnectStatus { kOk, kRefused, kMissing, kTimeout, kError };
ConnectStatus ConnectUnix(const std::string& path, SocketDeadline deadline, UniqueFd* out);

// Listens on `path` with mode 0600. The socket appears under its final name only once it
// listens (it is made under a temporary name and renamed), so a connection refused on a
// socket file always means a stale one. Invalid on failure.
UniqueFd ListenUnix(const std::string& path);

// Whether the connected peer runs as the same user.
bool PeerIsSameUser(int fd);

}  // namespace win::detail
