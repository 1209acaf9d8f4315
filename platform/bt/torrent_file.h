// Reading a .torrent file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace bt {

struct TorrentFileInfo {
  std::string name;
  std::uint64_t total_size = 0;
  int file_count = 0;
  int piece_count = 0;
  int piece_length = 0;
  std::string info_hash;  // SHA-1 in lower-case hex
};

// Parses a torrent file; empty when it cannot be read or is not a valid torrent.
std::optional<TorrentFileInfo> OpenTorrentFile(const std::filesystem::path& torrent);

}  // namespace bt
