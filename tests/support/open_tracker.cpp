/*
 * Starts the opentracker program as a child on a free loopback port, with its whitelist in a
 * temporary folder of its own, and waits up to 5 s for it to accept connections. Any failing step
 * leaves pid_ at -1, which running() reports. The destructor ends the child with SIGTERM and
 * removes the folder; Seeders asks the running tracker through its scrape URL.
 */
#include "tests/support/open_tracker.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace test_support {
namespace fs = std::filesystem;
namespace {

// Binding to port 0 makes the kernel choose a port, read back with getsockname; 0 when either call
// fails.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// True once connect succeeds, i.e. something listens on the port.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

// Each pair of hex digits becomes one escape, e.g. "ab01" gives "%ab%01"; a trailing odd digit is
// dropped.
std::string PercentEncodeHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += "%" + hex.substr(i, 2);
  return out;
}

}  // namespace

OpenTracker::OpenTracker(const std::vector<std::string>& info_hashes) {
  // Outside the test root (mode 0700): the tracker reads its whitelist as "nobody".
  std::string pattern = (fs::temp_directory_path() / "parvolo-tracker-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure folder_ stays empty and pid_ -1.
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  // 0755 and 0644 let the tracker reach the folder and whitelist after it drops to "nobody".
  chmod(folder_.c_str(), 0755);
  {
    std::ofstream whitelist(folder_ / "whitelist.txt");
    for (const auto& hash : info_hashes) whitelist << hash << '\n';
  }
  chmod((folder_ / "whitelist.txt").c_str(), 0644);
  port_ = FreeLoopbackPort();
  const std::string port = std::to_string(port_);
  // The relative whitelist name is read inside the folder given by -d, and -p and -P both get the
  // one port.
  std::vector<std::string> args = {"opentracker", "-i", "127.0.0.1", "-p", port, "-P", port,
                                   "-w", "whitelist.txt", "-d", folder_.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tracker's output goes to /dev/null so it does not mix into the test log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "opentracker", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // If the child exits early or 5 s pass, it is killed and reaped and pid_ reset, so running() is
  // false.
  while (!Accepts(port_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The blocking waitpid reaps the child before its folder is removed.
OpenTracker::~OpenTracker() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string OpenTracker::AnnounceUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/announce";
}

int OpenTracker::Seeders(const std::string& info_hash) const {
  httplib::Client client("127.0.0.1", port_);
  auto result = client.Get("/scrape?info_hash=" + PercentEncodeHex(info_hash));
  if (!result || result->status != 200) return -1;
  // d5:filesd20:<hash>d8:completei<N>e...
  const auto at = result->body.find("8:completei");
  if (at == std::string::npos) return 0;
  return std::atoi(result->body.c_str() + at + 11);
}

}  // namespace test_support
