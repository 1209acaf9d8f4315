// Serves an httplib server whose routes a test sets on 127.0.0.1, at a port the system
// picks, on a thread of its own while it lives; the server stops when it ends.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace test_support {

class HttpServing {
 public:
  explicit HttpServing(httplib::Server& server) : server_(server) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the loop running for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpServing() {
    server_.stop();
    thread_.join();
  }
  HttpServing(const HttpServing&) = delete;
  HttpServing& operator=(const HttpServing&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server& server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace test_support
