/*
 * Decides whether a finished installer download may be run: the download layer must report it
 * finished, the file on disk must match the reported size, and its version resource must name the
 * offered version. DeleteDownload removes both the finished file and the partial file.
 */
#include "updater/installer_check.h"

#include <system_error>

#include "foundation/file_version.h"
#include "foundation/text_conversions.h"
#include "platform/httpdl/downloader.h"
#include "platform/win/paths.h"
#include "webservices/client_version.h"

namespace updater {

bool IsSameVersion(const std::wstring& a, const std::wstring& b) {
  // Only digits and dots with at least one digit pass, so "" and "..." are rejected before they
  // reach the version comparison.
  const auto valid = [](const std::wstring& text) {
    return text.find_first_not_of(L"0123456789.") == std::wstring::npos &&
           text.find_first_of(L"0123456789") != std::wstring::npos;
  };
  if (!valid(a) || !valid(b)) return false;
  // The versions are the same when neither compares newer than the other.
  return !webservices::IsNewerVersion(a, b) && !webservices::IsNewerVersion(b, a);
}

std::string CheckDownloadedInstaller(const FinishedDownload& download, const std::wstring& offered_version) {
  if (download.state != httpdl::kStateFinished)
    return "the download did not finish (state " + std::to_string(download.state) + ")";
  std::error_code ec;
  const auto actual = std::filesystem::file_size(download.file, ec);
  if (ec) return "the downloaded file is missing: " + download.file.string();
  if (download.size <= 0) return "the installer is empty";
  // Example: 1000 bytes on disk against a reported 1024 is refused as incomplete.
  if (static_cast<std::int64_t>(actual) != download.size)
    return "the installer is incomplete: " + std::to_string(actual) + " of " + std::to_string(download.size) + " bytes";
  const std::wstring windows_path = win::ToWindowsPath(download.file);
  const std::wstring version = foundation::GetFileVersion(windows_path);
  if (version.empty()) return "the installer carries no version resource";
  if (!IsSameVersion(version, offered_version))
    return "the installer's version " + foundation::WideToUtf8(version) + " is not the offered " +
           foundation::WideToUtf8(offered_version);
  return {};
}

bool DeleteDownload(const FinishedDownload& download) {
  std::error_code ec;
  bool gone = true;
  // Each path is removed and then checked. A path that still exists makes the result false, and an
  // empty path is skipped.
  for (const auto& path : {download.file, download.partial}) {
    if (path.empty()) continue;
    std::filesystem::remove(path, ec);
    gone &= !std::filesystem::exists(path, ec);
  }
  return gone;
}

}  // namespace updater
