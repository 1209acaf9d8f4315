// The web-seed (HTTP source) connections of one download, watched from libtorrent's network
// thread: the payload every closed connection moved, a growing, capped wait before a web
// seed whose connections break off without data is asked again, and a restart of the live
// connections.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libtorrent/extensions.hpp>
#include <libtorrent/io_context.hpp>
#include <libtorrent/peer_connection_handle.hpp>
#include <libtorrent/torrent_handle.hpp>

namespace bt {

class WebSeedWatch : public std::enable_shared_from_this<WebSeedWatch> {
 public:
  static constexpr std::chrono::milliseconds kFirstWait{1000};
  static constexpr std::chrono::milliseconds kLongestWait{120000};

  // The extension to put into the download's add_torrent_params.
  static std::function<std::shared_ptr<lt::torrent_plugin>(const lt::torrent_handle&, lt::client_data_t)>
  Extension(std::shared_ptr<WebSeedWatch> watch, lt::io_context& network);

  // Payload bytes of the web-seed connections that have closed.
  std::uint64_t ClosedConnectionBytes() const { return closed_bytes_; }
  // Gives back the web seeds whose wait is over (called often from another thread).
  void ReAddDue(const lt::torrent_handle& torrent);
  // Web seeds taken out while they wait.
  std::vector<std::string> Waiting() const;
  // Closes the live connections (queued to the network thread); libtorrent opens them again
  // within a second. A connection keeps the bandwidth it was granted: without a rate limit,
  // all the bytes it requested (a web seed's whole range, up to 16 MiB), so a limit set later
  // reaches only a new connection.
  void RestartConnections();

  // A web-seed connection opened (network thread).
  void OnOpened(const lt::peer_connection_handle& connection);

  // A web-seed connection closed after moving `payload` bytes; `failed` when the server or
  // the network ended it (network thread).
  void OnClosed(const lt::peer_connection_handle& connection, const lt::torrent_handle& torrent,
                const std::string& url, std::int64_t payload, bool failed);

 private:
  struct Seed {
    int failures = 0;
    bool waiting = false;
    bool logged = false;
    std::chrono::steady_clock::time_point retry_at;
  };

  lt::io_context* network_ = nullptr;
  std::vector<lt::peer_connection_handle> open_;  // network thread only
  std::atomic<std::uint64_t> closed_bytes_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Seed> seeds_;
};

}  // namespace bt
