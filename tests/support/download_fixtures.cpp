/*
 * Makes the files the download tests work on: seeded pseudo-random data on disk, v1 torrents of
 * that data built with libtorrent, and a folder that refuses writes past a size. MakeGameTorrent
 * chains RandomBytes, WriteBytes and MakeTorrent, so the returned data is the exact content the
 * torrent hashes. SmallFolder chooses a tmpfs mount or a file-size limit in its constructor,
 * records the choice in mounted_ or limited_, and Grow and the destructor act on that choice.
 */
#include "tests/support/download_fixtures.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>

namespace test_support {
namespace fs = std::filesystem;

std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  // The same seed gives the same engine sequence and so the same bytes; each byte is the low 8
  // bits of one 32-bit draw.
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is in a failed state if the file could not be opened or the write fell short, so a
  // bad fixture raises an exception instead of being left short.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void MakeTorrent(const fs::path& data_file, const fs::path& torrent_file, int piece_size,
                 const std::string& tracker, const std::string& web_seed) {
  lt::file_storage files;
  lt::add_files(files, data_file.string());
  lt::create_torrent torrent(files, piece_size, lt::create_torrent::v1_only);
  if (!tracker.empty()) torrent.add_tracker(tracker);
  if (!web_seed.empty()) torrent.add_url_seed(web_seed);
  // Hashes are read relative to the data's parent folder, because add_files records the file under
  // its own name within that folder.
  lt::set_piece_hashes(torrent, data_file.parent_path().string());
  std::vector<char> encoded;
  lt::bencode(std::back_inserter(encoded), torrent.generate());
  WriteBytes(torrent_file, std::string(encoded.begin(), encoded.end()));
}

GameTorrent MakeGameTorrent(const fs::path& root, std::size_t size, std::uint32_t seed, int piece_size) {
  GameTorrent game{root / "seed", root / "game.torrent", RandomBytes(size, seed)};
  WriteBytes(game.seed_folder / "game.bin", game.data);
  MakeTorrent(game.seed_folder / "game.bin", game.torrent, piece_size);
  return game;
}

}  // namespace test_support

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace test_support {

SmallFolder::SmallFolder(const fs::path& folder, std::size_t capacity) : folder_(folder) {
  fs::create_directories(folder);
  const std::string options = "size=" + std::to_string(capacity);
  // Mounting needs privileges; when it fails, the constructor falls back to the file-size limit
  // below.
  if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
    return;
  }
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  old_soft_limit_ = limit.rlim_cur;
  limit.rlim_cur = capacity;
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process; the limit applies to every file the process writes, not only those in this folder.
  signal(SIGXFSZ, SIG_IGN);
  limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

bool SmallFolder::Grow(std::size_t capacity) {
  if (mounted_) {
    const std::string options = "size=" + std::to_string(capacity);
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  if (!limited_) return false;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = capacity;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

SmallFolder::~SmallFolder() {
  // MNT_DETACH detaches the mount at once, even while files inside are still open.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  if (limited_) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_limit_;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
}

}  // namespace test_support
