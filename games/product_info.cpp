#include "games/product_info.h"

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "games/picture_cache.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace games {
namespace {

bool EndsWithSeparator(const std::wstring& path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

std::wstring WithSeparator(std::wstring path) {
  if (!path.empty() && !EndsWithSeparator(path)) path += L'\\';
  return path;
}

// Splits at every ",", keeping empty parts.
std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(L',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::wstring::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::unique_lock<std::recursive_mutex> LockRecords() {
  static std::recursive_mutex records;
  return std::unique_lock<std::recursive_mutex>(records);
}

bool ProductInfo::CachePicture(PictureInfo& picture, bool refresh) {
  picture.fileName = PictureCacheName(picture.url);
  picture.filePath = foundation::GetImageCacheFolder() + picture.fileName;
  if (!refresh && foundation::FileExists(picture.filePath)) return true;
  return DownloadPicture(picture);
}

bool ProductInfo::DownloadPicture(const PictureInfo& picture) {
  if (picture.url.empty()) return false;
  const std::wstring path = foundation::GetImageCacheFolder() + PictureCacheName(picture.url);
  const auto host = win::ToHostPath(path);
  return host && DownloadUrlToHostFile(picture.url, host->string());
}

std::wstring ProductInfo::InstallFolder() const {
  std::wstring folder;
  if (installType != kInstallOwnSetup) {
    folder = foundation::ReadRegStringW(
        win::HKEY_CURRENT_USER,
        foundation::SafeSprintf(L"SOFTWARE\\TesselClient\\Games\\%s", id), L"Path");
  } else if (locationSearchType == 0) {
    const std::vector<std::wstring> parts = SplitAtCommas(searchString);
    if (parts.size() == 3) folder = foundation::ReadRegStringW(parts[0], parts[1], parts[2]);
  } else if (locationSearchType == 1) {
    folder = foundation::GetUninstallValue(searchString, foundation::kUninstallInstallLocation);
  }
  return WithSeparator(folder);
}

void ProductInfo::RefreshInstallState() {
  installpath = InstallFolder();
  if (!installpath.empty() && win::IsExistingFolder(installpath))
    status = kStatusInstalled;
  else if (status == kStatusInstalled)
    status = kStatusNotInstalled;
}

void ProductInfo::UpdateInstallState() {
  ProductInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  self.RefreshInstallState();
  const bool exists = self.status == kStatusInstalled;
  auto lock = LockRecords();
  installpath = self.installpath;
  if (exists)
    status = kStatusInstalled;
  else if (status == kStatusInstalled)
    status = kStatusNotInstalled;
}

bool ProductInfo::IsInstalled() {
  RefreshInstallState();
  return status == kStatusInstalled || status == kStatusInstalledOther ||
         status == kStatusRunning;
}

std::wstring ProductInfo::InstalledFile(const std::wstring& relative) const {
  if (installpath.empty()) return L"";
  return foundation::JoinUnderFolder(installpath, relative);
}

std::wstring ProductInfo::SetupFileIn(const std::wstring& download_folder) const {
  return foundation::JoinUnderFolder(download_folder, setupFile);
}

std::wstring ProductInfo::ProductFolderIn(const std::wstring& games_folder) const {
  const std::wstring name = foundation::Utf8ToWide(productName);
  if (!foundation::IsSafeFolderName(name)) return L"";
  return foundation::JoinUnderFolder(games_folder, name);
}

}  // namespace games
