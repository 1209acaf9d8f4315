// The download of the client installer into the update cache folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/httpdl/downloader.h"

namespace updater {

// The limits of the installer download: the layer's, no redirects (the installer must come
// from the address the URL names), the certificate authorities of the endpoint settings
// file, and its "UpdateStallTimeoutMs" as the stall limit when it names one.
httpdl::Limits UpdateDownloadLimits(const std::filesystem::path& settings_file);

// Continues the download from its resume file in the cache folder when there is one (and it
// names this URL and a file of the cache folder), else starts it afresh; the temporary-file extension is "part". Null when there is no download.
// `cache_folder` is the update cache folder as an ANSI Windows path.
// Clears the cache folder (a host path) for the download of `url`: every entry goes except
// that download's resume file and partial file, so that an interrupted download continues.
void ClearUpdateCacheFor(const std::filesystem::path& folder, const std::string& url);

std::unique_ptr<httpdl::Downloader> StartUpdateDownload(const std::string& url, const std::string& cache_folder,
                                                        const httpdl::Limits& limits);

}  // namespace updater
