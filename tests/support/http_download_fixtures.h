// HTTP downloads of the download tests, with stalls and retries short enough for a test.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/httpdl/downloader.h"
#include "tests/support/wait_until.h"

namespace test_support {

// A request of `url`: a stall of one second breaks the transfer off, `retries` further
// attempts follow 100 ms apart.
inline httpdl::Request QuickRequest(const std::string& url, const std::filesystem::path& save_folder,
                                    const std::filesystem::path& resume_file, int retries) {
  httpdl::Request request;
  request.url = url;
  request.save_folder = save_folder;
  request.resume_file = resume_file;
  request.limits.stall_timeout = std::chrono::seconds(1);
  request.limits.retries = retries;
  request.limits.retry_pause = std::chrono::milliseconds(100);
  return request;
}

inline bool WaitForState(httpdl::Downloader& downloader, int state,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return WaitUntil([&] { return downloader.GetState() == state; }, timeout);
}

}  // namespace test_support
