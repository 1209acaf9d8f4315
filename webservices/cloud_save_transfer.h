// The cloud save's transfers: the multipart upload of a zip file and the download of a
// backup into a file. Both allow only http and https, give up on a server that stops
// answering, and report progress to a callback that can cancel them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace webservices {

// Backups of this size or larger are never uploaded (30 MiB).
inline constexpr std::uint64_t kCloudSaveSizeLimit = 31457280;

struct CloudTransferLimits {
  std::chrono::milliseconds connect_timeout{10000};
  // A transfer during which no byte moves for this long ends (also while it waits for
  // the reply).
  std::chrono::milliseconds stall_timeout{30000};
  // Whatever the speed, a transfer ends after this long.
  std::chrono::milliseconds total_timeout{std::chrono::minutes(15)};
  // The largest download accepted, checked against Content-Length and while receiving.
  std::uint64_t max_download_bytes = kCloudSaveSizeLimit - 1;
  // PEM file of the authorities trusted for https; empty keeps libcurl's own store.
  std::string trusted_ca_file;
};

// Gets the transferred fraction (0 while no total is known); returning false cancels.
using TransferProgress = std::function<bool(float fraction)>;

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Posts a multipart form to url: "file" with the zip's content (a file part named as the
// zip), "filename" with the zip's file name, the fields, and "submit" = "Submit"; with an
// empty Expect header. The reply text (cut at its first NUL); what arrived, usually
// nothing, when the transfer fails. zip_path is an ANSI Windows path.
std::string PostMultipartFile(const std::string& url, const std::string& zip_path,
                              const FormFields& fields, const TransferProgress& progress,
                              const CloudTransferLimits& limits = {});

// GETs url into memory and, when the whole body came, writes it to target_path (an ANSI
// Windows path), replacing the file there. False when the download failed, was too large
// or cancelled, or the file could not be written; nothing is written then.
bool DownloadToFile(const TransferProgress& progress, const std::string& url,
                    const std::string& target_path, const CloudTransferLimits& limits = {});

}  // namespace webservices
