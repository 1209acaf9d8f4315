/*
 * Keeps one process-wide registry that owns every downloader it creates and hands out raw pointers
 * to them. The registry is made lazily under a static mutex. Shutdown releases the downloaders
 * before the BitTorrent engine's pre-shutdown, then frees the registry, so a later Instance()
 * makes a fresh, empty one.
 */
#include "games/downloader_registry.h"

#include "games/bit_torrent_downloader.h"
#include "games/http_ftp_downloader.h"
#include "games/http_ftp_multi_downloader.h"
#include "platform/bt/engine.h"

namespace games {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<DownloaderRegistry>& RegistrySlot() {
  static std::unique_ptr<DownloaderRegistry> registry;
  return registry;
}

}  // namespace

DownloaderRegistry& DownloaderRegistry::Instance() {
  std::lock_guard lock(RegistryMutex());
  auto& slot = RegistrySlot();
  if (!slot) slot = std::make_unique<DownloaderRegistry>();
  return *slot;
}

void DownloaderRegistry::Shutdown() {
  Instance().ReleaseAll();
  bt::PreShutdown();
  std::lock_guard lock(RegistryMutex());
  RegistrySlot().reset();
}

// The downloader is built before mutex_ is taken, and the lock covers only the append. The
// returned pointer stays valid until ReleaseAll or Shutdown clears the list. An unknown kind adds
// nothing.
IDownloader* DownloaderRegistry::Create(int kind) {
  std::unique_ptr<IDownloader> downloader;
  switch (kind) {
    case kBitTorrentDownLoader: downloader = std::make_unique<BitTorrentDownLoader>(); break;
    case kHttpFtpDownloader: downloader = std::make_unique<HttpFtpDownloader>(); break;
    case kHttpFtpMultiDownloader: downloader = std::make_unique<HttpFtpMultiDownloader>(); break;
    default: return nullptr;
  }
  std::lock_guard lock(mutex_);
  downloaders_.push_back(std::move(downloader));
  return downloaders_.back().get();
}

void DownloaderRegistry::ReleaseAll() {
  std::lock_guard lock(mutex_);
  downloaders_.clear();
}

std::size_t DownloaderRegistry::Count() {
  std::lock_guard lock(mutex_);
  return downloaders_.size();
}

}  // namespace games
