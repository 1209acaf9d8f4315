/*
 * Runs an httplib server on a system-picked loopback port on its own thread, answering GET and
 * POST for any path from the file map that Serve fills. Each request's Range and If-Range headers
 * are logged under mutex_ before the lookup, so unknown paths (404) count too. Bodies come from a
 * content provider that the library calls again and again with growing offsets; the held share,
 * stall point, trickle flag and rate decide how much each call writes. Every wait in the provider
 * is on stopping_changed_, so the destructor can wake them all at once.
 */
#include "tests/support/http_file_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace test_support {

HttpFileServer::HttpFileServer() : server_(std::make_unique<httplib::Server>()) {
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    // The shared_ptr is copied out under the lock, so a later Serve of the same path does not free
    // the bytes a running transfer still reads.
    std::shared_ptr<const File> file;
    {
      std::lock_guard lock(mutex_);
      range_headers_.push_back(request.get_header_value("Range"));
      if_range_headers_.push_back(request.get_header_value("If-Range"));
      auto it = files_.find(request.path);
      if (it != files_.end()) file = it->second;
    }
    if (!file) {
      response.status = 404;
      return;
    }
    // The library answers Range requests itself; a file that ignores them drops the ranges.
    const bool other_version = !file->etag.empty() && !file->ignore_if_range &&
                               request.has_header("If-Range") &&
                               request.get_header_value("If-Range") != file->etag;
    // With no ranges the library answers 200 with the whole body, e.g. a request with If-Range
    // "v1" for a file whose etag is "v2".
    if (file->ignore_ranges || other_version) const_cast<httplib::Request&>(request).ranges.clear();
    if (!file->etag.empty()) response.set_header("ETag", file->etag);
    response.set_content_provider(
        file->bytes.size(), "application/octet-stream",
        [this, file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // Example: 1000 bytes with held_share_ 0.5; a call at offset 0 passes and its length is
          // cut to 500, and a call at offset 500 waits until HoldFrom raises the share. The max
          // with 1 lets at least one byte out once a call may go; after a 60 s timeout the length
          // is not cut.
          if (file->held) {
            std::unique_lock lock(mutex_);
            const auto let_go = [&] {
              return static_cast<double>(offset) < held_share_ * static_cast<double>(file->bytes.size()) ||
                     held_share_ >= 1.0;
            };
            const bool let = stopping_changed_.wait_for(lock, std::chrono::seconds(60),
                                                        [&] { return stopping_ || let_go(); });
            if (stopping_) return false;
            if (let && held_share_ < 1.0) {
              const auto limit = static_cast<std::size_t>(held_share_ * static_cast<double>(file->bytes.size()));
              length = std::min(length, std::max<std::size_t>(limit > offset ? limit - offset : 0, 1));
            }
          }
          // The default stall_after is the largest size_t, so only a set value makes this hang; it
          // ends the transfer only once the server stops.
          if (offset >= file->stall_after) {
            std::unique_lock lock(mutex_);
            stopping_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; });
            return false;
          }
          // One byte per call, each after a one-second wait that a stopping server cuts short.
          if (file->trickle) {
            std::unique_lock lock(mutex_);
            if (stopping_changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; }))
              return false;
            return sink.write(file->bytes.data() + offset, 1);
          }
          // Pieces of at most 16 KiB that never cross stall_after, so a stalling transfer halts
          // exactly there.
          std::size_t count = std::min({length, file->stall_after - offset, std::size_t{16384}});
          if (file->bytes_per_second != 0) {
            // Each piece waits the time the rate gives it.
            const auto wait = std::chrono::microseconds(count * 1000000 / file->bytes_per_second);
            std::unique_lock lock(mutex_);
            if (stopping_changed_.wait_for(lock, wait, [this] { return stopping_; })) return false;
          }
          return sink.write(file->bytes.data() + offset, count);
        });
  };
  server_->Get(R"(/.*)", handler);
  server_->Post(R"(/.*)", handler);
  // bind_to_any_port returns the port the system chose.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the loop runs would be lost and leave the loop running for ever.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping_ is set and announced before stop(), so every provider wait returns false at once
// instead of holding join() for up to 60 s.
HttpFileServer::~HttpFileServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_changed_.notify_all();
  server_->stop();
  thread_.join();
}

// A replaced file takes effect only for later requests.
void HttpFileServer::Serve(const std::string& path, File file) {
  std::lock_guard lock(mutex_);
  files_[path] = std::make_shared<const File>(std::move(file));
}

// The notify wakes held providers to test the new share.
void HttpFileServer::HoldFrom(double share) {
  {
    std::lock_guard lock(mutex_);
    held_share_ = share;
  }
  stopping_changed_.notify_all();
}

std::string HttpFileServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// One entry per request, 404s included.
int HttpFileServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(range_headers_.size());
}

std::vector<std::string> HttpFileServer::RangeHeaders() const {
  std::lock_guard lock(mutex_);
  return range_headers_;
}

std::vector<std::string> HttpFileServer::IfRangeHeaders() const {
  std::lock_guard lock(mutex_);
  return if_range_headers_;
}

}  // namespace test_support
