// The process's downloaders: created here, owned here until the program shuts down.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "games/downloader.h"

namespace games {

class DownloaderRegistry {
 public:
  // The registry, created on first use.
  static DownloaderRegistry& Instance();
  // Releases every downloader, then the BitTorrent engine's pre-shutdown; frees the registry.
  static void Shutdown();

  // A new downloader of that kind (DownloaderKind), kept in the list; null for other kinds.
  IDownloader* Create(int kind);
  // Destroys every downloader (each releases its open transfer keeping the data).
  void ReleaseAll();
  std::size_t Count();

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<IDownloader>> downloaders_;
};

}  // namespace games
