#include "webservices/http_client.h"

#include <curl/curl.h>
#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/httpdl/transfer_limits.h"
#include "webservices/curl_handles.h"

namespace webservices {
namespace {

// The reply of Post, received straight into the text it returns: room for the whole reply
// is made once when its length is announced (never more than the reply limit), so that a
// large reply is neither copied nor left behind in the freed blocks of a growing buffer.
// Room made for a reply of announced length when no limit is set.
constexpr std::size_t kMaxAnnouncedRoom = std::size_t{64} << 20;

}  // namespace

HttpClient::HttpClient() : HttpClient(CurrentTransferSettings()) {}

HttpClient::HttpClient(const TransferSettings& settings) : settings_(settings) {}

HttpClient::~HttpClient() = default;

std::size_t HttpClient::AppendReply(char* bytes, std::size_t size, std::size_t count,
                                    void* user_data) {
  auto* reply = static_cast<ReplyBuffer*>(user_data);
  if (reply == nullptr) return 0;
  if (count != 0 && size > std::numeric_limits<std::size_t>::max() / count) return 0;
  const std::size_t n = size * count;
  if (reply->limit != 0 && (n > reply->limit || reply->text.size() > reply->limit - n)) return 0;
  try {
    if (!reply->sized && reply->curl != nullptr) {
      reply->sized = true;
      curl_off_t announced = -1;
      if (curl_easy_getinfo(reply->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
          announced > 0) {
        const std::size_t bound = reply->limit != 0 ? reply->limit : kMaxAnnouncedRoom;
        reply->text.reserve(static_cast<std::size_t>(std::min<curl_off_t>(announced, static_cast<curl_off_t>(bound))));
      }
    }
    reply->text.append(bytes, n);
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  return n;
}

std::string HttpClient::Post(const char* url, const char* body) {
  std::lock_guard lock(mutex_);
  EasyHandle handle(curl_easy_init());
  if (!handle) return {};
  CURL* curl = handle.get();
  ReplyBuffer reply;
  reply.curl = curl;
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer_.data());
  curl_easy_setopt(curl, CURLOPT_URL, url != nullptr ? url : "");
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::AppendReply);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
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
    reply.Reset();
    reply.limit = limits.max_reply_bytes > 0 ? static_cast<std::size_t>(limits.max_reply_bytes) : 0;
    result = curl_easy_perform(curl);
    complete = result == CURLE_OK;
  }
  if (!complete) {
    const bool too_large = result == CURLE_FILESIZE_EXCEEDED ||
                           (result == CURLE_WRITE_ERROR && reply.limit != 0);
    // The address without its query, which may carry account data.
    const std::string address = url != nullptr ? std::string(url).substr(0, std::string(url).find('?')) : "";
    LOG(WARNING) << "request to " << address << " failed after " << settings_.attempts << " attempt(s): "
                 << (too_large ? "reply larger than " + std::to_string(limits.max_reply_bytes) + " bytes"
                     : error_buffer_[0] != '\0' ? std::string(error_buffer_.data())
                                                 : std::string(curl_easy_strerror(result)));
    return {};
  }
  // Cut at the first NUL, in place.
  reply.text.resize(::strnlen(reply.text.c_str(), reply.text.size()));
  // A reply shorter than it announced gives back the room it did not use.
  if (reply.text.capacity() - reply.text.size() > reply.text.size() / 8 + 4096) reply.text.shrink_to_fit();
  return std::move(reply.text);
}

}  // namespace webservices
