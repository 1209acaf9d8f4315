// The package service: the files of a packages folder over plain HTTP (torrent files,
// pictures, and the package files that a torrent's web seed fetches). GET and HEAD, one
// byte range per request (206, or 416 with "bytes */<size>" when it lies past the end);
// paths stay inside the folder: dot segments are refused and links that lead out are not
// followed. An optional bandwidth limit paces every reply body of the service together, but
// for the paths under kVipPrefix.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace platform_sim {

class PackageService {
 public:
  // Paths under this prefix name the same files, sent without the bandwidth limit (the web
  // seed of VIP users).
  static constexpr std::string_view kVipPrefix = "/vip/";

  // The folder served; an empty one serves nothing (404).
  void SetFolder(const std::filesystem::path& folder);
  std::filesystem::path folder() const;
  // Bytes a second that all replies of the service share; 0 lifts the limit.
  void SetBytesPerSecond(std::uint64_t rate);
  std::uint64_t bytes_per_second() const;

  void Serve(const httplib::Request& request, httplib::Response& response) const;

 private:
  class Pacer;

  mutable std::mutex mutex_;
  std::filesystem::path folder_;
  std::shared_ptr<Pacer> pacer_;
};

}  // namespace platform_sim
