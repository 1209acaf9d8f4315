#include "webservices/cloud_save_files.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <ctime>
#include <cwctype>
#include <fstream>
#include <optional>
#include <vector>

#include "foundation/md5.h"
#include "foundation/text_conversions.h"
#include "foundation/zip_archive.h"
#include "platform/win/code_page.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"
#include "webservices/cloud_save_transfer.h"

namespace webservices {
namespace {

constexpr unsigned long kUtf8NameFlag = 0x800;

bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
      return false;
  return true;
}

// Whether every entry of the archive lies below "<top>/"; nothing when it cannot be read
// (the unpacking then decides).
std::optional<bool> EntriesLieBelow(const std::filesystem::path& archive, const std::wstring& top) {
  unzFile unzip = unzOpen64(archive.c_str());
  if (unzip == nullptr) return std::nullopt;
  bool confined = true;
  for (int at = unzGoToFirstFile(unzip); at == UNZ_OK && confined; at = unzGoToNextFile(unzip)) {
    unz_file_info64 info{};
    std::vector<char> raw(65536, '\0');
    if (unzGetCurrentFileInfo64(unzip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      confined = false;
      break;
    }
    const std::string bytes(raw.data(), std::min<std::size_t>(info.size_filename, raw.size()));
    const std::wstring name = foundation::CStringAToW(
        bytes, (info.flag & kUtf8NameFlag) != 0 ? win::kCodePageUtf8 : win::kCodePageAnsi);
    const std::size_t separator = name.find_first_of(L"/\\");
    confined = separator != std::wstring::npos &&
               SameNameIgnoringCase(name.substr(0, separator), top);
  }
  unzClose(unzip);
  return confined;
}

}  // namespace

std::string FileLastWriteTimeText(const std::string& path) {
  const auto found = win::FindFiles(foundation::AnsiToWide(path));
  if (!found || found->empty()) return {};
  const std::time_t when = found->front().last_write;
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text.data();
}

std::string FileMd5Hex(const std::string& path) {
  const auto host = win::ToHostPath(foundation::AnsiToWide(path));
  if (!host) return {};
  std::ifstream file(*host, std::ios::binary);
  if (!file) return {};
  foundation::MD5 digest;
  std::vector<char> piece(1 << 16);
  while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
    digest.Update(piece.data(), static_cast<std::size_t>(file.gcount()));
  if (file.bad()) return {};
  return digest.HexDigest();
}

bool IsUploadableSize(const std::string& path) {
  const auto information = win::GetFileInformation(foundation::AnsiToWide(path));
  return information && information->size < kCloudSaveSizeLimit;
}

bool UnzipIntoParent(const std::string& zip_path, const std::string& folder) {
  const std::size_t last = folder.find_last_of("\\/");
  if (last == std::string::npos || last + 1 == folder.size()) return false;
  const std::wstring parent = foundation::AnsiToWide(folder.substr(0, last + 1));
  const std::wstring own_name = foundation::AnsiToWide(folder.substr(last + 1));
  const std::wstring zip = foundation::AnsiToWide(zip_path);
  const auto archive = win::ToHostPath(zip);
  if (!archive) return false;
  if (EntriesLieBelow(*archive, own_name) == false) return false;
  return foundation::UnzipToFolder(zip, parent);
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace webservices
