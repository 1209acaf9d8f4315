// A BitTorrent download that runs on, for tests of what other processes may see of it: the
// leecher (127.0.0.3) gets half the pieces from a peer (127.0.0.2) and a quarter from a web
// seed on 127.0.0.1 that then stalls, so it keeps its package file, its listen socket and
// both connections open.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bt/session.h"
#include "platform/bt/settings.h"
#include "platform/bt/states.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/http_file_server.h"
#include "tests/support/script_files.h"
#include "tests/support/seed_session.h"
#include "tests/support/wait_until.h"

namespace test_support {

// What each descriptor above the standard three of process `pid` refers to.
inline std::vector<std::string> DescriptorTargets(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "0" || name == "1" || name == "2") continue;
    std::error_code link_error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), link_error);
    if (!link_error) targets.push_back(target.string());
  }
  return targets;
}

// A TCP or UDP socket of this machine as /proc/net lists it.
struct NetSocket {
  std::string local;  // "0300007F:1A2B": address and port in hex
  std::string remote;
  std::string state;  // "0A": listening (TCP)
  std::string inode;
  std::string Link() const { return "socket:[" + inode + "]"; }
};

inline std::vector<NetSocket> NetSockets() {
  std::vector<NetSocket> sockets;
  for (const char* table : {"/proc/net/tcp", "/proc/net/udp"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      NetSocket socket;
      std::string slot, queues, timer, retransmits, uid, timeout;
      fields >> slot >> socket.local >> socket.remote >> socket.state >> queues >> timer >> retransmits >> uid >>
          timeout >> socket.inode;
      sockets.push_back(socket);
    }
  }
  return sockets;
}

class RunningDownload {
 public:
  static constexpr std::size_t kSize = 256 * 1024;

  // Its files under `root`.
  explicit RunningDownload(const std::filesystem::path& root) : root_(root) {}

  // Starts the seeds and the download; true once the leecher holds all it should.
  bool Start() {
    const GameTorrent game = MakeGameTorrent(root_, kSize, 11, 16 * 1024);
    std::string half = game.data;
    std::fill(half.begin() + kSize / 2, half.end(), '\0');
    WriteBytes(root_ / "seed" / "game.bin", half);
    seed_ = StartSeed("127.0.0.2", game.torrent, root_ / "seed", {bt::kStateSeeding, bt::kStateDownloading});
    HttpFileServer::File stalling{.bytes = game.data};
    stalling.stall_after = kSize / 4;
    server_.Serve("/game.bin", stalling);
    leecher_ = std::make_unique<bt::Session>(bt::LoopbackSettings("127.0.0.3"));
    const bt::Handle handle = leecher_->AddDownloader(game.torrent, root_ / "save", root_ / "status");
    if (handle == 0 || !leecher_->AddHttpDownload(handle, server_.Url("/game.bin"))) return false;
    char web_seed[16];
    std::snprintf(web_seed, sizeof web_seed, "0100007F:%04X", server_.Port());
    // Asking for the peer again meanwhile; libtorrent may be opening the web seed's
    // connection again after the stall.
    return WaitUntil([&] {
      leecher_->ConnectPeer(handle, "127.0.0.2", seed_->ListenPort());
      if (leecher_->GetState(handle) != bt::kStateDownloading) return false;
      const std::vector<std::string> own = SessionDescriptors(getpid());
      const auto holds = [&](const std::string& target) { return std::ranges::find(own, target) != own.end(); };
      bool listening = false, to_peer = false, to_web_seed = false;
      for (const NetSocket& socket : NetSockets()) {
        if (socket.local.rfind("0300007F:", 0) != 0 || !holds(socket.Link())) continue;
        listening = listening || socket.state == "0A";
        to_peer = to_peer || socket.remote.rfind("0200007F:", 0) == 0;
        to_web_seed = to_web_seed || socket.remote == web_seed;
      }
      return holds((root_ / "save" / "game.bin").string()) && listening && to_peer && to_web_seed;
    });
  }

  // The descriptors of process `pid` that name a file under the root or a socket of the
  // sessions (bound to 127.0.0.2 or 127.0.0.3; the web seed's own sockets are not theirs).
  std::vector<std::string> SessionDescriptors(pid_t pid) const {
    std::set<std::string> session_sockets;
    for (const NetSocket& socket : NetSockets()) {
      if (socket.local.rfind("0200007F:", 0) == 0 || socket.local.rfind("0300007F:", 0) == 0)
        session_sockets.insert(socket.Link());
    }
    std::vector<std::string> found;
    for (const std::string& target : DescriptorTargets(pid)) {
      if (session_sockets.count(target) != 0 || target.find(root_.string()) != std::string::npos)
        found.push_back(target);
    }
    return found;
  }

 private:
  std::filesystem::path root_;
  HttpFileServer server_;
  std::unique_ptr<bt::Session> seed_;
  std::unique_ptr<bt::Session> leecher_;
};

}  // namespace test_support
