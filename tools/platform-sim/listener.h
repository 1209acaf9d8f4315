// One HTTP or HTTPS listener of the simulator on 127.0.0.1 and a given or free port, serving
// every request through one callback on its own threads.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform_sim {

class TlsIdentity;

class Listener {
 public:
  using Callback = std::function<void(const httplib::Request&, httplib::Response&)>;

  // tls: nullptr for plain HTTP.
  Listener(std::string name, const TlsIdentity* tls, Callback callback);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Listens on `port` of 127.0.0.1, or on a free one when it is 0.
  bool Start(int port = 0);
  void Stop();
  // Requests served on one kept-alive connection before it is closed (before Start).
  void SetKeepAliveMaxCount(std::size_t count);

  const std::string& name() const { return name_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https when serving TLS).
  std::string BaseUrl() const;

 private:
  std::string name_;
  bool tls_;
  Callback callback_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
};

// Closes the request's connection at once, so that the client gets no reply.
void DropConnection(const httplib::Request& request);

// The name a header was received under: the listener renames the headers that would make
// the HTTP library decode the body (multipart, compression), so that the body stays raw.
std::string HeldHeaderName(const std::string& name);

}  // namespace platform_sim
