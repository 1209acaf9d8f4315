// Statistics of one transfer, kept by its downloader and handed to the info-log callback
// when the transfer is released.
#pragma once

#include <cstdint>
#include <functional>

namespace games {

struct DownloadInfoLog {
  int state = 0;                   // the engine's download state of the last snapshot
  int connectedPeers = 0;
  int limitSpeed = 0;              // the download's rate limit, bytes/s
  int connectedSeeds = 0;
  unsigned int downloadSpeed = 0;  // KB/s
  unsigned int uploadSpeed = 0;    // bytes/s
  unsigned int maxSpeed = 0;       // highest download rate seen, bytes/s
  unsigned int maxUploadSpeed = 0; // highest upload rate seen, bytes/s
  int lowSpeedTime = 0;            // snapshots below 102400 bytes/s
  int downloadSeconds = 0;         // snapshots taken while downloading
  float percent = 0;
  int totalPieces = 0;
  int donePieces = 0;
  std::uint64_t progressBytes = 0;   // as DownloadedSize reports it
  std::uint64_t uploadedBytes = 0;
  std::uint64_t totalWanted = 0;
  std::uint64_t failedBytes = 0;
  // Bytes from BitTorrent peers. Wider than the statistic needs: it takes the low 32 bits,
  // which gives the same result as a 32-bit counter.
  std::uint64_t peerBytes = 0;
  int webSeeds = 0;
  std::uint64_t downloadedBytes = 0;  // bytes downloaded in this run, all sources
  std::uint64_t redundantBytes = 0;
  int listedPeers = 0;
  int listedSeeds = 0;
};

using InfoLogCallback = std::function<int(const DownloadInfoLog&)>;

}  // namespace games
