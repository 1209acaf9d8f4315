#include "tools/platform-sim/listener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/platform-sim/on_demand_task_queue.h"
#include "tools/platform-sim/tls_identity.h"

namespace platform_sim {
namespace {

constexpr std::string_view kHeldPrefix = "X-Platform-Sim-Held-";
constexpr std::size_t kThreadsPerListener = 8;

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The socket of a plain connection, found by its two ports among the process's sockets.
int FindConnectionSocket(int local_port, int remote_port) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_storage local{};
    sockaddr_storage remote{};
    socklen_t local_size = sizeof local;
    socklen_t remote_size = sizeof remote;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0)
      continue;
    if (PortOf(local) == local_port && PortOf(remote) == remote_port) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(folder);
  return found;
}

// The HTTP library would decode a multipart or compressed body on its own; the listener
// renames those headers before the body is read and the recorder restores them.
httplib::Server::HandlerResponse HoldBodyHeaders(const httplib::Request& const_request,
                                                 httplib::Response&) {
  // The library hands its own (non-const) request object to this hook.
  auto& request = const_cast<httplib::Request&>(const_request);
  std::vector<std::pair<std::string, std::string>> held;
  for (auto it = request.headers.begin(); it != request.headers.end();) {
    const bool multipart = SameName(it->first, "Content-Type") &&
                           it->second.rfind("multipart/form-data", 0) == 0;
    const bool encoded = SameName(it->first, "Content-Encoding");
    if (multipart || encoded) {
      held.emplace_back(std::string(kHeldPrefix) + it->first, it->second);
      it = request.headers.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [name, value] : held) request.headers.emplace(std::move(name), std::move(value));
  return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

std::string HeldHeaderName(const std::string& name) {
  if (name.size() > kHeldPrefix.size() &&
      SameName(std::string_view(name).substr(0, kHeldPrefix.size()), kHeldPrefix))
    return name.substr(kHeldPrefix.size());
  return name;
}

void DropConnection(const httplib::Request& request) {
  int fd = -1;
  if (request.ssl != nullptr)
    fd = SSL_get_fd(request.ssl);
  else
    fd = FindConnectionSocket(request.local_port, request.remote_port);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

Listener::Listener(std::string name, const TlsIdentity* tls, Callback callback)
    : name_(std::move(name)), tls_(tls != nullptr), callback_(std::move(callback)) {
  if (tls != nullptr)
    server_ = std::make_unique<httplib::SSLServer>(tls->certificate(), tls->key());
  else
    server_ = std::make_unique<httplib::Server>();
  server_->new_task_queue = [] { return new OnDemandTaskQueue(kThreadsPerListener); };
  server_->set_pre_routing_handler(&HoldBodyHeaders);
  const httplib::Server::Handler handler = [this](const httplib::Request& request,
                                                  httplib::Response& response) {
    callback_(request, response);
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
}

Listener::~Listener() { Stop(); }

void Listener::SetKeepAliveMaxCount(std::size_t count) { server_->set_keep_alive_max_count(count); }

bool Listener::Start(int port) {
  if (!server_->is_valid()) return false;
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is only heard once the loop runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void Listener::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string Listener::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

}  // namespace platform_sim
