// The engine's helper processes below the test process, and a local port nobody listens on.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace browser_test {

// A port on 127.0.0.1 where nothing listens.
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The processes below this one whose name (cut at 15 characters) starts with `prefix`: pid, name.
inline std::vector<std::pair<pid_t, std::string>> ProcessesBelowThis(const std::string& prefix) {
  std::map<pid_t, std::pair<pid_t, std::string>> parents;  // pid: parent, name
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    const pid_t parent = std::atoi(stat.c_str() + stat.find(' ', close + 2) + 1);
    parents[std::stoi(name)] = {parent, stat.substr(open + 1, close - open - 1)};
  }
  std::vector<std::pair<pid_t, std::string>> found;
  for (const auto& [pid, info] : parents) {
    if (info.second.rfind(prefix, 0) != 0) continue;
    for (pid_t up = info.first; up > 1;) {
      if (up == getpid()) {
        found.emplace_back(pid, info.second);
        break;
      }
      const auto parent = parents.find(up);
      if (parent == parents.end()) break;
      up = parent->second.first;
    }
  }
  return found;
}

}  // namespace browser_test
