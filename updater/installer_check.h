// The checks a downloaded client installer passes before it is started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace updater {

// What the download layer reported when the download ended.
struct FinishedDownload {
  int state = 0;                   // the downloader's state
  std::filesystem::path file;      // where the finished file is (host path)
  std::filesystem::path partial;   // the partial file while unfinished (host path)
  // The size the download layer reports: it finishes only once the length the server
  // announced has arrived.
  std::int64_t size = 0;
};

// True when both are versions of digits and dots naming the same version (missing parts
// count as 0: "1.2" is "1.2.0.0").
bool IsSameVersion(const std::wstring& a, const std::wstring& b);

// Empty when the installer arrived complete and its version resource reads the offered
// version; else why not (for the log).
std::string CheckDownloadedInstaller(const FinishedDownload& download, const std::wstring& offered_version);

// Deletes the finished and the partial file; true when neither is left.
bool DeleteDownload(const FinishedDownload& download);

}  // namespace updater
