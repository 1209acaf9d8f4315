/*
 * Parses a .torrent file through libtorrent and copies its name, sizes, counts and info hash into
 * a plain TorrentFileInfo.
 */
#include "platform/bt/torrent_file.h"

#include <sstream>

#include <libtorrent/torrent_info.hpp>

namespace bt {

std::optional<TorrentFileInfo> OpenTorrentFile(const std::filesystem::path& torrent) {
  lt::error_code ec;
  auto info = std::make_shared<lt::torrent_info>(torrent.string(), ec);
  // The error_code constructor reports a read or parse failure instead of throwing; either that or
  // an invalid result gives nullopt.
  if (ec || !info->is_valid()) return std::nullopt;
  TorrentFileInfo result;
  result.name = info->name();
  result.total_size = static_cast<std::uint64_t>(info->total_size());
  result.file_count = info->num_files();
  result.piece_count = info->num_pieces();
  result.piece_length = info->piece_length();
  std::ostringstream hex;
  hex << info->info_hashes().get_best();
  result.info_hash = hex.str();
  return result;
}

}  // namespace bt
