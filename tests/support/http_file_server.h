// A small HTTP file server on 127.0.0.1 with Range support, for web seed and HTTP download
// tests. Every served file can also ignore Range requests, stall after some bytes or trickle
// at a set rate.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace test_support {

class HttpFileServer {
 public:
  // Every member has a default, so that a designated initializer may leave any out without
  // a compiler warning.
  struct File {
    std::string bytes{};
    bool ignore_ranges = false;
    // Bytes sent before the transfer hangs (until the server stops).
    std::size_t stall_after = std::numeric_limits<std::size_t>::max();
    // At most this many bytes a second per request (0: as fast as the link).
    std::size_t bytes_per_second = 0;
    // Sent as the ETag; a request whose If-Range names another gets the whole file (200),
    // unless the server ignores If-Range.
    std::string etag{};
    bool ignore_if_range = false;
    // One byte per second, when set.
    bool trickle = false;
    // Sent only as far as the server lets held files go (Hold, HoldFrom); a wait lasts at
    // most 60 s.
    bool held = false;
  };

  HttpFileServer();
  ~HttpFileServer();
  HttpFileServer(const HttpFileServer&) = delete;
  HttpFileServer& operator=(const HttpFileServer&) = delete;

  void Serve(const std::string& path, File file);
  void Serve(const std::string& path, const std::string& bytes) {
    Serve(path, File{.bytes = bytes});
  }
  int Port() const { return port_; }
  // Held files send nothing from Hold(true) (the start) until Hold(false).
  void Hold(bool hold) { HoldFrom(hold ? 0.0 : 1.0); }
  // Held files send their first `share` (0 to 1) of bytes, the rest once the share grows.
  void HoldFrom(double share);
  std::string Url(const std::string& path) const;
  int RequestCount() const;
  // The Range headers of the requests, in order ("" for a request without one).
  std::vector<std::string> RangeHeaders() const;
  // The If-Range headers of the requests, in order.
  std::vector<std::string> IfRangeHeaders() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_changed_;
  bool stopping_ = false;
  double held_share_ = 0.0;
  std::map<std::string, std::shared_ptr<const File>> files_;
  std::vector<std::string> range_headers_;
  std::vector<std::string> if_range_headers_;
};

}  // namespace test_support
