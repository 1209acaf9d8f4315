/*
 * Watches each download's web-seed connections through libtorrent's plugin interface. A
 * TorrentWatch is made per download and attaches a ConnectionWatch to every url or http seed
 * connection; that connection reports to the shared WebSeedWatch when it closes. OnOpened and
 * OnClosed keep the live list and the closed payload total. A seed whose connection ends with a
 * server or network error and no data leaves the download for a doubling wait. ReAddDue, called
 * from another thread, gives due seeds back. Extension records the network io_context that
 * RestartConnections and OnClosed post to.
 */
#include "platform/bt/web_seed_watch.h"

#include <glog/logging.h>

#include <algorithm>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/peer_connection_handle.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/web_connection_base.hpp>

namespace bt {
namespace {

class ConnectionWatch : public lt::peer_plugin {
 public:
  ConnectionWatch(std::shared_ptr<WebSeedWatch> watch, lt::peer_connection_handle connection,
                  lt::torrent_handle torrent, std::string url)
      : watch_(std::move(watch)), connection_(std::move(connection)), torrent_(std::move(torrent)),
        url_(std::move(url)) {}

  // Reads the bytes received from the peer before it goes; if the handle can no longer report,
  // payload stays 0 and the close counts as moving nothing.
  void on_disconnect(const lt::error_code& error) override {
    lt::peer_info info;
    std::int64_t payload = 0;
    try {
      connection_.get_peer_info(info);
      payload = info.total_download;
    } catch (const std::exception&) {
    }
    // Closes of libtorrent's own (download finished, paused, seed removed) are no failure.
    const bool failed = error && error.category() != lt::libtorrent_category() &&
                        error != boost::asio::error::operation_aborted;
    watch_->OnClosed(connection_, torrent_, url_, payload, failed);
  }

 private:
  std::shared_ptr<WebSeedWatch> watch_;
  lt::peer_connection_handle connection_;
  lt::torrent_handle torrent_;
  std::string url_;
};

class TorrentWatch : public lt::torrent_plugin {
 public:
  TorrentWatch(std::shared_ptr<WebSeedWatch> watch, lt::torrent_handle torrent)
      : watch_(std::move(watch)), torrent_(std::move(torrent)) {}

  // No vptr check either: it needs that type information.
  __attribute__((no_sanitize("vptr"))) std::shared_ptr<lt::peer_plugin> new_connection(
      const lt::peer_connection_handle& connection) override {
    const lt::connection_type type = connection.type();
    // Returning nullptr leaves ordinary BitTorrent peers unwatched.
    if (type != lt::connection_type::url_seed && type != lt::connection_type::http_seed) return nullptr;
    // Connections of these types are web connections (libtorrent exports no type information
    // of its connection classes, so no dynamic_cast).
    std::string url;
    // Without a native object the url stays empty, and OnClosed then only counts payload and skips
    // the wait logic.
    if (const auto native = connection.native_handle())
      url = static_cast<const lt::web_connection_base*>(native.get())->url();
    watch_->OnOpened(connection);
    return std::make_shared<ConnectionWatch>(watch_, connection, torrent_, std::move(url));
  }

 private:
  std::shared_ptr<WebSeedWatch> watch_;
  lt::torrent_handle torrent_;
};

}  // namespace

std::function<std::shared_ptr<lt::torrent_plugin>(const lt::torrent_handle&, lt::client_data_t)>
WebSeedWatch::Extension(std::shared_ptr<WebSeedWatch> watch, lt::io_context& network) {
  // Set before any plugin exists, so every later post to the network thread has a target.
  watch->network_ = &network;
  // Each download added with this extension gets its own TorrentWatch, all sharing this one watch.
  return [watch](const lt::torrent_handle& torrent, lt::client_data_t) {
    return std::make_shared<TorrentWatch>(watch, torrent);
  };
}

// Runs on the network thread only, so open_ needs no lock, unlike seeds_.
void WebSeedWatch::OnOpened(const lt::peer_connection_handle& connection) { open_.push_back(connection); }

void WebSeedWatch::RestartConnections() {
  if (network_ == nullptr) return;
  // Reading open_ and disconnecting happen on the network thread that owns the list; self keeps
  // the watch alive until the task runs.
  boost::asio::post(*network_, [self = shared_from_this()] {
    // Closing takes the connection out of the list.
    std::vector<lt::peer_connection_handle> open = self->open_;
    for (lt::peer_connection_handle& connection : open) {
      // Skips handles whose connection is already gone or closing, so nothing is disconnected
      // twice.
      if (connection.native_handle() == nullptr || connection.is_disconnecting()) continue;
      // Aborted is no failure: the seed is asked again without a wait.
      connection.disconnect(boost::asio::error::operation_aborted, lt::operation_t::bittorrent);
    }
  });
}

void WebSeedWatch::OnClosed(const lt::peer_connection_handle& connection, const lt::torrent_handle& torrent,
                            const std::string& url, std::int64_t payload, bool failed) {
  open_.erase(std::remove(open_.begin(), open_.end(), connection), open_.end());
  // closed_bytes_ is atomic because ClosedConnectionBytes reads it from other threads.
  if (payload > 0) closed_bytes_ += static_cast<std::uint64_t>(payload);
  // Without a url there is no seed to track.
  if (url.empty()) return;
  std::chrono::milliseconds wait{0};
  bool log = false;
  {
    std::lock_guard lock(mutex_);
    // operator[] creates a fresh record on the first close of a url.
    Seed& seed = seeds_[url];
    // Any data from the seed clears its failure count, so its next failure waits kFirstWait again.
    if (payload > 0) {
      seed.failures = 0;
      return;
    }
    if (!failed) return;
    if (seed.waiting) return;  // a connection made before the seed was taken out
    ++seed.failures;
    // The wait doubles per failure: failures 1, 2, 3 give 1000, 2000, 4000 ms; the 8th would be
    // 128000 and is capped at 120000. The shift is limited to 20 so it cannot overflow.
    wait = std::min<std::chrono::milliseconds>(kLongestWait, kFirstWait * (1ll << std::min(seed.failures - 1, 20)));
    seed.waiting = true;
    seed.retry_at = std::chrono::steady_clock::now() + wait;
    // Only a seed's first wait is logged, as logged is never cleared.
    log = !seed.logged;
    seed.logged = true;
  }
  if (log) {
    LOG(WARNING) << "web seed " << url << " closed the connection without data; asking it again after "
                 << wait.count() << " ms, then at growing intervals (at most "
                 << kLongestWait.count() / 1000 << " s)";
  }
  // libtorrent would connect again at once: the seed leaves the download while it waits.
  // Posted, as the connection is still being closed.
  boost::asio::post(*network_, [torrent, url] {
    // An exception, as from a handle whose download is gone, is swallowed.
    try {
      torrent.remove_url_seed(url);
    } catch (const std::exception&) {
    }
  });
}

// Takes each seed whose retry_at has passed out of waiting under the lock, then adds it back after
// the lock is released, so no libtorrent call runs while holding mutex_. failures is kept, so a
// seed that fails again waits twice as long.
void WebSeedWatch::ReAddDue(const lt::torrent_handle& torrent) {
  std::vector<std::string> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto& [url, seed] : seeds_) {
      if (!seed.waiting || now < seed.retry_at) continue;
      seed.waiting = false;
      due.push_back(url);
    }
  }
  for (const std::string& url : due) {
    try {
      torrent.add_url_seed(url);
    } catch (const std::exception&) {
    }
  }
}

// A snapshot taken under the lock, ordered by url as the map is.
std::vector<std::string> WebSeedWatch::Waiting() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> urls;
  for (const auto& [url, seed] : seeds_) {
    if (seed.waiting) urls.push_back(url);
  }
  return urls;
}

}  // namespace bt
