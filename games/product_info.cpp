/*
 * Finds where each product is installed, keeps a record's installpath and status in step with that
 * folder, and places its pictures in the image cache. InstallFolderSource picks the registry value
 * from the install type and search type. InstallFolder reads that value for one product and
 * RefreshInstallStates reads it in batches, and both hand the result to SetInstallFolder, which
 * derives the status. UpdateInstallState runs its lookups on a copy, away from the record lock
 * that LockRecords hands out.
 */
#include "games/product_info.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/safe_sprintf.h"
#include "foundation/system_helpers.h"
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
  // An empty path stays empty, so a folder that was not found keeps reading as "" rather than
  // becoming a lone separator.
  if (!path.empty() && !EndsWithSeparator(path)) path += L'\\';
  return path;
}

// "root,sub key,value name" (exactly two commas, empty parts kept) as a request.
std::optional<foundation::RegStringRequest> RequestOfTriple(const std::wstring& text) {
  const std::size_t first = text.find(L',');
  if (first == std::wstring::npos) return std::nullopt;
  const std::size_t second = text.find(L',', first + 1);
  // Example: "HKEY_LOCAL_MACHINE,SOFTWARE\App,Path" has commas at 18 and 31 and splits into three
  // parts; "a,,b" gives an empty sub key, while "a,b" and "a,b,c,d" give nothing.
  if (second == std::wstring::npos || text.find(L',', second + 1) != std::wstring::npos)
    return std::nullopt;
  return foundation::RegStringRequest{text.substr(0, first),
                                      text.substr(first + 1, second - first - 1),
                                      text.substr(second + 1)};
}

}  // namespace

std::unique_lock<std::recursive_mutex> LockRecords() {
  // A function-local static is built once, and C++11 makes that first use thread-safe; being
  // recursive, it can be taken again by a thread that already holds it, as Uninstall does before
  // calling UninstallWithSetup.
  static std::recursive_mutex records;
  return std::unique_lock<std::recursive_mutex>(records);
}

bool ProductInfo::CachePicture(PictureInfo& picture, bool refresh) {
  picture.fileName = PictureCacheName(picture.url);
  picture.filePath = foundation::GetImageCacheFolder() + picture.fileName;
  // Without refresh, an existing copy counts as success with no download; fileName and filePath
  // are set before this point either way.
  if (!refresh && foundation::FileExists(picture.filePath)) return true;
  return DownloadPicture(picture);
}

bool ProductInfo::DownloadPicture(const PictureInfo& picture) {
  if (picture.url.empty()) return false;
  // The path is derived from the url again rather than taken from picture.filePath, so a picture
  // that CachePicture never filled still lands in its cache file.
  const std::wstring path = foundation::GetImageCacheFolder() + PictureCacheName(picture.url);
  const auto host = win::ToHostPath(path);
  return host && DownloadUrlToHostFile(picture.url, host->string());
}

namespace {

// Where the registry holds the product's install folder; nothing when it says nowhere.
std::optional<foundation::RegStringRequest> InstallFolderSource(const ProductInfo& product) {
  if (product.installType != kInstallOwnSetup) {
    char digits[16];
    // Sixteen chars hold any int: the 10 digits of INT_MAX, or a sign plus 10 digits. Id 10001
    // gives the key SOFTWARE\TesselClient\Games\10001 with the value Path.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, product.id);
    std::wstring key = L"SOFTWARE\\TesselClient\\Games\\";
    key.append(digits, end);
    return foundation::RegStringRequest{L"HKEY_CURRENT_USER", std::move(key), L"Path"};
  }
  // For own-setup products, search type 0 reads the triple in searchString, type 1 reads
  // InstallLocation under the Uninstall key that searchString names, and any other type reads
  // nowhere.
  if (product.locationSearchType == 0) return RequestOfTriple(product.searchString);
  if (product.locationSearchType == 1) {
    return foundation::RegStringRequest{
        L"HKEY_LOCAL_MACHINE",
        foundation::kUninstallKeyPrefix + product.searchString, L"InstallLocation"};
  }
  return std::nullopt;
}

}  // namespace

std::wstring ProductInfo::InstallFolder() const {
  const auto source = InstallFolderSource(*this);
  if (!source) return L"";
  return WithSeparator(
      foundation::ReadRegStringW(source->root_name, source->sub_key, source->value_name));
}

void ProductInfo::SetInstallFolder(std::wstring folder) {
  installpath = WithSeparator(std::move(folder));
  // installpath is kept even when the folder is missing. Status becomes 1 whenever the folder
  // exists, whatever it was before; otherwise only a 1 falls to 0, so statuses 2, 3, 4 and 5 are
  // kept.
  if (!installpath.empty() && win::IsExistingFolder(installpath))
    status = kStatusInstalled;
  else if (status == kStatusInstalled)
    status = kStatusNotInstalled;
}

void ProductInfo::RefreshInstallState() { SetInstallFolder(InstallFolder()); }

void RefreshInstallStates(const std::vector<ProductInfo*>& products) {
  // A few hundred products a pass: the requests and what the registry makes of them cost
  // about a kilobyte each, and a whole catalogue's worth at once would leave tens of
  // megabytes of freed heap behind the records.
  constexpr std::size_t kPerPass = 512;
  std::vector<foundation::RegStringRequest> requests;
  std::vector<ProductInfo*> asking;
  // Example: 1100 products run as passes over 0 to 511, 512 to 1023 and 1024 to 1099.
  for (std::size_t first = 0; first < products.size(); first += kPerPass) {
    const std::size_t end = std::min(products.size(), first + kPerPass);
    requests.clear();
    asking.clear();
    requests.reserve(end - first);
    asking.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
      ProductInfo* product = products[i];
      if (auto source = InstallFolderSource(*product)) {
        requests.push_back(std::move(*source));
        asking.push_back(product);
      } else {
        // No source means no folder: installpath is cleared and a status of 1 becomes 0.
        product->SetInstallFolder(L"");
      }
    }
    if (requests.empty()) continue;
    // folders is read by index alongside asking, so this needs one result per request in request
    // order. requests is moved out here and cleared before the next pass refills it.
    std::vector<std::wstring> folders = foundation::ReadRegStringsW(std::move(requests));
    for (std::size_t i = 0; i < asking.size(); ++i)
      asking[i]->SetInstallFolder(std::move(folders[i]));
  }
}

void ProductInfo::UpdateInstallState() {
  ProductInfo self;
  {
    auto lock = LockRecords();
    self = *this;
  }
  self.RefreshInstallState();
  // The status is merged into the current record rather than copied from the copy, so a status
  // changed meanwhile survives unless the new lookup sets it to 1 or drops a 1 to 0.
  const bool exists = self.status == kStatusInstalled;
  auto lock = LockRecords();
  installpath = self.installpath;
  if (exists)
    status = kStatusInstalled;
  else if (status == kStatusInstalled)
    status = kStatusNotInstalled;
}

bool ProductInfo::IsRunning() const {
  if (status == kStatusRunning) return true;
  // A filled installpath spares the registry read.
  const std::wstring folder = installpath.empty() ? InstallFolder() : installpath;
  if (folder.empty()) return false;
  for (const std::wstring* program : {&gameLauncherEXE, &gameRealRunExe}) {
    const std::wstring name = foundation::FileNameOfPath(*program, true);
    // An empty program field is skipped rather than searched for among the processes.
    if (!name.empty() && foundation::FindOwnProcess(name, folder) != 0) return true;
  }
  return false;
}

bool ProductInfo::IsInstalled() {
  RefreshInstallState();
  return status == kStatusInstalled || status == kStatusInstalledOther ||
         status == kStatusRunning;
}

std::wstring ProductInfo::InstalledFile(const std::wstring& relative) const {
  // Without an install folder there is nothing to join under, so the result is "".
  if (installpath.empty()) return L"";
  return foundation::JoinUnderFolder(installpath, relative);
}

std::wstring ProductInfo::SetupFileIn(const std::wstring& download_folder) const {
  return foundation::JoinUnderFolder(download_folder, setupFile);
}

std::wstring ProductInfo::ProductFolderIn(const std::wstring& games_folder) const {
  const std::wstring name = foundation::Utf8ToWide(productName);
  // The name is checked after conversion, as the wide string that becomes the folder name.
  if (!foundation::IsSafeFolderName(name)) return L"";
  return foundation::JoinUnderFolder(games_folder, name);
}

}  // namespace games
