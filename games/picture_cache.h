// Names and downloads of the cached pictures. A picture's cache file is named after a digest
// of its whole URL, so two URLs never share a file and no part of a URL can steer the file
// out of the cache folder.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace games {

// 64 lower-case hex digits of the URL's SHA-256, then "." and the extension of the URL's
// file name (letters and digits only, at most 8; query and fragment ignored) when it has one.
std::wstring PictureCacheName(const std::string& url);

// Fetches an http or https URL (redirects followed, to http or https only) into the host
// file at host_path: written to a temporary file beside it and renamed, so the file appears
// whole or not at all. False on any failure, a status other than 2xx included; the process-wide
// transfer limits' max_file_bytes and file_total_time bound the fetch (a log line past them).
// `total_time`, when given, bounds the whole fetch further (a picture someone waits for).
bool DownloadUrlToHostFile(const std::string& url, const std::string& host_path,
                           std::optional<std::chrono::milliseconds> total_time = std::nullopt);

}  // namespace games
