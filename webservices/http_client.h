// Blocking HTTP POST over libcurl: one exchange at a time per client object.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>

#include "webservices/transfer_settings.h"

namespace webservices {

// The reply bytes of one POST: C-allocated, always NUL-terminated (it starts as one NUL
// byte); size counts the bytes received, not the terminator.
struct ReplyBuffer {
  char* data = nullptr;
  std::size_t size = 0;
  // Bytes allocated at data; 0 when not known (then taken as size + 1). The buffer grows
  // by doubling, so a large reply is not copied once per chunk.
  std::size_t capacity = 0;
  // Most reply bytes taken; 0 for no limit. A longer reply aborts the transfer.
  std::size_t limit = 0;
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
  // Returns 0 (which aborts the transfer) when the buffer cannot grow.
  static std::size_t AppendReply(char* bytes, std::size_t size, std::size_t count,
                                 void* user_data);

 private:
  TransferSettings settings_;
  std::array<char, 2048> error_buffer_{};
  std::mutex mutex_;
};

}  // namespace webservices
