// BitTorrent sessions of the download tests, each on a loopback address of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bt/session.h"
#include "platform/bt/settings.h"
#include "platform/bt/states.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace test_support {

inline bool WaitForState(bt::Session& session, bt::Handle handle, int state,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return WaitUntil([&] { return session.GetState(handle) == state; }, timeout);
}

// A session on `address` that seeds `torrent` from its copy in `folder`, once that copy is
// checked: its transfer is in one of `ready_states`.
inline std::unique_ptr<bt::Session> StartSeed(const std::string& address,
                                              const std::filesystem::path& torrent,
                                              const std::filesystem::path& folder,
                                              const std::vector<int>& ready_states = {bt::kStateSeeding}) {
  auto seed = std::make_unique<bt::Session>(bt::LoopbackSettings(address));
  const bt::Handle handle = seed->AddDownloader(torrent, folder, {});
  EXPECT_NE(handle, 0u);
  if (handle == 0) return seed;
  EXPECT_TRUE(WaitUntil([&] {
    return std::ranges::find(ready_states, seed->GetState(handle)) != ready_states.end();
  }));
  return seed;
}

// A test of BitTorrent sessions with a folder of its own: the torrent of one file there
// (MakeGameTorrent) and the folders a leecher saves into (save/) and keeps its status in
// (status/).
class TorrentSessionTest : public ::testing::Test {
 protected:
  TorrentSessionTest(std::size_t size, std::uint32_t data_seed, int piece_size)
      : size_(size), data_seed_(data_seed), piece_size_(piece_size) {}

  void SetUp() override {
    root_ = TestOwnFolder();
    std::filesystem::remove_all(root_);  // left by an earlier round of --gtest_repeat
    save_folder_ = root_ / "save";
    status_folder_ = root_ / "status";
    const GameTorrent game = MakeGameTorrent(root_, size_, data_seed_, piece_size_);
    seed_folder_ = game.seed_folder;
    torrent_ = game.torrent;
    data_ = game.data;
  }

  std::filesystem::path root_, seed_folder_, save_folder_, status_folder_, torrent_;
  std::string data_;

 private:
  std::size_t size_;
  std::uint32_t data_seed_;
  int piece_size_;
};

}  // namespace test_support
