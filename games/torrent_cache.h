// Torrent files of the download tasks, cached below the cache folder in one folder per
// torrent URL ("torrents\<MD5 of the URL>\<file name>"), so that two URLs ending in the same
// file name never share a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace games {

// The cache file for the URL (UTF-8); "" when the URL has no file-name part.
std::wstring TorrentCachePathOf(const std::string& url);
// The cached file when the torrent there can be read, else the URL fetched into its cache
// folder over the request layer's transfer settings (trusted authorities, time-outs, size
// cap); the file's path, or "" when no readable torrent can be had.
std::wstring FetchTorrent(const std::string& url);
// The total size of the torrent's files; nullopt when it cannot be read as a torrent.
std::optional<std::uint64_t> TorrentTotalSize(const std::wstring& torrentPath);

}  // namespace games
