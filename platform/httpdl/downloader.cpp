/*
 * Runs one HTTP(S) download per worker thread. Initialize or Load builds an Impl from a request or
 * a resume record, and StartWorker runs Run, which repeats Attempt until the file is complete, a
 * stop arrives, or failures use up the retries. Each Attempt reopens the partial file at its
 * current size and asks curl for the rest with Range and If-Range. The header, data and progress
 * callbacks share one Transfer whose flags Attempt turns into an Outcome. Sizes, speed, state and
 * the stop flag are atomics that the getters read from other threads; `control` serializes Stop,
 * Resume and Release.
 */
#include "platform/httpdl/downloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glog/logging.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/httpdl/redirect_rule.h"
#include "platform/httpdl/resume_record.h"
#include "platform/win/percent_decoding.h"

namespace httpdl {
namespace fs = std::filesystem;
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    // The unsigned char cast keeps tolower defined for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsHttpUrl(const std::string& url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// Callers fall back to "part" for an extension with a slash, backslash or NUL, or one that is "."
// or "..".
bool IsPlainExtension(const std::string& extension) {
  return !extension.empty() && extension.find_first_of("/\\") == std::string::npos &&
         extension.find('\0') == std::string::npos && extension != "." && extension != "..";
}

// Returns -1 when the file is missing or cannot be examined; Attempt clamps that to offset 0.
std::int64_t FileSize(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// The value of a "<name>: value" header line without its line break; false for other lines.
bool HeaderValue(const std::string& line, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + ":";
  if (!StartsWithNoCase(line, prefix.c_str())) return false;
  // Leading blanks after the colon and trailing blanks and CRLF are trimmed: "ETag: \"x\"\r\n"
  // gives "\"x\"". For "ETag:\r\n", last (3) < first (5), so the value is empty.
  const auto first = line.find_first_not_of(" \t", prefix.size());
  const auto last = line.find_last_not_of(" \t\r\n");
  value = first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
  return true;
}

// Parses "Content-Range: bytes <first>-<last>/<total>".
bool ParseContentRange(const std::string& line, std::int64_t& first, std::int64_t& total) {
  if (!StartsWithNoCase(line, "content-range:")) return false;
  long long a = 0, b = 0, t = 0;
  const char* value = line.c_str() + std::strlen("content-range:");
  if (std::sscanf(value, " bytes %lld-%lld/%lld", &a, &b, &t) != 3) return false;
  first = a;
  total = t;
  return true;
}

}  // namespace

std::string FileNameOfUrl(const std::string& url) {
  std::string rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  if (const auto end = rest.find_first_of("?#"); end != std::string::npos) rest.resize(end);
  const auto slash = rest.find('/');
  std::string name = slash == std::string::npos ? std::string() : rest.substr(rest.rfind('/') + 1);
  name = win::PercentDecode(name);
  // The check runs on the decoded name, so the name returned has no separator or NUL. The explicit
  // length 3 keeps the NUL in the set, which a plain C string would drop.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    return "download";
  }
  return name;
}

// Holds the state shared between the worker thread, the curl callbacks on that thread, and callers
// of the public methods. `record` is written by the worker while it runs.
struct Downloader::Impl {
  ResumeRecord record;
  fs::path resume_file;
  std::string user_agent;
  Limits limits;

  std::atomic<int> state{kStateNone};
  std::atomic<std::int64_t> total{0};
  std::atomic<std::int64_t> downloaded{0};
  std::atomic<unsigned> speed_kb{0};
  // Stop requests set this under `mutex` before notifying, so the retry wait in Run cannot miss
  // one. OnProgress polls it to abort curl.
  std::atomic<bool> stop{false};

  std::mutex control;  // Stop, Resume, Release and the worker object
  std::thread worker;
  mutable std::mutex mutex;  // error text and the stop wait
  std::condition_variable stop_requested;
  std::string error;

  // kRestart: the server's file is another version; the download starts again from zero at
  // once (not counted as a retry).
  enum class Outcome { kFinished, kStopped, kRetry, kRestart, kFailed };

  // One transfer's context for the curl callbacks.
  struct Transfer {
    Impl* impl = nullptr;
    CURL* curl = nullptr;
    int fd = -1;
    // The partial file's size when this response began. It drops to 0 when a full answer replaces
    // the file.
    std::int64_t offset = 0;
    bool first_data = true;
    bool write_failed = false;
    int write_errno = 0;
    bool range_mismatch = false;
    bool other_version = false;  // the server's file is not the partial file's version
    bool too_large = false;
    bool redirected = false;  // a redirect that is not followed
    bool stalled = false;
    std::int64_t received = 0;  // body bytes of this transfer
    // The stall window starts here and restarts after each check that passes. `window_received` is
    // `received` at that start.
    std::chrono::steady_clock::time_point window_start = std::chrono::steady_clock::now();
    std::int64_t window_received = 0;
    // Set to -1 until a Content-Range is parsed, and reset at each status line so an earlier
    // response's values do not carry over.
    std::int64_t range_first = -1;
    std::int64_t range_total = -1;
    std::string etag;
    std::string last_modified;
    // The speed sample point. `sample_bytes` holds `downloaded` at that time.
    std::chrono::steady_clock::time_point sample_time = std::chrono::steady_clock::now();
    std::int64_t sample_bytes = 0;
  };

  // Destruction stops and joins the worker but deletes nothing.
  ~Impl() { StopAndJoin(); }

  std::string ErrorText() {
    std::lock_guard lock(mutex);
    return error;
  }

  // Throws away the partial file and what the record knew of the server's file.
  void RestartFromZero(const fs::path& partial) {
    ::truncate(partial.c_str(), 0);
    // With the file empty and the total at 0, the next Attempt asks for the whole file with no
    // Range or If-Range and learns the size anew.
    record.etag.clear();
    record.last_modified.clear();
    total = 0;
    downloaded = 0;
    SaveRecord();
  }

  void SetError(const std::string& text) {
    std::lock_guard lock(mutex);
    error = text;
  }

  void SaveRecord() {
    if (resume_file.empty()) return;
    // The size is copied from the atomic at each save, so the record holds the latest known total.
    record.total_size = total;
    WriteResumeRecord(resume_file, record);
  }

  // Callers must not hold a joinable worker here, because assigning over a joinable std::thread
  // terminates the process. Resume joins first, and the factories start with none.
  void StartWorker() {
    stop = false;
    SetError({});
    state = kStateDownloading;
    worker = std::thread([this] { Run(); });
  }

  // Works whether or not a worker runs, and leaves `state` for Run or the caller to set.
  void StopAndJoin() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    stop_requested.notify_all();
    if (worker.joinable()) worker.join();
  }

  void Run() {
    // Only kRetry uses up a retry; kRestart loops without one. With retries 3, the fourth kRetry
    // finds retries_left at 0 and ends in kStateError, so the download makes four attempts in all.
    int retries_left = limits.retries;
    for (;;) {
      const Outcome outcome = Attempt();
      speed_kb = 0;
      if (outcome == Outcome::kFinished) {
        Finish();
        return;
      }
      // Checking `stop` as well turns a stop that lands during a failing attempt into
      // kStateStopped instead of a retry or an error.
      if (outcome == Outcome::kStopped || stop) {
        state = kStateStopped;
        return;
      }
      if (outcome == Outcome::kRestart) {
        LOG(INFO) << "HTTP download of " << record.url << ": " << ErrorText();
        continue;
      }
      if (outcome == Outcome::kFailed || retries_left-- <= 0) {
        LOG(WARNING) << "HTTP download of " << record.url << " failed: " << ErrorText();
        state = kStateError;
        return;
      }
      LOG(INFO) << "HTTP download of " << record.url << " broke off (" << ErrorText()
                << "), trying again";
      std::unique_lock lock(mutex);
      // wait_for with the predicate returns true as soon as a stop is requested during the pause,
      // so the pause ends early.
      if (stop_requested.wait_for(lock, limits.retry_pause, [this] { return stop.load(); })) {
        state = kStateStopped;
        return;
      }
    }
  }

  void Finish() {
    std::error_code ec;
    // On failure the partial file stays in place. When its size is known, a later Resume finds
    // offset equal to total and calls Finish again.
    fs::rename(record.PartialFile(), record.file, ec);
    if (ec) {
      SetError("cannot rename the finished file: " + ec.message());
      state = kStateError;
      return;
    }
    const std::int64_t size = FileSize(record.file);
    total = size;
    downloaded = size;
    SaveRecord();
    state = kStateFinished;
  }

  Outcome Attempt() {
    const fs::path partial = record.PartialFile();
    // The offset is the partial file's size. With total 1000, a file of 1000 finishes without a
    // request, and a file of 1200 restarts from 0.
    std::int64_t offset = std::max<std::int64_t>(0, FileSize(partial));
    if (total > 0 && offset == total) return Outcome::kFinished;
    if (total > 0 && offset > total) offset = 0;
    std::error_code ec;
    fs::create_directories(partial.parent_path(), ec);
    Transfer transfer;
    transfer.impl = this;
    // There is no O_TRUNC, so existing data survives. The ftruncate cuts the file to `offset`
    // (needed when the offset was reset to 0), and lseek puts writes at the end.
    transfer.fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (transfer.fd < 0) {
      SetError("cannot open " + partial.string() + ": " + std::strerror(errno));
      return Outcome::kFailed;
    }
    if (::ftruncate(transfer.fd, offset) != 0 || ::lseek(transfer.fd, offset, SEEK_SET) < 0) {
      SetError(std::string("cannot prepare the partial file: ") + std::strerror(errno));
      ::close(transfer.fd);
      return Outcome::kFailed;
    }
    transfer.offset = offset;
    transfer.sample_bytes = offset;
    downloaded = offset;

    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
      ::close(transfer.fd);
      SetError("cannot create a transfer");
      return Outcome::kFailed;
    }
    transfer.curl = curl;
    curl_easy_setopt(curl, CURLOPT_URL, record.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(record.url));
    // With following off, a 3xx answer is not pursued; StartBody or the status check after the
    // transfer turns it into a failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, limits.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(std::max(limits.max_redirects, 0)));
    // Without NOSIGNAL, curl may use signals for name-resolution timeouts, which does not fit a
    // multithreaded program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // FAILONERROR makes curl end with an error on status 400 and above instead of passing the
    // error page to OnData and into the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    if (limits.speed_limit > 0)
      curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(limits.speed_limit));
    if (!user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
    if (!limits.trusted_ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, limits.trusted_ca_file.c_str());
    // curl's own cap judges the announced length, which for a ranged answer is only the remainder.
    // StartBody and OnData also check the whole-file size.
    if (limits.max_size > 0)
      curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_size));
    // A server that ignores the Range header, or whose file is no longer the version the
    // If-Range validator names, answers 200 with the whole file, which replaces the partial one.
    const std::string range = std::to_string(offset) + "-";
    struct curl_slist* headers = nullptr;
    // At offset 0 a plain GET is sent. If-Range is added only when a validator is known, because
    // without one the server cannot tell whether the version matches.
    if (offset > 0) {
      curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
      if (const std::string validator = record.Validator(); !validator.empty()) {
        headers = curl_slist_append(headers, ("If-Range: " + validator).c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      }
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    // Each callback gets `transfer`, which lives on this stack frame until after
    // curl_easy_cleanup.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress must be switched on for curl to call the XFERINFOFUNCTION.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // This is read before cleanup because it queries the handle.
    const std::string refused_redirect = RefusedRedirect(curl, result, record.url);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    // A failing close counts as a write failure unless one was already recorded, which keeps the
    // first errno.
    if (::close(transfer.fd) != 0 && !transfer.write_failed) {
      transfer.write_failed = true;
      transfer.write_errno = errno;
    }

    if (transfer.write_failed) {
      SetError(std::string("cannot write the file: ") + std::strerror(transfer.write_errno));
      return Outcome::kFailed;
    }
    // With following off, a 3xx response without a body never reaches StartBody, so its status is
    // checked here as well.
    if (transfer.redirected || (limits.max_redirects <= 0 && status >= 300 && status < 400)) {
      // The file comes from the address asked for or not at all.
      ::truncate(partial.c_str(), 0);
      SetError("the server redirects (HTTP status " + std::to_string(status) + "), which is not followed");
      return Outcome::kFailed;
    }
    if (!refused_redirect.empty()) {
      ::truncate(partial.c_str(), 0);
      SetError(refused_redirect);
      return Outcome::kFailed;
    }
    if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED) {
      SetError("the file is larger than " + std::to_string(limits.max_size) + " bytes");
      return Outcome::kFailed;
    }
    // RestartFromZero empties the file and validators, and Run starts again at once without using
    // up a retry.
    if (transfer.other_version) {
      RestartFromZero(partial);
      SetError("the file changed on the server; starting again");
      return Outcome::kRestart;
    }
    // Ending cleanly but short resumes from the file's end. With total 1000 and 600 downloaded,
    // the next Attempt sends Range "600-".
    if (result == CURLE_OK) {
      if (total > 0 && downloaded != total) {
        SetError("the transfer ended early");
        return Outcome::kRetry;
      }
      // When no size was announced, whatever arrived is taken as the whole file.
      if (total == 0) total = downloaded.load();
      return Outcome::kFinished;
    }
    if (transfer.stalled) {
      // These are the bytes of the last window. With a 30000 ms stall time and 200 bytes, the text
      // is "only 200 bytes in 30000 ms".
      const std::int64_t moved = transfer.received - transfer.window_received;
      SetError(moved == 0 ? "no data for " + std::to_string(limits.stall_timeout.count()) + " ms"
                          : "only " + std::to_string(moved) + " bytes in " +
                                std::to_string(limits.stall_timeout.count()) + " ms");
      return Outcome::kRetry;
    }
    // A stop makes OnProgress abort curl, so it surfaces here as an error result and is told apart
    // by the flag.
    if (stop) return Outcome::kStopped;
    if (transfer.range_mismatch) {
      // The server sent another part than asked for: start again from the beginning.
      ::truncate(partial.c_str(), 0);
      SetError("the server answered another range");
      return Outcome::kRetry;
    }
    // A 416 for a ranged request discards the partial file; the retry then asks for the whole
    // file.
    if (status == 416 && offset > 0) {
      ::truncate(partial.c_str(), 0);
      SetError("the server refused the range");
      return Outcome::kRetry;
    }
    if (status >= 400) {
      SetError("HTTP status " + std::to_string(status));
      // A 5xx status is retried, while any other status of 400 and above fails at once.
      return status >= 500 ? Outcome::kRetry : Outcome::kFailed;
    }
    // Any remaining curl error, such as a reset connection, is retried.
    SetError(curl_easy_strerror(result));
    return Outcome::kRetry;
  }

  // curl calls this for every header line of every response, including those before a redirect. A
  // status line starts a new response, so the values from earlier responses are cleared.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    if (StartsWithNoCase(line, "http/")) {
      transfer.range_first = -1;
      transfer.range_total = -1;
    }
    if (StartsWithNoCase(line, "http/")) {
      transfer.etag.clear();
      transfer.last_modified.clear();
    }
    // These helpers change their outputs only when the line matches, so one call per header name
    // is enough.
    ParseContentRange(line, transfer.range_first, transfer.range_total);
    HeaderValue(line, "etag", transfer.etag);
    HeaderValue(line, "last-modified", transfer.last_modified);
    // Returning the full length tells curl to go on.
    return size * count;
  }

  // Returning less than `bytes` makes curl abort the transfer; the Transfer flags tell Attempt
  // why.
  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    Impl& impl = *transfer.impl;
    const size_t bytes = size * count;
    if (transfer.first_data) {
      transfer.first_data = false;
      // The response is checked by StartBody before any of its bytes reach the file.
      if (!transfer.impl->StartBody(transfer)) return 0;
    }
    size_t written = 0;
    while (written < bytes) {
      const ssize_t n = ::write(transfer.fd, data + written, bytes - written);
      // EINTR is retried, and a write of 0 bytes is treated as a full disk.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        transfer.write_failed = true;
        transfer.write_errno = n < 0 ? errno : ENOSPC;
        return 0;
      }
      written += static_cast<size_t>(n);
    }
    impl.downloaded += static_cast<std::int64_t>(bytes);
    transfer.received += static_cast<std::int64_t>(bytes);
    // `downloaded` includes the resumed offset, so the cap applies to the whole file. With offset
    // 900 and a cap of 1000, a 200-byte chunk reaches 1100 and ends the transfer.
    if (impl.limits.max_size > 0 && impl.downloaded > impl.limits.max_size) {
      transfer.too_large = true;
      return 0;
    }
    return bytes;
  }

  // The first body bytes of a response: a full answer replaces the partial file; a partial
  // one must start where the file ends and belong to the same version of the file (its
  // total size and ETag those recorded).
  bool StartBody(Transfer& transfer) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // A redirect body reaches here only when curl is not following it; nothing of it is written.
    if (status >= 300 && status < 400) {
      transfer.redirected = true;
      return false;
    }
    // A Content-Range marks the answer as partial even when the status is not 206.
    if (status == 206 || transfer.range_first >= 0) {
      // Example: after asking for "600-", a "bytes 0-999/1000" answer sets range_mismatch, and
      // Attempt empties the file and retries.
      if (transfer.range_first != transfer.offset) {
        transfer.range_mismatch = true;
        return false;
      }
      const std::int64_t recorded = total;
      // A side that is unknown never counts. A recorded 1000 against "…/1200", or two different
      // non-empty ETags, means another version.
      if ((recorded > 0 && transfer.range_total > 0 && transfer.range_total != recorded) ||
          (!record.etag.empty() && !transfer.etag.empty() && transfer.etag != record.etag)) {
        transfer.other_version = true;
        return false;
      }
      if (transfer.range_total > 0) total = transfer.range_total;
      if (!transfer.etag.empty()) record.etag = transfer.etag;
      if (!transfer.last_modified.empty()) record.last_modified = transfer.last_modified;
    } else {
      // A full answer replaces both validators, even with empty ones, so they always describe the
      // data now written.
      record.etag = transfer.etag;
      record.last_modified = transfer.last_modified;
      curl_off_t length = -1;
      curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      // A missing or zero Content-Length leaves the size unknown (0).
      total = length > 0 ? static_cast<std::int64_t>(length) : 0;
      // A full answer to a ranged request means the server ignored Range or If-Range did not
      // match, so the file is written again from byte 0.
      if (transfer.offset > 0) {
        if (::ftruncate(transfer.fd, 0) != 0 || ::lseek(transfer.fd, 0, SEEK_SET) < 0) {
          transfer.write_failed = true;
          transfer.write_errno = errno;
          return false;
        }
        transfer.offset = 0;
        downloaded = 0;
      }
    }
    // The announced total is checked before anything is written.
    if (limits.max_size > 0 && total > limits.max_size) {
      transfer.too_large = true;
      return false;
    }
    // Saving before the first write lets a later run pair the partial data with these validators.
    SaveRecord();
    return true;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    Impl& impl = *transfer.impl;
    // A nonzero return aborts the transfer, and Attempt maps the stop flag to kStopped.
    if (impl.stop) return 1;
    const auto now = std::chrono::steady_clock::now();
    // A transfer that receives less than the stall rate over the stall time ends
    // (connection, headers or body).
    if (now - transfer.window_start >= impl.limits.stall_timeout) {
      // Example: 1000 B/s over 30000 ms needs 30000 bytes per window. The floor of 1 still demands
      // one byte when the rate is 0.
      const std::int64_t needed = std::max<std::int64_t>(
          1, impl.limits.stall_bytes_per_second * impl.limits.stall_timeout.count() / 1000);
      if (transfer.received - transfer.window_received < needed) {
        transfer.stalled = true;
        return 1;
      }
      transfer.window_start = now;
      transfer.window_received = transfer.received;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.sample_time);
    if (elapsed.count() >= 1000) {
      const std::int64_t bytes = impl.downloaded - transfer.sample_bytes;
      // Example: 2,048,000 bytes over 1000 ms gives 2000 KB/s. The clamp at 0 covers `downloaded`
      // falling to 0 when a full answer replaces the file.
      impl.speed_kb = static_cast<unsigned>(std::max<std::int64_t>(0, bytes) * 1000 / elapsed.count() / 1024);
      transfer.sample_time = now;
      transfer.sample_bytes = impl.downloaded;
    }
    return 0;
  }
};

Downloader::Downloader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Downloader::~Downloader() = default;

// A URL with CR or LF is refused because the line-based resume file could not store it.
std::unique_ptr<Downloader> Downloader::Initialize(const Request& request) {
  if (!IsHttpUrl(request.url) || request.save_folder.empty()) return nullptr;
  if (request.url.find_first_of("\r\n") != std::string::npos) return nullptr;
  auto impl = std::make_unique<Impl>();
  std::error_code ec;
  const fs::path folder = fs::absolute(request.save_folder, ec);
  impl->record.url = request.url;
  impl->record.file = folder / FileNameOfUrl(request.url);
  impl->record.temporary_extension =
      IsPlainExtension(request.temporary_extension) ? request.temporary_extension : "part";
  impl->resume_file = request.resume_file;
  impl->user_agent = request.user_agent;
  impl->limits = request.limits;
  // The record is saved before the worker starts, so a resume file exists from the start.
  impl->SaveRecord();
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<Downloader> downloader(new Downloader(std::move(impl)));
  downloader->impl_->StartWorker();
  return downloader;
}

std::unique_ptr<Downloader> Downloader::Load(const fs::path& resume_file, const Limits& limits) {
  auto record = ReadResumeRecord(resume_file);
  if (!record || !IsHttpUrl(record->url)) return nullptr;
  if (!IsPlainExtension(record->temporary_extension)) record->temporary_extension = "part";
  auto impl = std::make_unique<Impl>();
  impl->record = *record;
  impl->resume_file = resume_file;
  impl->limits = limits;
  impl->total = record->total_size;
  std::unique_ptr<Downloader> downloader(new Downloader(std::move(impl)));
  Impl& loaded = *downloader->impl_;
  std::error_code ec;
  // A final file with no partial file means the download finished earlier, and no worker starts.
  // Otherwise the worker continues from the partial file, or from zero when there is none.
  if (fs::exists(loaded.record.file, ec) && !fs::exists(loaded.record.PartialFile(), ec)) {
    // Finished in an earlier run.
    loaded.total = FileSize(loaded.record.file);
    loaded.downloaded = loaded.total.load();
    loaded.state = kStateFinished;
  } else {
    loaded.StartWorker();
  }
  return downloader;
}

int Downloader::GetState() const { return impl_->state; }

float Downloader::GetPercentDone() const {
  if (impl_->state == kStateFinished) return 100.0f;
  const std::int64_t total = impl_->total;
  if (total <= 0) return 0.0f;
  // Example: 250 of 1000 bytes gives 25.0.
  return static_cast<float>(static_cast<double>(impl_->downloaded) * 100.0 / static_cast<double>(total));
}

std::int64_t Downloader::GetFileSize() const { return impl_->total; }
std::int64_t Downloader::GetDownloadedSize() const { return impl_->downloaded; }
unsigned Downloader::GetSpeed() const { return impl_->speed_kb; }
fs::path Downloader::FilePath() const { return impl_->record.file; }
std::string Downloader::Url() const { return impl_->record.url; }

std::string Downloader::ErrorText() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

// Any negative `wait_ms` joins the worker, and any other value returns at once. The state then
// stays kStateStopping until Run sets its final state.
void Downloader::Stop(int wait_ms) {
  std::lock_guard control(impl_->control);
  int expected = kStateDownloading;
  // The compare-exchange acts only from kStateDownloading, so a worker that has just stopped,
  // failed or finished is left alone.
  if (!impl_->state.compare_exchange_strong(expected, kStateStopping)) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->stop_requested.notify_all();
  if (wait_ms < 0 && impl_->worker.joinable()) impl_->worker.join();
}

bool Downloader::Resume() {
  std::lock_guard control(impl_->control);
  const int state = impl_->state;
  if (state != kStateStopping && state != kStateStopped && state != kStateError) return false;
  // Joining first lets StartWorker assign a new thread. A worker asked to stop may have finished
  // its transfer anyway, which the next check catches.
  if (impl_->worker.joinable()) impl_->worker.join();
  if (impl_->state == kStateFinished) return true;
  impl_->StartWorker();
  return true;
}

bool Downloader::Release(int mode) {
  std::lock_guard control(impl_->control);
  // Stops in any state, whatever the current state is; the files are removed only after the worker
  // has been joined.
  impl_->StopAndJoin();
  std::error_code ec;
  if (mode == kReleaseDeleteData || mode == kReleaseDeleteAll) {
    fs::remove(impl_->record.PartialFile(), ec);
    fs::remove(impl_->record.file, ec);
  }
  if (mode == kReleaseDeleteAll && !impl_->resume_file.empty()) fs::remove(impl_->resume_file, ec);
  impl_->state = kStateNone;
  return true;
}

}  // namespace httpdl
