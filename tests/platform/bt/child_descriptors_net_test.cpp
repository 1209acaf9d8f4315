// No descriptor of a running download (its package files, listen sockets, peer and web-seed
// connections) reaches a child process, whoever starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bt/session.h"
#include "platform/win/process.h"
#include "tests/support/http_file_server.h"
#include "tests/support/seed_session.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using test_support::WaitUntil;
using test_support::WriteBytes;

constexpr std::size_t kSize = 256 * 1024;
constexpr int kPiece = 16 * 1024;

// What each descriptor above the standard three of process `pid` refers to.
std::vector<std::string> DescriptorTargets(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "0" || name == "1" || name == "2") continue;
    std::error_code link_error;
    const fs::path target = fs::read_symlink(entry.path(), link_error);
    if (!link_error) targets.push_back(target.string());
  }
  return targets;
}

// A program that runs until it is ended.
const char* const kSleeper = "/bin/sleep";

// A child started as a library would: posix_spawn with nothing closed.
pid_t SpawnPlainly() {
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, kSleeper, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;  // posix_spawn returns once the program runs
}

// A TCP or UDP socket of this machine as /proc/net lists it.
struct NetSocket {
  std::string local;   // "0300007F:1A2B": address and port in hex
  std::string remote;
  std::string state;   // "0A": listening (TCP)
  std::string inode;
};

std::vector<NetSocket> NetSockets() {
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

// The "socket:[inode]" link of `socket`.
std::string LinkOf(const NetSocket& socket) { return "socket:[" + socket.inode + "]"; }

class ChildDescriptorsTest : public test_support::TorrentSessionTest {
 protected:
  ChildDescriptorsTest() : TorrentSessionTest(kSize, 11, kPiece) {}

  // The descriptors of process `pid` that name a file of the test's folder or a socket of
  // the sessions (bound to their addresses 127.0.0.2 and 127.0.0.3; the test's web server's
  // own sockets are not the sessions').
  std::vector<std::string> SessionDescriptors(pid_t pid) const {
    std::set<std::string> session_sockets;
    for (const NetSocket& socket : NetSockets()) {
      if (socket.local.rfind("0200007F:", 0) == 0 || socket.local.rfind("0300007F:", 0) == 0)
        session_sockets.insert(LinkOf(socket));
    }
    std::vector<std::string> found;
    for (const std::string& target : DescriptorTargets(pid)) {
      if (session_sockets.count(target) != 0 || target.find(root_.string()) != std::string::npos)
        found.push_back(target);
    }
    return found;
  }
};

TEST_F(ChildDescriptorsTest, ChildrenStartedDuringADownloadInheritNoneOfItsDescriptors) {
  // A peer with the first half of the pieces and a web seed that stalls after a quarter: the
  // download runs on with its files, its listen socket and both connections open.
  std::string half = data_;
  std::fill(half.begin() + kSize / 2, half.end(), '\0');
  WriteBytes(root_ / "seed" / "game.bin", half);
  auto seed = test_support::StartSeed("127.0.0.2", torrent_, root_ / "seed",
                                      {bt::kStateSeeding, bt::kStateDownloading});
  test_support::HttpFileServer server;
  test_support::HttpFileServer::File stalling{data_};
  stalling.stall_after = kSize / 4;
  server.Serve("/game.bin", stalling);

  bt::Session leecher(bt::LoopbackSettings("127.0.0.3"));
  const bt::Handle handle = leecher.AddDownloader(torrent_, save_folder_, status_folder_);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(leecher.AddHttpDownload(handle, server.Url("/game.bin")));
  bt::DownloaderInfo info;
  ASSERT_TRUE(WaitUntil([&] {
    leecher.ConnectPeer(handle, "127.0.0.2", seed->ListenPort());
    return leecher.GetInfo(handle, info) && info.done_pieces >= 2 && info.peer_bytes > 0 &&
           server.RequestCount() > 0;
  }));
  ASSERT_EQ(leecher.GetState(handle), bt::kStateDownloading);

  // This process does hold the download's descriptors: the package file, the leecher's
  // listen socket, its connection to the peer and to the web seed (which libtorrent may
  // be opening again after the stall).
  char web_seed[16];
  std::snprintf(web_seed, sizeof web_seed, "0100007F:%04X", server.Port());
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> own = SessionDescriptors(getpid());
    const auto holds = [&](const std::string& target) { return std::ranges::find(own, target) != own.end(); };
    bool listening = false, to_peer = false, to_web_seed = false;
    for (const NetSocket& socket : NetSockets()) {
      if (socket.local.rfind("0300007F:", 0) != 0 || !holds(LinkOf(socket))) continue;
      listening = listening || socket.state == "0A";
      to_peer = to_peer || socket.remote.rfind("0200007F:", 0) == 0;
      to_web_seed = to_web_seed || socket.remote == web_seed;
    }
    return holds((save_folder_ / "game.bin").string()) && listening && to_peer && to_web_seed;
  }));

  // Our own start of a program.
  std::optional<win::ProcessHandle> ours = win::SpawnProcess(kSleeper, {"sleep", "600"});
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(SessionDescriptors(ours->Pid()), std::vector<std::string>{}) << "SpawnProcess";
  ours->Terminate();
  ours->Wait();

  // A start by a library that closes nothing.
  const pid_t plain = SpawnPlainly();
  ASSERT_GT(plain, 0);
  EXPECT_EQ(SessionDescriptors(plain), std::vector<std::string>{}) << "posix_spawn";
  kill(plain, SIGKILL);
  waitpid(plain, nullptr, 0);
}

}  // namespace
