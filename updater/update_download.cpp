/*
 * Prepares the installer download. Its limits come from the endpoint settings file, the update
 * cache is emptied of everything but the current download's files, and the downloader is either
 * resumed from a resume record or started afresh. The worker calls ClearUpdateCacheFor before
 * StartUpdateDownload, so the partial file and resume record it keeps can be continued.
 */
#include "updater/update_download.h"

#include <glog/logging.h>
#include <json/json.h>

#include <fstream>
#include <system_error>

#include "foundation/text_conversions.h"
#include "platform/httpdl/resume_record.h"
#include "platform/win/paths.h"
#include "updater/update_cache.h"
#include "webservices/service_endpoints.h"

namespace updater {

httpdl::Limits UpdateDownloadLimits(const std::filesystem::path& settings_file) {
  httpdl::Limits limits;
  limits.max_redirects = 0;
  std::ifstream in(settings_file);
  Json::Value settings;
  // A missing, unreadable or non-object settings file leaves the stall timeout at the layer's
  // default. So does any value that is not a positive integer, such as 0, -5 or "500".
  if (in && Json::parseFromStream(Json::CharReaderBuilder(), in, &settings, nullptr) && settings.isObject()) {
    const Json::Value& stall = settings["UpdateStallTimeoutMs"];
    if (stall.isIntegral() && stall.asInt64() > 0)
      limits.stall_timeout = std::chrono::milliseconds(stall.asInt64());
  }
  // https is verified against the certificate authorities the settings name.
  if (const auto endpoints = webservices::LoadServiceEndpoints(settings_file))
    limits.trusted_ca_file = endpoints->trusted_ca_file;
  return limits;
}

void ClearUpdateCacheFor(const std::filesystem::path& folder, const std::string& url) {
  // These are the two names that are kept: the URL hash plus ".resume", and the URL's file name
  // plus ".part", the temporary extension StartUpdateDownload sets.
  const std::string resume = std::to_string(UrlHash(url)) + ".resume";
  const std::string partial = httpdl::FileNameOfUrl(url) + ".part";
  std::error_code ec;
  // With an error code, the iterator ends at once when the folder is missing or unreadable, so
  // nothing is removed and nothing throws.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == resume || name == partial) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
    // A failed removal is only logged, and the loop goes on with the next entry.
    if (ignored) LOG(WARNING) << "the update cache keeps " << entry.path().string() << ": " << ignored.message();
  }
}

std::unique_ptr<httpdl::Downloader> StartUpdateDownload(const std::string& url, const std::string& cache_folder,
                                                        const httpdl::Limits& limits) {
  // Both paths must convert to host paths; otherwise null is returned before anything on disk is
  // touched.
  const auto folder = win::ToHostPath(foundation::AnsiToWide(cache_folder));
  const auto resume_file = win::ToHostPath(foundation::AnsiToWide(ResumeFileName(cache_folder, url)));
  if (!folder || !resume_file) {
    LOG(ERROR) << "the update cache folder is not on a drive: " << cache_folder;
    return nullptr;
  }
  std::error_code ec;
  if (std::filesystem::exists(*resume_file, ec)) {
    // A resume file of another download (a hash collision), or one that names a file
    // outside the cache folder, is not continued.
    const auto record = httpdl::ReadResumeRecord(*resume_file);
    const std::filesystem::path expected = *folder / httpdl::FileNameOfUrl(url);
    if (record && record->url == url && record->file.lexically_normal() == expected.lexically_normal() &&
        record->temporary_extension == "part") {
      // A record that passes the checks but fails to load falls through to a fresh start rather
      // than ending the download.
      if (auto loaded = httpdl::Downloader::Load(*resume_file, limits)) {
        LOG(INFO) << "continuing the download from " << resume_file->string();
        return loaded;
      }
    }
    LOG(WARNING) << "the resume file cannot be used, starting afresh: " << resume_file->string();
  }
  httpdl::Request request;
  request.url = url;
  request.save_folder = *folder;
  request.resume_file = *resume_file;
  request.temporary_extension = "part";
  request.limits = limits;
  return httpdl::Downloader::Initialize(request);
}

}  // namespace updater
