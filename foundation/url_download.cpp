/*
 * Downloads a URL with libcurl into a temporary file in the target folder. The file is renamed to
 * its final name only after the whole transfer succeeds, so the target never holds a partial body.
 * The file name comes from the URL's last path part and must pass IsPlainFileName. The current
 * TransferLimits set the connect, stall, total-time and size bounds. Every failure is logged with
 * a cause and returns an empty name.
 */
#include "foundation/url_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <filesystem>
#include <memory>

#include "platform/httpdl/redirect_rule.h"
#include "platform/httpdl/transfer_limits.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

constexpr long kMaxRedirects = 10;

std::wstring FileNameOfUrl(const std::wstring& url) {
  const auto last = url.find_last_of(L"/\\");
  return last == std::wstring::npos ? url : url.substr(last + 1);
}

// A name Windows would accept as one file in the folder.
bool IsPlainFileName(const std::wstring& name) {
  if (name.find_first_not_of(L". ") == std::wstring::npos) return false;  // "", ".", "..", ...
  for (const wchar_t c : name) {
    // Control characters and the listed reserved characters reject the name.
    if (c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
      return false;
  }
  return true;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Removes the temporary file unless it was moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& folder) {
    // mkostemp rewrites the trailing XXXXXX in path_ itself. Creating the file in the target
    // folder keeps the later rename within one file system.
    path_ = (folder / ".download-XXXXXX").string();
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    // mkostemp creates the file with mode 0600, so it is widened to 0644 for the saved download.
    if (fd_ >= 0) ::fchmod(fd_, 0644);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool too_large() const { return too_large_; }
  void SetLimit(std::int64_t limit) { limit_ = limit; }
  bool Write(const char* data, size_t size) {
    // The count grows before writing, so a chunk that would pass the limit is refused whole: with
    // limit 1000, written 900 and a 200-byte chunk, 1100 > 1000 sets too_large. A limit of 0 or
    // less means no cap.
    written_ += static_cast<std::int64_t>(size);
    if (limit_ > 0 && written_ > limit_) {
      too_large_ = true;
      return false;
    }
    while (size > 0) {
      // Loops because write may take only part of the chunk.
      const ssize_t n = ::write(fd_, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool MoveTo(const fs::path& target) {
    // fd_ becomes -1 so the destructor cannot close it again. A failed close or rename leaves
    // kept_ false, and the destructor then unlinks the file.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    kept_ = closed && std::rename(path_.c_str(), target.c_str()) == 0;
    return kept_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
  std::int64_t limit_ = 0;
  std::int64_t written_ = 0;
  bool too_large_ = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* file = static_cast<TemporaryFile*>(user);
  // Returning anything but size * count makes libcurl stop with a write error; too_large lets the
  // caller tell a size refusal from a disk failure.
  return file->Write(data, size * count) ? size * count : 0;
}

// Which of the bounds ended a timed-out transfer: the connection, the stall or the whole time.
// libcurl's own text tells a stall ("Operation too slow") from the total time; the clock does
// not, since both end near the same moment on a slow machine.
std::string TimeoutCause(CURL* curl, const httpdl::TransferLimits& limits, std::string_view error) {
  curl_off_t connected = 0;
  curl_off_t total = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
  curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total);
  // The libcurl times are in microseconds, so this is milliseconds; a connect time of 0 means no
  // connection was made.
  const std::int64_t elapsedMs = total / 1000;
  if (connected == 0) return "no connection within " + std::to_string(limits.connect_timeout.count()) + " ms";
  // rfind at position 0 is a starts-with test on libcurl's error text.
  if (error.rfind("Operation too slow", 0) == 0) {
    return "stalled: less than " + std::to_string(limits.stall_bytes_per_second) + " bytes/s for " +
           std::to_string((limits.stall_time.count() + 999) / 1000) + " s (after " +
           std::to_string(elapsedMs / 1000) + " s)";
  }
  return "timed out after " + std::to_string(limits.file_total_time.count()) + " ms";
}

}  // namespace

std::wstring DownloadUrlToFile(const std::wstring& url, const std::wstring& folder,
                               const std::string& trusted_ca_file) {
  const std::wstring name = FileNameOfUrl(url);
  if (!IsPlainFileName(name)) return L"";
  // The folder is joined to the name with no separator added, so it must already end with one.
  const auto target = win::ToHostPath(folder + name);
  if (!target) return L"";
  struct stat st {};
  if (::stat(target->parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return L"";

  TemporaryFile temp(target->parent_path());
  if (!temp.ok()) {
    LOG(WARNING) << "cannot create a file in " << target->parent_path().string() << " for a download";
    return L"";
  }
  const httpdl::TransferLimits limits = httpdl::CurrentTransferLimits();
  temp.SetLimit(limits.max_file_bytes);
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return L"";
  const std::string utf8_url = win::EncodeCodePage(win::kCodePageUtf8, url);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, utf8_url.c_str());
  // The first request may only use http or https; RedirectProtocols decides what redirects may
  // use.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, httpdl::RedirectProtocols(utf8_url));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // An HTTP status of 400 or more fails the transfer, so an error page is never saved as the file.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, which matters when it runs on threads other
  // than the main one.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  // A server that keeps sending just above the stall rate is ended by the total time.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, limits.file_total_time.count())));
  // Fails when less than the stall rate arrives for the stall time (whole seconds for libcurl).
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max<std::int64_t>(1, limits.stall_bytes_per_second)));
  // A zero would turn these checks off in libcurl, so each value is raised to at least 1; a 0 ms
  // stall time becomes 1 s.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::int64_t>(1, (limits.stall_time.count() + 999) / 1000)));
  // libcurl refuses early when the server announces a larger size; the write cap in TemporaryFile
  // catches bodies whose size is not announced.
  if (limits.max_file_bytes > 0)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_file_bytes));
  if (!trusted_ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, trusted_ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &temp);
  // libcurl fills this on failure; TimeoutCause reads it to tell a stall from the total time.
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    // Either bound can refuse: the write cap in TemporaryFile or libcurl's announced-size check.
    const bool too_large = temp.too_large() || result == CURLE_FILESIZE_EXCEEDED;
    const std::string refused = httpdl::RefusedRedirect(c, result, utf8_url);
    LOG(WARNING) << "download of " << utf8_url << " failed: "
                 << (too_large ? "larger than " + std::to_string(limits.max_file_bytes) + " bytes"
                     : result == CURLE_OPERATION_TIMEDOUT ? TimeoutCause(c, limits, error)
                     : !refused.empty()                    ? refused
                                                           : std::string(curl_easy_strerror(result)));
    return L"";
  }
  // If this fails, the temporary file is removed when temp goes out of scope.
  if (!temp.MoveTo(*target)) {
    LOG(WARNING) << "cannot save the download of " << utf8_url << " as " << target->string();
    return L"";
  }
  // The caller gets the bare file name, not the full path.
  return name;
}

}  // namespace foundation
