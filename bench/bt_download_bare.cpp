// Downloader of the BitTorrent throughput benchmark on a bare libtorrent session: libtorrent's
// default settings apart from loopback-only networking.
//   bt_download_bare <torrent file> <save folder> <own address> <seed address> <seed port> <timeout s> [tcp]
// With "tcp", outgoing uTP is off (libtorrent otherwise tries uTP first, slow on loopback).
// With seed port 0 the seed is found through the torrent's tracker alone. Prints the seconds
// from adding the torrent until it is finished; exits 0 when it finished.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/address.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>

int main(int argc, char** argv) {
  const bool tcp_only = argc == 8 && std::string(argv[7]) == "tcp";
  if (argc != 7 && !tcp_only) {
    std::cerr << "usage: bt_download_bare <torrent> <save folder> <own address> <seed address> "
                 "<seed port> <timeout s> [tcp]\n";
    return 2;
  }
  const std::string own = argv[3];
  try {
    lt::settings_pack pack;
    pack.set_str(lt::settings_pack::listen_interfaces, own + ":0");
    pack.set_str(lt::settings_pack::outgoing_interfaces, own);
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    // The finished alert is a status alert (the default mask has errors only).
    pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::status | lt::alert_category::error);
    if (tcp_only) pack.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    lt::session session(lt::session_params(std::move(pack)));

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(std::stoi(argv[6]));
    lt::add_torrent_params params;
    params.ti = std::make_shared<lt::torrent_info>(std::string(argv[1]));
    params.save_path = argv[2];
    lt::torrent_handle handle = session.add_torrent(std::move(params));
    const int seed_port = std::stoi(argv[5]);
    if (seed_port != 0)
      handle.connect_peer(lt::tcp::endpoint(lt::make_address(argv[4]),
                                            static_cast<std::uint16_t>(seed_port)));

    std::vector<lt::alert*> alerts;
    while (std::chrono::steady_clock::now() < deadline) {
      session.wait_for_alert(std::chrono::milliseconds(100));
      session.pop_alerts(&alerts);
      for (lt::alert* alert : alerts) {
        if (lt::alert_cast<lt::torrent_finished_alert>(alert) != nullptr) {
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          std::cout << "seconds " << took.count() << "\n";
          return 0;
        }
        if (auto* error = lt::alert_cast<lt::torrent_error_alert>(alert))
          std::cerr << "bt_download_bare: " << error->message() << "\n";
      }
    }
    std::cerr << "bt_download_bare: timed out\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "bt_download_bare: " << error.what() << "\n";
    return 1;
  }
}
