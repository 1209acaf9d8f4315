/*
 * Supplies the updater's cache folder and names a download's resume file after a hash of its URL,
 * so the same URL always maps to the same file name.
 */
#include "updater/update_cache.h"

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/string_helpers.h"

namespace updater {

std::wstring GetUpdateCacheFolder() {
  const std::wstring folder = foundation::GetCacheFolder() + L"update_cache\\";
  // Creating an existing folder changes nothing.
  foundation::CreateDirectories(foundation::ReplaceAll(folder, L"/", L"\\"));
  return folder;
}

std::uint32_t UrlHash(const std::string& url) {
  std::uint32_t hash = 0;
  // Example: "ab" gives (0*33+97)*33+98 = 3299.
  for (const char byte : url) hash = hash * 33u + static_cast<unsigned char>(byte);
  return hash;
}

std::string ResumeFileName(const std::string& cache_folder, const std::string& url) {
  return cache_folder + std::to_string(UrlHash(url)) + ".resume";
}

}  // namespace updater
