// Blocking HTTP POST over libcurl: one exchange at a time per client object.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>

#include "webservices/transfer_settings.h"

namespace webservices {

// The reply bytes of one request, as they arrive.
struct ReplyBuffer {
  std::string text;
  // Most reply bytes taken; 0 for no limit. A longer reply aborts the transfer.
  std::size_t limit = 0;
  // The transfer (a CURL*), when set: the room for a reply of announced length is reserved
  // once, never past the limit.
  void* curl = nullptr;
  bool sized = false;  // the announced length was looked at

  void Reset() {
    text.clear();
    sized = false;
  }
};

class HttpClient {
 public:
  // Uses the process-wide transfer settings.
  HttpClient();
  explicit HttpClient(const TransferSettings& settings);
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Posts body (its length is where its NUL stands) to url, sent byte for byte, and returns
  // the reply text of one attempt cut at its first NUL; empty when nothing came. Up to the
  // configured number of attempts; the HTTP status is not examined. Replies are capped and
  // slow transfers end by the process-wide transfer limits (httpdl::TransferLimits).
  std::string Post(const char* url, const char* body);

  // libcurl write callback: appends size * count bytes to the ReplyBuffer behind user_data.
  // Returns 0 (which aborts the transfer) past the buffer's limit or when it cannot grow.
  static std::size_t AppendReply(char* bytes, std::size_t size, std::size_t count,
                                 void* user_data);

 private:
  TransferSettings settings_;
  std::array<char, 2048> error_buffer_{};
  std::mutex mutex_;
};

}  // namespace webservices
