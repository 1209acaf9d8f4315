// The update cache folder and the name of a download's resume file in it.
#pragma once

#include <cstdint>
#include <string>

namespace updater {

// The cache folder + "update_cache\" (created when missing), with the trailing backslash.
std::wstring GetUpdateCacheFolder();

// h = h * 33 + b over the URL's bytes, from 0, with 32-bit wrap-around.
std::uint32_t UrlHash(const std::string& url);

// cache_folder + the hash in decimal + ".resume".
std::string ResumeFileName(const std::string& cache_folder, const std::string& url);

}  // namespace updater
