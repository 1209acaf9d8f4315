// A small web server on a loopback address (127.0.0.1 unless told) for the page-view tests:
// pages by path with their content types.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace browser_test {

class PageServer {
 public:
  // On `port`, or on a free one when it is 0.
  explicit PageServer(std::string host = "127.0.0.1", int port = 0) : host_(std::move(host)) {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      ++requests_[request.path];
      if (held_.count(request.path)) {
        ended_.wait(lock, [this] { return ending_; });
        response.status = 503;
        return;
      }
      if (auto moved = redirects_.find(request.path); moved != redirects_.end()) {
        response.set_redirect(moved->second);
        return;
      }
      if (auto chunked = chunked_.find(request.path); chunked != chunked_.end()) {
        const std::string body = chunked->second.first;
        response.set_chunked_content_provider(chunked->second.second, [body](std::size_t offset, httplib::DataSink& sink) {
          if (offset < body.size()) sink.write(body.data() + offset, std::min<std::size_t>(1024, body.size() - offset));
          else sink.done();
          return true;
        });
        return;
      }
      auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(it->second.first, it->second.second);
    });
    port_ = port == 0 ? server_.bind_to_any_port(host_) : (server_.bind_to_port(host_, port) ? port : -1);
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~PageServer() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    ended_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool Listening() const { return port_ > 0; }
  void Serve(const std::string& path, const std::string& body, const std::string& type = "text/html; charset=utf-8") {
    std::lock_guard lock(mutex_);
    pages_[path] = {body, type};
  }
  // Serves `body` in chunks, without announcing its length.
  void ServeChunked(const std::string& path, const std::string& body, const std::string& type) {
    std::lock_guard lock(mutex_);
    chunked_[path] = {body, type};
  }
  // Sends the requests of `path` on to `url`.
  void Redirect(const std::string& path, const std::string& url) {
    std::lock_guard lock(mutex_);
    redirects_[path] = url;
  }
  // Answers the requests of `path` only when the server ends: a page that loads it never ends
  // its load.
  void Hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.insert(path);
  }
  // How many requests of `path` came.
  int Requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
  }
  std::string Url(const std::string& path) const { return "http://" + host_ + ":" + std::to_string(port_) + path; }

 private:
  std::string host_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::map<std::string, std::string> redirects_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::pair<std::string, std::string>> chunked_;
  std::set<std::string> held_;
  std::condition_variable ended_;
  bool ending_ = false;
};

}  // namespace browser_test
