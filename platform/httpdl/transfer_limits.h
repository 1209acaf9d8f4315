// Bounds of every HTTP transfer of the program (the request layer's replies, single files
// fetched into a folder, the download kit's files): one process-wide place; the defaults hold
// unless a program or a test sets others.
#pragma once

#include <chrono>
#include <cstdint>

namespace httpdl {

struct TransferLimits {
  std::chrono::milliseconds connect_timeout{20000};
  // A transfer slower than `stall_bytes_per_second` for `stall_time` fails.
  std::int64_t stall_bytes_per_second = 512;
  std::chrono::milliseconds stall_time{30000};
  std::int64_t max_reply_bytes = 64ll << 20;     // one reply of the web services (a whole
                                                 // catalogue list: ~0.9 KB a game)
  std::int64_t max_file_bytes = 8ll << 20;       // a torrent, a picture, one fetched file
  std::chrono::milliseconds file_total_time{120000};  // the whole fetch of one such file
  std::int64_t max_download_bytes = 256ll << 30;  // a game package of the download kit
};

TransferLimits CurrentTransferLimits();
void SetTransferLimits(const TransferLimits& limits);

}  // namespace httpdl
