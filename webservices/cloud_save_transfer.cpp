/*
 * Runs the cloud save's two transfers on a libcurl easy handle. PostMultipartFile builds a mime
 * form from the zip file and the text fields and returns the reply. DownloadToFile gathers the
 * body in memory and only then writes it to a temporary file that is renamed over the target. Both
 * go through SetCommonOptions, which hooks ReportProgress to a ProgressContext on the caller's
 * stack that must live until curl_easy_perform returns. HttpClient::AppendReply collects the bytes
 * into a ReplyBuffer.
 */
#include "webservices/cloud_save_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "foundation/string_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "webservices/curl_handles.h"
#include "webservices/http_client.h"

namespace webservices {
namespace {

// Frees the whole form with its parts when the owning unique_ptr goes.
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// An empty result makes both transfers fail before any handle is made.
std::optional<std::filesystem::path> HostPathOf(const std::string& ansi_path) {
  return win::ToHostPath(foundation::AnsiToWide(ansi_path));
}

enum class Direction { Upload, Download };

// State that ReportProgress keeps between its calls; limits is a reference, so the caller's
// CloudTransferLimits must outlive the transfer.
struct ProgressContext {
  ProgressContext(const TransferProgress* progress, Direction direction,
                  const CloudTransferLimits& limits)
      : progress(progress), direction(direction), limits(limits) {}

  const TransferProgress* progress;
  Direction direction;
  const CloudTransferLimits& limits;
  // Starting at -1 makes the first call count as a change, even at 0 bytes, and restart the stall
  // clock.
  curl_off_t moved = -1;  // bytes moved either way at the last change
  std::chrono::steady_clock::time_point last_change = std::chrono::steady_clock::now();
};

// A nonzero return makes libcurl abort the transfer. libcurl also calls this while nothing moves,
// which is what lets the stall check fire.
int ReportProgress(void* data, curl_off_t download_total, curl_off_t downloaded,
                   curl_off_t upload_total, curl_off_t uploaded) {
  auto* context = static_cast<ProgressContext*>(data);
  const bool upload = context->direction == Direction::Upload;
  // Only a download with a known positive size is checked: with the default limit 31457279, a
  // Content-Length of 40000000 aborts before any body is taken.
  if (!upload && download_total > 0 &&
      static_cast<std::uint64_t>(download_total) > context->limits.max_download_bytes)
    return 1;  // the announced size is too large
  const auto now = std::chrono::steady_clock::now();
  // Any change in the sum counts as movement, so waiting for the reply after an upload also runs
  // the stall clock: with 30000 ms and the sum stuck at 1024 for 30 s, the transfer ends.
  if (downloaded + uploaded != context->moved) {
    context->moved = downloaded + uploaded;
    context->last_change = now;
  } else if (now - context->last_change >= context->limits.stall_timeout) {
    return 1;  // the server stopped moving
  }
  const curl_off_t total = upload ? upload_total : download_total;
  const curl_off_t done = upload ? uploaded : downloaded;
  // For example, 512 of 2048 bytes gives 0.25; an unknown total (0 or -1) gives 0.
  const float fraction =
      total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
  // An empty callback only skips the reporting; the size and stall checks above still apply.
  if (context->progress != nullptr && *context->progress && !(*context->progress)(fraction))
    return 1;
  return 0;
}

// Settings both transfers share.
void SetCommonOptions(CURL* curl, const CloudTransferLimits& limits, ProgressContext& context) {
  // The same two protocols are allowed for the first request and for any redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  if (!limits.trusted_ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, limits.trusted_ca_file.c_str());
  // Without this libcurl never calls the transfer-info callback.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
}

// Prefers libcurl's detailed message in the error buffer and falls back to the code's generic text
// when the buffer stayed empty.
void ReportFailure(CURLcode code, const char* error) {
  std::fprintf(stderr, "curl_easy_perform() failed: %s\n",
               error[0] != '\0' ? error : curl_easy_strerror(code));
}

// Replaces the file at target with bytes, through a temporary file beside it.
bool WriteWholeFile(const std::filesystem::path& target, const std::string& bytes) {
  // The temporary lies in the target's folder, so the rename stays on one file system and replaces
  // the target in one step.
  std::string temporary = (target.parent_path() / ".download-XXXXXX").string();
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  bool written = true;
  // Loops over short writes; a write that returns 0 or fails ends the loop as a failure. Empty
  // bytes give an empty file.
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // close runs whatever happened before, and its own failure also counts.
  written = ::close(fd) == 0 && written;
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace

std::string PostMultipartFile(const std::string& url, const std::string& zip_path,
                              const FormFields& fields, const TransferProgress& progress,
                              const CloudTransferLimits& limits) {
  const std::optional<std::filesystem::path> host = HostPathOf(zip_path);
  if (!host) return {};
  EasyHandle handle(curl_easy_init());
  if (!handle) return {};
  CURL* curl = handle.get();

  // The form is bound to the handle; it is declared after it, so it is freed before the handle is
  // cleaned up.
  std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(curl));
  if (!form) return {};
  const std::string file_name = foundation::FileNameFromPath(zip_path);
  // Copies each value with its explicit length.
  auto add_text = [&](const std::string& name, const std::string& value) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    return part != nullptr && curl_mime_name(part, name.c_str()) == CURLE_OK &&
           curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
  };
  curl_mimepart* file_part = curl_mime_addpart(form.get());
  // The file part reads the zip from the host path when the form is sent; the parts go out as
  // file, filename, the caller's fields, then submit.
  if (file_part == nullptr || curl_mime_name(file_part, "file") != CURLE_OK ||
      curl_mime_filedata(file_part, host->c_str()) != CURLE_OK ||
      curl_mime_filename(file_part, file_name.c_str()) != CURLE_OK ||
      !add_text("filename", file_name))
    return {};
  for (const auto& [name, value] : fields)
    if (!add_text(name, value)) return {};
  if (!add_text("submit", "Submit")) return {};

  // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting for the
  // server before the body.
  std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, "Expect:"));
  if (!headers) return {};

  // No limit is set, so the whole reply is taken; room reserved for an announced length stops at
  // kMaxAnnouncedRoom.
  ReplyBuffer reply;
  reply.curl = curl;

  // Zeroed, so that ReportFailure can tell whether libcurl wrote a message.
  char error[CURL_ERROR_SIZE] = {};
  ProgressContext context(&progress, Direction::Upload, limits);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::AppendReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  SetCommonOptions(curl, limits, context);
  const CURLcode result = curl_easy_perform(curl);
  if (result != CURLE_OK) ReportFailure(result, error);
  // On failure the partial text is returned too, cut at its first NUL like a full reply.
  reply.text.resize(::strnlen(reply.text.c_str(), reply.text.size()));
  return std::move(reply.text);
}

bool DownloadToFile(const TransferProgress& progress, const std::string& url,
                    const std::string& target_path, const CloudTransferLimits& limits) {
  const std::optional<std::filesystem::path> target = HostPathOf(target_path);
  if (!target) return false;
  EasyHandle handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();

  // The body, refused past the limit as it arrives.
  ReplyBuffer body;
  // AppendReply refuses a chunk that would pass the limit: with 31457279, a chunk making the text
  // 31457280 bytes returns 0 and ends the transfer with a write error.
  body.limit = static_cast<std::size_t>(limits.max_download_bytes);
  body.curl = curl;
  char error[CURL_ERROR_SIZE] = {};
  ProgressContext context(&progress, Direction::Download, limits);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(limits.max_download_bytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::AppendReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  SetCommonOptions(curl, limits, context);
  const CURLcode result = curl_easy_perform(curl);
  // A failed or cancelled transfer drops the partial body and never touches the target.
  if (result != CURLE_OK) {
    ReportFailure(result, error);
    return false;
  }
  return WriteWholeFile(*target, body.text);
}

}  // namespace webservices
