// Debian's opentracker on 127.0.0.1, serving a whitelist of info hashes (the package is built
// in whitelist mode). It chroots into a folder of its own and drops root for "nobody".
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class OpenTracker {
 public:
  // `info_hashes`: SHA-1 info hashes in hex.
  explicit OpenTracker(const std::vector<std::string>& info_hashes);
  ~OpenTracker();
  OpenTracker(const OpenTracker&) = delete;
  OpenTracker& operator=(const OpenTracker&) = delete;

  bool running() const { return pid_ > 0; }
  std::string AnnounceUrl() const;
  // Seeders the tracker knows for an info hash (hex), from its scrape answer; -1 on failure.
  int Seeders(const std::string& info_hash) const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace test_support
