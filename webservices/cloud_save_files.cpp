/*
 * File helpers for the cloud save: a file's modification time as text, its MD5, the upload size
 * check and the check on a downloaded file's name. Each helper takes an ANSI path and widens it
 * for the platform calls, and each reports failure as an empty string or false.
 */
#include "webservices/cloud_save_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <ctime>
#include <fstream>
#include <optional>
#include <vector>

#include "foundation/md5.h"
#include "foundation/text_conversions.h"
#include "platform/win/file_system.h"
#include "platform/win/paths.h"
#include "webservices/cloud_save_transfer.h"

namespace webservices {

std::string FileLastWriteTimeText(const std::string& path) {
  const auto found = win::FindFiles(foundation::AnsiToWide(path));
  if (!found || found->empty()) return {};
  const std::time_t when = found->front().last_write;
  // struct tm counts years from 1900 and months from 0, hence the +1900 and +1. An unmatched path
  // or a failed conversion gives an empty text.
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
  // The read that reaches the end fails but still sets gcount, so the last short piece is hashed:
  // a 100000-byte file is hashed as 65536 bytes, then 34464.
  while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
    digest.Update(piece.data(), static_cast<std::size_t>(file.gcount()));
  if (file.bad()) return {};
  return digest.HexDigest();
}

bool IsUploadableSize(const std::string& path) {
  const auto information = win::GetFileInformation(foundation::AnsiToWide(path));
  // The size must be strictly below the limit; a file whose information cannot be read counts as
  // too large.
  return information && information->size < kCloudSaveSizeLimit;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    // Separators, the drive colon and control characters are rejected, as are "." and "..", so the
    // name can only denote an entry directly inside the target folder.
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace webservices
