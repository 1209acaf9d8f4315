/*
 * Compares the bytes a running download still needs with the free space on the drive of the target
 * folder, after waiting for the download to learn its total size.
 */
#include "updater/free_space_check.h"

#include <chrono>
#include <cstdint>
#include <thread>

#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace updater {

std::string CheckFreeSpaceFor(const httpdl::Downloader& downloader, const std::wstring& folder) {
  // Polls every 20 ms until the size turns positive or the downloader leaves the downloading
  // state.
  while (downloader.GetState() == httpdl::kStateDownloading && downloader.GetFileSize() <= 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t size = downloader.GetFileSize();
  const std::int64_t still_to_come = size - downloader.GetDownloadedSize();
  // Example: a size of 100 MB with 40 MB already downloaded leaves 60 MB to check, while an
  // unknown size or a complete file passes with an empty string.
  if (size <= 0 || still_to_come <= 0) return {};
  std::uint64_t free_bytes = 0;
  if (!win::GetDiskFreeSpaceEx(folder, &free_bytes, nullptr, nullptr))
    return "the free space of " + foundation::WideToUtf8(folder) + " cannot be read";
  if (free_bytes < static_cast<std::uint64_t>(still_to_come))
    return "not enough free space in " + foundation::WideToUtf8(folder) + ": " + std::to_string(still_to_come) +
           " bytes needed, " + std::to_string(free_bytes) + " free";
  return {};
}

}  // namespace updater
