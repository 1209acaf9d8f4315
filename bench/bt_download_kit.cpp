// Downloader of the BitTorrent throughput benchmark through the program's own path: the
// process's engine and a BitTorrentDownLoader, refreshed and polled like the program's timer.
//   bt_download_kit <torrent file> <save folder> <own address> <seed address> <seed port> <timeout s>
// Needs PARVOLO_ROOT. With seed port 0 the seed is found through the torrent's tracker alone,
// as any other client finds it. Prints the seconds from starting the download until the poll
// reports it finished; exits 0 when it finished.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "games/bit_torrent_downloader.h"
#include "games/bit_torrent_engine.h"
#include "platform/bt/engine.h"
#include "platform/bt/settings.h"
#include "platform/win/paths.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: bt_download_kit <torrent> <save folder> <own address> <seed address> "
                 "<seed port> <timeout s>\n";
    return 2;
  }
  const fs::path save = fs::absolute(argv[2]);
  if (!games::StartBitTorrentEngine(bt::LoopbackSettings(argv[3]))) {
    std::cerr << "bt_download_kit: the engine did not start\n";
    return 1;
  }
  int result = 1;
  {
    games::BitTorrentDownLoader downloader;
    downloader.SetSource(win::ToWindowsPath(fs::absolute(argv[1])));
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(std::stoi(argv[6]));
    const int seed_port = std::stoi(argv[5]);
    if (!downloader.Start(win::ToWindowsPath(save), win::ToWindowsPath(save / "status")) ||
        (seed_port != 0 && !bt::Engine()->ConnectPeer(downloader.KitHandle(), argv[4], seed_port))) {
      std::cerr << "bt_download_kit: the download did not start\n";
    } else {
      while (std::chrono::steady_clock::now() < deadline) {
        downloader.RefreshInfo();
        const int poll = downloader.Poll(false);
        if (poll == games::kPollFinished) {
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          std::cout << "seconds " << took.count() << "\n";
          result = 0;
          break;
        }
        if (poll == games::kPollError) {
          std::cerr << "bt_download_kit: " << bt::Engine()->ErrorText(downloader.KitHandle()) << "\n";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (result != 0) std::cerr << "bt_download_kit: not finished\n";
    }
  }
  bt::Shutdown();
  return result;
}
