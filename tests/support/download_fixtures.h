// Files, torrents and waits for the download tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/wait_until.h"

namespace test_support {

// Deterministic pseudo-random bytes.
std::string RandomBytes(std::size_t size, std::uint32_t seed);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

// A v1 torrent of `data_file` (a file or a folder, named after it) written to `torrent_file`,
// with an announce URL and a web seed (url-list) when they are given.
void MakeTorrent(const std::filesystem::path& data_file, const std::filesystem::path& torrent_file,
                 int piece_size = 16 * 1024, const std::string& tracker = {},
                 const std::string& web_seed = {});

// One file of pseudo-random bytes, seed/game.bin below a test's folder, and its torrent
// game.torrent beside seed/.
struct GameTorrent {
  std::filesystem::path seed_folder;
  std::filesystem::path torrent;
  std::string data;
};
GameTorrent MakeGameTorrent(const std::filesystem::path& root, std::size_t size, std::uint32_t seed,
                            int piece_size = 16 * 1024);

}  // namespace test_support

namespace test_support {

// A folder that can hold only `capacity` bytes: a tmpfs of that size mounted on it when the
// process may mount (root), else a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored) on the
// whole process while the object lives. Either way writes past the capacity fail.
class SmallFolder {
 public:
  SmallFolder(const std::filesystem::path& folder, std::size_t capacity);
  ~SmallFolder();
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;
  bool mounted() const { return mounted_; }
  // Lets the folder hold `capacity` bytes from now on (space freed); false when it cannot.
  bool Grow(std::size_t capacity);

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool limited_ = false;
  unsigned long long old_soft_limit_ = 0;
};

}  // namespace test_support
