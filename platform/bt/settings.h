// Network settings of a BitTorrent session, fixed when the session starts.
#pragma once

#include <chrono>
#include <string>

namespace bt {

struct Settings {
  // libtorrent's listen_interfaces ("0.0.0.0:6881,[::]:6881"; "127.0.0.2:0" in tests).
  std::string listen_interfaces = "0.0.0.0:6881,[::]:6881";
  // Address or device that outgoing connections bind to; empty lets the system choose.
  std::string outgoing_interfaces;
  // Whether the distributed hash table may run (it starts with Session::StartDht).
  bool dht = true;
  bool local_discovery = true;  // LSD
  bool upnp = true;
  bool natpmp = true;
  std::string user_agent = "Parvolo/1.0";
  // Name of the private pool the program joins; kept for the handshake's client name.
  std::string pool_name;
  // How often a download stopped by a full disk looks whether there is space again (kept
  // between 100 ms and 10 minutes).
  std::chrono::milliseconds free_space_check_interval{std::chrono::seconds(10)};
};

// Settings for tests: listen on `address` (a loopback address of its own) with every
// discovery and port-mapping service off, so nothing leaves the loopback interface; free
// space is looked at every 200 ms.
Settings LoopbackSettings(const std::string& address);

}  // namespace bt
