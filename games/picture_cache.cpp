/*
 * Names each picture's cache file after a SHA-256 of its URL plus a checked extension, and fetches
 * a URL with libcurl into a unique temporary file beside the target. The write callback counts
 * bytes against the size limit and aborts the transfer past it. After the transfer, bound-related
 * failures are logged, the file is flushed and closed, and only a fetch that succeeded with a
 * complete write is renamed onto the target; otherwise the temporary file is unlinked.
 */
#include "games/picture_cache.h"

#include <cryptopp/hex.h>
#include <cryptopp/sha.h>
#include <glog/logging.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/httpdl/redirect_rule.h"
#include "platform/httpdl/transfer_limits.h"
#include "webservices/curl_global.h"
#include "webservices/transfer_settings.h"

namespace games {
namespace {

std::string Sha256Hex(const std::string& text) {
  CryptoPP::SHA256 hash;
  std::string digest(CryptoPP::SHA256::DIGESTSIZE, '\0');
  hash.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                       reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char c : digest) {
    // Each byte gives two digits, high nibble first: 0x3a gives "3a", so the 32-byte digest gives
    // 64 digits.
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 0xF]);
  }
  return hex;
}

// The extension of the URL's last path segment, letters and digits only; "" otherwise.
std::string UrlExtension(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) path.erase(0, slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  const std::string extension = path.substr(dot + 1);
  // A name ending in "." gives an empty extension, and more than 8 characters are refused, both
  // returning "".
  if (extension.empty() || extension.size() > 8) return "";
  for (unsigned char c : extension)
    if (!std::isalnum(c)) return "";
  return extension;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The temporary file and how much may go into it.
struct Sink {
  std::FILE* file = nullptr;
  std::int64_t limit = 0;  // 0: no limit
  std::int64_t written = 0;
  bool too_large = false;
};

std::size_t WriteToFile(char* bytes, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t total = size * count;
  // written counts every byte offered, the chunk that crosses the limit included, although that
  // chunk is not written.
  sink->written += static_cast<std::int64_t>(total);
  if (sink->limit > 0 && sink->written > sink->limit) {
    sink->too_large = true;
    // Returning fewer bytes than offered makes libcurl end the transfer with a write error; a
    // short fwrite on a disk error does the same.
    return 0;
  }
  return std::fwrite(bytes, 1, total, sink->file);
}

}  // namespace

std::wstring PictureCacheName(const std::string& url) {
  std::string name = Sha256Hex(url);
  const std::string extension = UrlExtension(url);
  if (!extension.empty()) name += "." + extension;
  return std::wstring(name.begin(), name.end());  // ASCII only
}

bool DownloadUrlToHostFile(const std::string& url, const std::string& host_path,
                           std::optional<std::chrono::milliseconds> total_time) {
  if (url.empty() || !webservices::InitializeCurl()) return false;
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return false;
  // mkostemp replaces the six X's with a unique suffix and creates the file, so two downloads to
  // the same host_path never share a temporary file; O_CLOEXEC keeps the descriptor out of child
  // processes.
  std::string temporary = host_path + ".partXXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "wb"));
  // No FILE owns the descriptor yet, so it is closed and the file removed here.
  if (!file) {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    return false;
  }
  CURL* curl = handle.get();
  httpdl::TransferLimits limits = httpdl::CurrentTransferLimits();
  // total_time can only shorten the bound; a value above the process-wide one is ignored.
  if (total_time && *total_time < limits.file_total_time) limits.file_total_time = *total_time;
  // The same max_file_bytes also goes to CURLOPT_MAXFILESIZE_LARGE, which refuses an announced
  // size early, while the sink catches bodies whose size is not announced.
  Sink sink{file.get(), limits.max_file_bytes};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, httpdl::RedirectProtocols(url));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  // Clamped to at least 1 ms because 0 means no timeout to libcurl.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, limits.file_total_time.count())));
  if (limits.max_file_bytes > 0)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_file_bytes));
  // Keeps libcurl from using signals for its timeouts, which matters when several threads
  // download.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const std::string trusted_ca_file = webservices::CurrentTransferSettings().trusted_ca_file;
  if (!trusted_ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, trusted_ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  const CURLcode result = curl_easy_perform(curl);
  const bool fetched = result == CURLE_OK;
  // Past a bound the picture is given up with a log line (other failures are common: no picture).
  if (sink.too_large || result == CURLE_FILESIZE_EXCEEDED) {
    LOG(WARNING) << "picture " << url << " not cached: larger than " << limits.max_file_bytes << " bytes";
  } else if (result == CURLE_OPERATION_TIMEDOUT) {
    LOG(WARNING) << "picture " << url << " not cached: timed out after " << limits.file_total_time.count() << " ms";
  } else if (const std::string refused = httpdl::RefusedRedirect(curl, result, url); !refused.empty()) {
    LOG(WARNING) << "picture " << url << " not cached: " << refused;
  }
  // Flushing first surfaces a buffered write error before the close, whose own result is not
  // checked.
  const bool written = std::fflush(file.get()) == 0;
  file.reset();
  std::error_code error;
  // On failure rename leaves the temporary file, which the check below then unlinks; an existing
  // file at host_path is replaced.
  if (fetched && written) std::filesystem::rename(temporary, host_path, error);
  if (!fetched || !written || error) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace games
