/*
 * Locates, reads and downloads cached torrent files. A URL maps to a folder named by the MD5 hex
 * of its bytes, plus the URL's last path part. FetchTorrent reuses the cached file when
 * TorrentTotalSize can read it. Otherwise it downloads into the same folder and accepts the result
 * only if it reads as a torrent.
 */
#include "games/torrent_cache.h"

#include "foundation/file_helpers.h"
#include "foundation/md5.h"
#include "foundation/text_conversions.h"
#include "foundation/url_download.h"
#include "games/status_folder.h"
#include "platform/bt/torrent_file.h"
#include "webservices/transfer_settings.h"

namespace games {
namespace {

std::wstring CacheFolderOf(const std::string& url) {
  foundation::MD5 digest;
  digest.Update(url.data(), url.size());
  return CacheFolder() + L"torrents\\" + foundation::Utf8ToWide(digest.HexDigest()) + L"\\";
}

}  // namespace

std::wstring TorrentCachePathOf(const std::string& url) {
  const std::wstring wide = foundation::Utf8ToWide(url);
  const auto slash = wide.find_last_of(L"/\\");
  const std::wstring name = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
  // A URL that ends in a separator, such as .../files/, has no file name and gets no cache path.
  if (name.empty()) return {};
  return CacheFolderOf(url) + name;
}

std::optional<std::uint64_t> TorrentTotalSize(const std::wstring& torrentPath) {
  const auto host = HostPathOf(torrentPath);
  if (!host) return std::nullopt;
  const auto info = bt::OpenTorrentFile(*host);
  if (!info) return std::nullopt;
  return info->total_size;
}

std::wstring FetchTorrent(const std::string& url) {
  const std::wstring cached = TorrentCachePathOf(url);
  if (cached.empty()) return {};
  if (TorrentTotalSize(cached)) return cached;
  const std::wstring folder = CacheFolderOf(url);
  if (!foundation::CreateDirectories(folder)) return {};
  // The request layer's trust settings; time-outs and the size cap are the process-wide
  // transfer limits.
  const std::wstring name = foundation::DownloadUrlToFile(
      foundation::Utf8ToWide(url), folder, webservices::CurrentTransferSettings().trusted_ca_file);
  if (name.empty()) return {};
  // The file name comes from the download call, so it is joined to the folder here instead of
  // reusing the cached path.
  const std::wstring path = folder + name;
  return TorrentTotalSize(path) ? path : std::wstring();
}

}  // namespace games
