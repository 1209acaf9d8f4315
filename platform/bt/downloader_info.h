// Progress record of one download, taken in one snapshot.
#pragma once

#include <cstdint>

namespace bt {

struct DownloaderInfo {
  int state = 0;                     // kState*
  int connected_peers = 0;
  int download_limit = 0;            // bytes/s of this download, 0 without a limit
  int connected_seeds = 0;
  std::uint32_t download_rate = 0;   // payload bytes/s
  std::uint32_t upload_rate = 0;     // payload bytes/s
  float percent = 0;                 // 0-100
  int total_pieces = 0;
  int done_pieces = 0;
  std::uint64_t progress_bytes = 0;  // wanted bytes present on disk
  std::uint64_t uploaded_bytes = 0;  // payload uploaded in this session
  std::uint64_t total_wanted = 0;
  std::uint64_t failed_bytes = 0;    // bytes that failed their piece hash
  std::uint64_t peer_bytes = 0;      // payload downloaded from BitTorrent peers in this session
  int web_seeds = 0;                 // connected HTTP sources
  std::uint64_t downloaded_bytes = 0;  // payload downloaded in this session, all sources
  std::uint64_t redundant_bytes = 0;
  int listed_peers = 0;
  int listed_seeds = 0;
};

}  // namespace bt
