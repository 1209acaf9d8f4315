// Seed of the BitTorrent throughput benchmark, on a bare libtorrent session.
//   bt_seed make <data file> <torrent file> <announce url>   writes the torrent, prints its info hash
//   bt_seed serve <data file> <torrent file> <address> <port file> [listen port, default any]
// "serve" checks the data, writes its listen port to <port file> once seeding, and seeds
// until SIGTERM/SIGINT.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

namespace fs = std::filesystem;

namespace {

// Make uses this as the piece length: one SHA-1 hash is kept for each 1 MiB of data.
constexpr int kPieceSize = 1024 * 1024;
// This bounds how long Serve waits for the added torrent to be checked before giving up.
constexpr auto kCheckTimeout = std::chrono::minutes(5);
// A seed left behind by a killed driver stops by itself.
constexpr auto kLifetime = std::chrono::minutes(30);

// OnSignal sets this and both of Serve's loops read it. It is atomic so that the handler's write
// is seen by the main thread.
std::atomic<bool> stop{false};

void OnSignal(int) { stop = true; }

// Make builds a v1-only torrent with a single tracker and hashes the data from its own folder. It
// then prints the v1 info hash, read back from the file just written.
int Make(const fs::path& data, const fs::path& torrent_file, const std::string& tracker) {
  lt::file_storage files;
  lt::add_files(files, data.string());
  lt::create_torrent torrent(files, kPieceSize, lt::create_torrent::v1_only);
  torrent.add_tracker(tracker);
  lt::error_code ec;
  // Hashing reads the data from its parent folder, the same folder Serve gives libtorrent as its
  // save path, so both resolve the file alike.
  lt::set_piece_hashes(torrent, fs::absolute(data).parent_path().string(), ec);
  if (ec) {
    std::cerr << "bt_seed: hashing failed: " << ec.message() << "\n";
    return 1;
  }
  std::vector<char> encoded;
  lt::bencode(std::back_inserter(encoded), torrent.generate());
  std::ofstream out(torrent_file, std::ios::binary | std::ios::trunc);
  out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
  // If the write fails, Make returns 1 and prints no hash.
  if (!out) return 1;
  out.close();
  lt::torrent_info info(torrent_file.string());
  std::cout << lt::aux::to_hex(info.info_hashes().v1) << "\n";
  return 0;
}

// Serve seeds a torrent whose data is already complete, and publishes the chosen listen port only
// once seeding.
int Serve(const fs::path& data, const fs::path& torrent_file, const std::string& address,
          const fs::path& port_file, const std::string& listen_port) {
  lt::settings_pack pack;
  // With listen port "0" the system picks a free port. That is why the port is read back from the
  // session and written out.
  pack.set_str(lt::settings_pack::listen_interfaces, address + ":" + listen_port);
  pack.set_str(lt::settings_pack::outgoing_interfaces, address);
  pack.set_bool(lt::settings_pack::enable_dht, false);
  pack.set_bool(lt::settings_pack::enable_lsd, false);
  pack.set_bool(lt::settings_pack::enable_upnp, false);
  pack.set_bool(lt::settings_pack::enable_natpmp, false);
  pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::status | lt::alert_category::error);
  lt::session session(lt::session_params(std::move(pack)));

  lt::add_torrent_params params;
  params.ti = std::make_shared<lt::torrent_info>(torrent_file.string());
  params.save_path = fs::absolute(data).parent_path().string();
  // Clearing both flags makes the session check and seed at once, instead of queueing or pausing
  // the torrent.
  params.flags &= ~lt::torrent_flags::auto_managed;
  params.flags &= ~lt::torrent_flags::paused;
  lt::torrent_handle handle = session.add_torrent(std::move(params));

  const auto deadline = std::chrono::steady_clock::now() + kCheckTimeout;
  // The state becomes seeding only once every piece has checked out. A signal or the deadline
  // during the check counts as a failure.
  while (handle.status({}).state != lt::torrent_status::seeding) {
    if (stop || std::chrono::steady_clock::now() > deadline) {
      std::cerr << "bt_seed: the data did not check out as complete\n";
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  {
    // Writing to ".part" and then renaming means anyone polling the port file sees the whole
    // number or nothing.
    const fs::path partial = port_file.string() + ".part";
    std::ofstream(partial) << session.listen_port() << "\n";
    fs::rename(partial, port_file);
  }
  std::vector<lt::alert*> alerts;
  const auto end = std::chrono::steady_clock::now() + kLifetime;
  // Alerts are popped only so they do not pile up. Seeding ends on a signal or after kLifetime.
  while (!stop && std::chrono::steady_clock::now() < end) {
    session.wait_for_alert(std::chrono::milliseconds(200));
    session.pop_alerts(&alerts);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The handlers only set the flag, so the long wait in Make's hashing is not interrupted.
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "make") return Make(args[1], args[2], args[3]);
    if ((args.size() == 5 || args.size() == 6) && args[0] == "serve")
      return Serve(args[1], args[2], args[3], args[4], args.size() == 6 ? args[5] : "0");
  } catch (const std::exception& error) {
    std::cerr << "bt_seed: " << error.what() << "\n";
    return 1;
  }
  // Any argument list matching neither form ends here with exit code 2.
  std::cerr << "usage: bt_seed make <data> <torrent> <announce url>\n"
               "       bt_seed serve <data> <torrent> <address> <port file> [listen port]\n";
  return 2;
}
