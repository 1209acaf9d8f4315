#include "webservices/http_client.h"

#include <curl/curl.h>
#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/httpdl/transfer_limits.h"
#include "webservices/curl_handles.h"

namespace webservices {
namespace {

// Owns a ReplyBuffer's bytes.
class OwnedReply {
 public:
  OwnedReply() { Reset(); }
  ~OwnedReply() { std::free(buffer_.data); }
  OwnedReply(const OwnedReply&) = delete;
  OwnedReply& operator=(const OwnedReply&) = delete;

  // Back to one NUL byte; false when even that cannot be allocated.
  bool Reset() {
    std::free(buffer_.data);
    buffer_.data = static_cast<char*>(std::malloc(1));
    buffer_.size = 0;
    buffer_.capacity = buffer_.data != nullptr ? 1 : 0;
    if (buffer_.data == nullptr) return false;
    buffer_.data[0] = '\0';
    return true;
  }
  ReplyBuffer* buffer() { return &buffer_; }
  std::string TextUpToNul() const {
    if (buffer_.data == nullptr) return {};
    return std::string(buffer_.data, ::strnlen(buffer_.data, buffer_.size));
  }

 private:
  ReplyBuffer buffer_;
};

}  // namespace

HttpClient::HttpClient() : HttpClient(CurrentTransferSettings()) {}

HttpClient::HttpClient(const TransferSettings& settings) : settings_(settings) {}

HttpClient::~HttpClient() = default;

std::size_t HttpClient::AppendReply(char* bytes, std::size_t size, std::size_t count,
                                    void* user_data) {
  auto* reply = static_cast<ReplyBuffer*>(user_data);
  if (reply == nullptr || reply->data == nullptr) return 0;
  if (count != 0 && size > std::numeric_limits<std::size_t>::max() / count) return 0;
  const std::size_t n = size * count;
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  if (n > kMax - reply->size - 1) return 0;
  if (reply->limit != 0 && reply->size + n > reply->limit) return 0;
  const std::size_t needed = reply->size + n + 1;
  const std::size_t held = reply->capacity != 0 ? reply->capacity : reply->size + 1;
  if (needed > held) {
    const std::size_t doubled = held <= kMax / 2 ? held * 2 : kMax;
    const std::size_t capacity = std::max(needed, doubled);
    char* grown = static_cast<char*>(std::realloc(reply->data, capacity));
    if (grown == nullptr) return 0;
    reply->data = grown;
    reply->capacity = capacity;
  }
  if (n != 0) std::memcpy(reply->data + reply->size, bytes, n);
  reply->size += n;
  reply->data[reply->size] = '\0';
  return n;
}

std::string HttpClient::Post(const char* url, const char* body) {
  std::lock_guard lock(mutex_);
  OwnedReply reply;
  EasyHandle handle(curl_easy_init());
  if (!handle) return {};
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer_.data());
  curl_easy_setopt(curl, CURLOPT_URL, url != nullptr ? url : "");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::AppendReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply.buffer());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT,
                   static_cast<long>(settings_.dns_cache_timeout.count()));
  // Requests run on many threads: no signals for name-resolution time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!settings_.trusted_ca_file.empty())
    curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.trusted_ca_file.c_str());
  const httpdl::TransferLimits limits = httpdl::CurrentTransferLimits();
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                   static_cast<long>(std::max<std::int64_t>(1, limits.stall_bytes_per_second)));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(std::max<std::int64_t>(1, (limits.stall_time.count() + 999) / 1000)));
  if (limits.max_reply_bytes > 0)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_reply_bytes));

  bool complete = false;
  CURLcode result = CURLE_OK;
  for (int attempt = 0; attempt < settings_.attempts && !complete; ++attempt) {
    if (!reply.Reset()) return {};
    reply.buffer()->limit = limits.max_reply_bytes > 0 ? static_cast<std::size_t>(limits.max_reply_bytes) : 0;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply.buffer());
    result = curl_easy_perform(curl);
    complete = result == CURLE_OK;
  }
  if (!complete) {
    const bool too_large = result == CURLE_FILESIZE_EXCEEDED ||
                           (result == CURLE_WRITE_ERROR && reply.buffer()->limit != 0);
    // The address without its query, which may carry account data.
    const std::string address = url != nullptr ? std::string(url).substr(0, std::string(url).find('?')) : "";
    LOG(WARNING) << "request to " << address << " failed after " << settings_.attempts << " attempt(s): "
                 << (too_large ? "reply larger than " + std::to_string(limits.max_reply_bytes) + " bytes"
                     : error_buffer_[0] != '\0' ? std::string(error_buffer_.data())
                                                 : std::string(curl_easy_strerror(result)));
    return {};
  }
  return reply.TextUpToNul();
}

}  // namespace webservices
