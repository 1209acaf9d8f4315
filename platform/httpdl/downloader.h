// HTTP(S) file downloads over libcurl: one worker thread per download, continuing a partial
// file with Range requests, and a resume file that lets a later run continue the download.
//
// The data goes to "<file>.<temporary extension>" and is renamed to the file when complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/httpdl/transfer_limits.h"

namespace httpdl {

inline constexpr int kStateNone = 0;
inline constexpr int kStateDownloading = 1;
inline constexpr int kStateStopping = 2;  // asked to stop, the transfer is winding down
inline constexpr int kStateStopped = 3;
inline constexpr int kStateError = 4;
inline constexpr int kStateFinished = 5;

// Release modes.
inline constexpr int kReleaseKeep = 0;          // keep the data and the resume file
inline constexpr int kReleaseDeleteData = 1;    // delete the file (finished or partial)
inline constexpr int kReleaseDeleteAll = 2;     // and the resume file

// The time-outs and the size cap start from the process-wide transfer limits.
struct Limits {
  int retries = 3;  // further attempts after a transfer broke off
  std::chrono::milliseconds connect_timeout = CurrentTransferLimits().connect_timeout;
  // A transfer that receives fewer than `stall_bytes_per_second` per second over this long
  // fails (and is retried).
  std::chrono::milliseconds stall_timeout = CurrentTransferLimits().stall_time;
  std::int64_t stall_bytes_per_second = CurrentTransferLimits().stall_bytes_per_second;
  // A file larger than this fails without a retry.
  std::int64_t max_size = CurrentTransferLimits().max_download_bytes;
  std::chrono::milliseconds retry_pause{1000};
  std::int64_t speed_limit = -1;  // bytes per second, -1 for none
  int max_redirects = 5;          // 0: a redirect is not followed, and the download fails
  std::string trusted_ca_file;    // PEM certificates to trust for https; empty: the system's
};

struct Request {
  std::string url;                       // http or https
  std::filesystem::path save_folder;     // the file is named after the URL's last element
  std::filesystem::path resume_file;     // empty: no resume file
  std::string temporary_extension = "part";
  std::string user_agent;
  Limits limits;
};

// The file name a URL is saved under: its last path element without query or fragment,
// percent-decoded; "download" when that is empty or not a plain name.
std::string FileNameOfUrl(const std::string& url);

class Downloader {
 public:
  // Starts downloading; null when the URL is not http/https or the save folder is empty.
  static std::unique_ptr<Downloader> Initialize(const Request& request);
  // Continues the download a resume file describes; null when it cannot be read.
  static std::unique_ptr<Downloader> Load(const std::filesystem::path& resume_file,
                                          const Limits& limits = {});

  // Stops the transfer and keeps the data.
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  int GetState() const;
  float GetPercentDone() const;
  std::int64_t GetFileSize() const;        // 0 while unknown
  std::int64_t GetDownloadedSize() const;
  unsigned GetSpeed() const;               // KB/s over the last second or so
  std::filesystem::path FilePath() const;  // the finished file
  std::string Url() const;
  std::string ErrorText() const;

  // Stops the transfer; `wait_ms` -1 waits until it has stopped, 0 returns at once.
  void Stop(int wait_ms);
  // Continues a stopped or failed download from its partial file; false in other states.
  bool Resume();
  // Stops the transfer and deletes what `mode` says.
  bool Release(int mode);

 private:
  struct Impl;
  explicit Downloader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace httpdl
